// The start-up archive check on installers laid out as the packer lays them
// out, around a real archive from 7zz: whole, cut, flipped, lengthened.
#include "payload/archive_envelope.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "packer/layout_check.h"

using namespace qx::payload;
namespace fs = std::filesystem;

namespace {

constexpr char kMarker[] = "QX7zOffset";
constexpr int64_t kImageSize = 300000;
constexpr int64_t kArchiveAt = kMiB + static_cast<int64_t>(kRecordSize);

std::string Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

uint64_t Le64(const std::string& s, size_t at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

// An encrypted archive of a few files, one large enough that the whole
// installer has its record found; its end leaves padding behind it.
std::string MakeArchive() {
  char pattern[] = "/tmp/envelope-test-XXXXXX";
  const fs::path dir = mkdtemp(pattern);
  std::string archive;
  for (size_t extra = 0; extra < 8; ++extra) {
    fs::create_directories(dir / "in/sub");
    std::ofstream(dir / "in/big.bin", std::ios::binary) << Random(1200000, 7);
    std::ofstream(dir / "in/sub/small.txt", std::ios::binary) << std::string(10 + extra, 's');
    fs::remove(dir / "a.7z");
    const std::string command =
        "cd '" + dir.string() + "/in' && 7zz a -t7z -bd -y -mx=1 -pqx -mhe=off ../a.7z . >/dev/null";
    if (std::system(command.c_str()) != 0) break;
    std::ostringstream bytes;
    bytes << std::ifstream(dir / "a.7z", std::ios::binary).rdbuf();
    archive = bytes.str();
    if ((kArchiveAt + archive.size()) % kPaddingAlignment != 0) break;
  }
  fs::remove_all(dir);
  return archive;
}

const std::string& Archive() {
  static const std::string archive = MakeArchive();
  return archive;
}

// The program image holds the signature's bytes in its code, as the real one does.
std::string Installer(const std::string& archive) {
  std::string file = "MZ" + Random(kImageSize - 2, 3);
  file.replace(1000, 6, "7z\xBC\xAF\x27\x1C");
  file.resize(static_cast<size_t>(RecordOffsetFor(kImageSize)), '\0');
  const auto record = MakeRecord(kMarker, kImageSize + static_cast<int64_t>(kRecordSize));
  file.append(record->data(), record->size());
  file += archive;
  file.resize((file.size() + 7) / 8 * 8, '\0');
  return file;
}

ReadAt ReaderOf(const std::string& file) {
  return [&file](int64_t offset, char* buf, size_t n) {
    if (offset < 0 || static_cast<uint64_t>(offset) + n > file.size()) return false;
    std::memcpy(buf, file.data() + offset, n);
    return true;
  };
}

// As the installer runs it: the search start through the locator first.
EnvelopeResult Check(const std::string& file, CertificateTable certificate = {}) {
  const ReadAt read = ReaderOf(file);
  const auto size = static_cast<int64_t>(file.size());
  return CheckArchiveEnvelope(read, size, FindSearchStart(kMarker, size, read), certificate);
}

class ArchiveEnvelope : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(Archive().size(), 1000000u) << "7zz made no archive";
    file = Installer(Archive());
    endHeaderAt = kArchiveAt + 32 + static_cast<int64_t>(Le64(Archive(), 12));
    archiveEnd = kArchiveAt + static_cast<int64_t>(Archive().size());
    ASSERT_NE(archiveEnd % kPaddingAlignment, 0) << "no padding to flip";
  }
  std::string file;
  int64_t endHeaderAt = 0, archiveEnd = 0;
};

}  // namespace

TEST_F(ArchiveEnvelope, WholeInstallerPassesAndFindsTheArchive) {
  const auto r = Check(file);
  EXPECT_EQ(r.verdict, EnvelopeVerdict::kWhole) << r.reason;
  EXPECT_EQ(r.archiveOffset, kArchiveAt);
  EXPECT_EQ(r.archiveSize, Archive().size());
  // A flipped byte in the packed data is for the items' checksums to find.
  file[kArchiveAt + 5000] ^= 0x40;
  EXPECT_EQ(Check(file).verdict, EnvelopeVerdict::kWhole);
}

