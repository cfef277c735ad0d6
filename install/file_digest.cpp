#include "install/file_digest.h"

#include <windows.h>
#include <bcrypt.h>

#include <vector>

#include "app/dll_search.h"
#include "core/sha256.h"
#include "win/scoped.h"

namespace qx::install {
namespace {

constexpr DWORD kChunk = 1u << 20;

// The system's SHA-256, loaded once (bcrypt.dll from the system folder
// only); its algorithm handle serves every thread.
class SystemSha256 {
 public:
  static const SystemSha256& Get() {
    static const SystemSha256 instance;
    return instance;
  }
  bool Ready() const { return algorithm_ != nullptr; }

  // Hashes what `read` gives until it gives nothing; false on any failure.
  template <typename Read>
  bool Digest(Read read, uint8_t (&sum)[32]) const {
    std::vector<uint8_t> object(objectLength_);
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (create_(algorithm_, &hash, object.data(), objectLength_, nullptr, 0, 0) != 0) return false;
    bool ok = true;
    for (;;) {
      const auto [data, length] = read();
      if (!data) {
        ok = false;
        break;
      }
      if (length == 0) break;
      if (hashData_(hash, const_cast<PUCHAR>(data), length, 0) != 0) {
        ok = false;
        break;
      }
    }
    ok = ok && finish_(hash, sum, sizeof sum, 0) == 0;
    destroy_(hash);
    return ok;
  }

  SystemSha256(const SystemSha256&) = delete;
  SystemSha256& operator=(const SystemSha256&) = delete;

 private:
  SystemSha256() {
    library_.Reset(LoadSystemLibrary(L"bcrypt.dll"));
    decltype(&::BCryptOpenAlgorithmProvider) open = nullptr;
    decltype(&::BCryptGetProperty) property = nullptr;
    if (!library_.Valid() || !Find(open, "BCryptOpenAlgorithmProvider") || !Find(property, "BCryptGetProperty") ||
        !Find(close_, "BCryptCloseAlgorithmProvider") || !Find(create_, "BCryptCreateHash") ||
        !Find(hashData_, "BCryptHashData") || !Find(finish_, "BCryptFinishHash") ||
        !Find(destroy_, "BCryptDestroyHash"))
      return;
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (open(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return;
    ULONG got = 0;
    // Vista wants the hash object's memory from the caller.
    if (property(algorithm, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&objectLength_), sizeof objectLength_, &got,
                 0) != 0) {
      close_(algorithm, 0);
      return;
    }
    algorithm_ = algorithm;
  }
  ~SystemSha256() {
    if (algorithm_) close_(algorithm_, 0);
  }

  template <typename Fn>
  bool Find(Fn& function, const char* name) const {
    function = reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(library_.Get(), name)));
    return function != nullptr;
  }

  win::ScopedLibrary library_;
  BCRYPT_ALG_HANDLE algorithm_ = nullptr;
  ULONG objectLength_ = 0;
  decltype(&::BCryptCloseAlgorithmProvider) close_ = nullptr;
  decltype(&::BCryptCreateHash) create_ = nullptr;
  decltype(&::BCryptHashData) hashData_ = nullptr;
  decltype(&::BCryptFinishHash) finish_ = nullptr;
  decltype(&::BCryptDestroyHash) destroy_ = nullptr;
};

}  // namespace

FileStamp StampOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return {};
  return {true, (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow,
          (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime};
}

bool FileHasBytes(const std::wstring& path, uint64_t size, const std::string& sha256, FileStamp& seen) {
  seen = {};
  win::ScopedHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.Valid()) return false;
  // Size and time alone: the whole handle information also looks up the
  // file's name, which under Wine costs more than hashing a small file.
  LARGE_INTEGER length;
  FILETIME written;
  if (!::GetFileSizeEx(file.Get(), &length) || !::GetFileTime(file.Get(), nullptr, nullptr, &written)) return false;
  seen = {true, static_cast<uint64_t>(length.QuadPart),
          (uint64_t{written.dwHighDateTime} << 32) | written.dwLowDateTime};
  if (seen.size != size) return false;
  std::vector<uint8_t> buffer(kChunk);
  // Each call: the next piece (length 0 at the end), or no data on a failed read.
  auto read = [&]() -> std::pair<const uint8_t*, ULONG> {
    DWORD got = 0;
    if (!::ReadFile(file.Get(), buffer.data(), kChunk, &got, nullptr)) return {nullptr, 0};
    return {buffer.data(), got};
  };
  uint8_t sum[32];
  // The processor's SHA instructions through ours first: no system call a
  // piece, and the system's hashing may lack them (Wine's does).
  const SystemSha256& system = SystemSha256::Get();
  if (!Sha256::UsesProcessorInstructions() && system.Ready()) {
    if (!system.Digest(read, sum)) return false;
  } else {
    Sha256 hash;
    for (;;) {
      const auto [data, got] = read();
      if (!data) return false;
      if (got == 0) break;
      hash.Update(data, got);
    }
    const Sha256Digest digest = hash.Finish();
    std::copy(digest.begin(), digest.end(), sum);
  }
  return HexOf(sum, sizeof sum) == sha256;
}

}  // namespace qx::install
