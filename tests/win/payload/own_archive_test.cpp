// The start-up archive check on real files, read as the installer reads
// itself: a wide path outside the ANSI code page, offsets beyond 4 GiB.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "payload/own_archive.h"
#include "temp_folder.h"
#include "win/scoped.h"
#include "win/text_convert.h"

using namespace qx::payload;

namespace {

// A sparse file of `size` bytes holding `bytes` at `at`.
void MakeFile(const std::wstring& path, int64_t size, int64_t at, const std::string& bytes) {
  // CREATE_ALWAYS empties any file already at the path, so the second call in the test replaces
  // the first file instead of writing into it. The handle closes when f leaves scope.
  qx::win::ScopedHandle f(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  ASSERT_TRUE(f.Valid());
  LARGE_INTEGER position;
  position.QuadPart = size;
  // The end of file is set before any bytes are written, so the file is `size` bytes long whatever
  // `at` and the byte count are.
  ASSERT_TRUE(::SetFilePointerEx(f.Get(), position, nullptr, FILE_BEGIN) && ::SetEndOfFile(f.Get()));
  position.QuadPart = at;
  DWORD written = 0;
  ASSERT_TRUE(::SetFilePointerEx(f.Get(), position, nullptr, FILE_BEGIN));
  ASSERT_TRUE(::WriteFile(f.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
}

}  // namespace

TEST(OwnArchive, ReadsAWidePathAtOffsetsBeyondFourGiB) {
  qx::test::TempFolder t("own-archive");
  const std::string archive = qx::test::ReadFile(std::string(QX_TEST_DATA) + "\\tree.7z");
  ASSERT_FALSE(archive.empty());
  const std::wstring path = qx::win::AnsiToWide(t.Path()) + L"\\安装包\U0001F642.exe";
  // 2^32 + 4 = 4294967300: an offset cut to 32 bits would read as 4.
  const int64_t at = (int64_t{1} << 32) + 4;
  const int64_t end = at + static_cast<int64_t>(archive.size());

  MakeFile(path, (end + 7) / 8 * 8, at, archive);
  const EnvelopeResult whole = CheckArchiveFile(path, at - 5000, {});
  EXPECT_EQ(whole.verdict, EnvelopeVerdict::kWhole) << whole.reason;
  EXPECT_EQ(whole.archiveOffset, at);

  // The rewritten file stops where the first 90% of the archive stops, so the check sees an
  // archive cut short.
  MakeFile(path, at + static_cast<int64_t>(archive.size()) * 9 / 10, at, archive.substr(0, archive.size() * 9 / 10));
  EXPECT_EQ(CheckArchiveFile(path, at - 5000, {}).verdict, EnvelopeVerdict::kTruncated);

  // A path that cannot be opened is reported as damaged, not as truncated.
  EXPECT_EQ(CheckArchiveFile(path + L".missing", 0, {}).verdict, EnvelopeVerdict::kDamaged);
}