TEST_F(ArchiveEnvelope, EveryCutIsTruncated) {
  const auto size = static_cast<int64_t>(file.size());
  std::vector<int64_t> lengths = {0, 1, kImageSize, kMiB + 10, kArchiveAt + 10, kArchiveAt + 100000, size * 9 / 10};
  for (int64_t n = endHeaderAt - 40; n < size; ++n) lengths.push_back(n);
  for (const int64_t n : lengths) {
    const auto r = Check(file.substr(0, static_cast<size_t>(n)));
    EXPECT_EQ(r.verdict, EnvelopeVerdict::kTruncated) << "cut at " << n << ": " << r.reason;
  }
}

TEST_F(ArchiveEnvelope, FlippedHeaderOrPaddingBytesAreCaught) {
  for (int64_t at = kArchiveAt; at < kArchiveAt + 32; ++at) {
    std::string flipped = file;
    flipped[at] ^= 0x01;
    const auto r = Check(flipped);
    // The codec library ignores the minor version; a flip there harms nothing.
    if (at == kArchiveAt + 7)
      EXPECT_EQ(r.verdict, EnvelopeVerdict::kWhole);
    else
      EXPECT_NE(r.verdict, EnvelopeVerdict::kWhole) << "signature header byte " << at - kArchiveAt;
  }
  for (int64_t at = endHeaderAt; at < static_cast<int64_t>(file.size()); ++at) {
    std::string flipped = file;
    flipped[at] ^= 0x80;
    EXPECT_EQ(Check(flipped).verdict, EnvelopeVerdict::kDamaged)
        << "byte " << at - endHeaderAt << " of end header and padding";
  }
}

TEST_F(ArchiveEnvelope, OnlyPaddingThenACertificateTableMayFollow) {
  EXPECT_EQ(Check(file + std::string(8, '\0')).verdict, EnvelopeVerdict::kDamaged);
  EXPECT_EQ(Check(file + "x").verdict, EnvelopeVerdict::kDamaged);

  const int64_t padded = static_cast<int64_t>(file.size());
  const std::string signedFile = file + Random(1000, 5);
  EXPECT_EQ(Check(signedFile, {padded, 1000}).verdict, EnvelopeVerdict::kWhole);
  EXPECT_EQ(Check(signedFile.substr(0, signedFile.size() - 8), {padded, 1000}).verdict, EnvelopeVerdict::kTruncated);
  EXPECT_EQ(Check(signedFile + "x", {padded, 1000}).verdict, EnvelopeVerdict::kDamaged);
  EXPECT_EQ(Check(signedFile, {padded + 8, 992}).verdict, EnvelopeVerdict::kDamaged);
}

TEST_F(ArchiveEnvelope, SearchesAsTheCodecLibraryDoes) {
  // A broken header in front of the archive is passed over, as the library passes it.
  std::string decoy = file;
  decoy.replace(kMiB - 5000, 32, std::string("7z\xBC\xAF\x27\x1C", 6) + std::string(26, '\1'));
  EXPECT_EQ(Check(decoy).verdict, EnvelopeVerdict::kWhole);

  // At most 8 MiB behind the search start.
  std::string far = std::string(9 * kMiB, '\0') + Archive();
  far.resize((far.size() + 7) / 8 * 8, '\0');
  const auto size = static_cast<int64_t>(far.size());
  EXPECT_EQ(CheckArchiveEnvelope(ReaderOf(far), size, kMiB, {}).archiveOffset, 9 * kMiB);
  EXPECT_EQ(CheckArchiveEnvelope(ReaderOf(far), size, kMiB - 1, {}).verdict, EnvelopeVerdict::kDamaged);

  // The image without any payload: nothing behind it to find.
  EXPECT_EQ(Check(file.substr(0, kImageSize)).verdict, EnvelopeVerdict::kTruncated);
}

TEST_F(ArchiveEnvelope, HugeEndHeaderNumbersAreCutNotOverflow) {
  std::string forged = file;
  for (int i = 0; i < 8; ++i) forged[kArchiveAt + 12 + i] = forged[kArchiveAt + 20 + i] = '\xFF';
  const uint32_t crc = qx::pack::Crc32(reinterpret_cast<const unsigned char*>(forged.data() + kArchiveAt + 12), 20);
  for (int i = 0; i < 4; ++i) forged[kArchiveAt + 8 + i] = static_cast<char>(crc >> (8 * i));
  EXPECT_EQ(Check(forged).verdict, EnvelopeVerdict::kTruncated);
}
