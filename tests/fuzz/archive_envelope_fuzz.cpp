// The start-up archive check on arbitrary files, as a damaged download
// would give them: no crash, reads only inside the file, and a whole verdict
// that holds up: the archive lies inside the file behind the search start,
// and one byte less, or any byte of its end header changed, is not whole.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "payload/archive_envelope.h"

using namespace qx::payload;

namespace {

ReadAt ReaderOf(const std::string& file) {
  return [&file](int64_t offset, char* buf, size_t n) {
    if (offset < 0 || static_cast<uint64_t>(offset) + n > file.size()) abort();
    std::memcpy(buf, file.data() + offset, n);
    return true;
  };
}

void PutLe(std::string& s, size_t at, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// A valid archive around the input (junk, then a signature header whose end
// header is the rest, then padding), so that mutations start from whole too.
std::string Forge(const std::string& input, size_t junk) {
  junk = std::min(junk, input.size());
  const std::string endHeader = input.substr(junk);
  std::string header = std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8) + std::string(24, '\0');
  PutLe(header, 20, endHeader.size(), 8);
  PutLe(header, 28, crc32(0, reinterpret_cast<const Bytef*>(endHeader.data()), static_cast<uInt>(endHeader.size())), 4);
  PutLe(header, 8, crc32(0, reinterpret_cast<const Bytef*>(header.data() + 12), 20), 4);
  std::string file = input.substr(0, junk) + header + endHeader;
  file.resize((file.size() + 7) / 8 * 8, '\0');
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  // First bytes: the search start, whether a certificate table ends the file,
  // whether to forge a valid archive around the rest, change one byte of it
  // and add bytes behind it.
  const int64_t searchStart = static_cast<int8_t>(data[0]) * 16 + data[1];
  const int64_t certSize = data[2] & 0x3F;
  const bool signedFile = data[3] & 1;
  std::string file(reinterpret_cast<const char*>(data + 4), size - 4);
  if (data[3] & 2) {
    file = Forge(file, data[1]);
    if (data[3] & 4) file[(data[2] * 131u) % file.size()] ^= static_cast<char>(data[0] | 1);
    if (data[3] & 8) file.append(data[2] & 15, '\0');
  }
  const auto fileSize = static_cast<int64_t>(file.size());
  CertificateTable cert{};
  if (signedFile && certSize <= fileSize) cert = {fileSize - certSize, certSize};

  const EnvelopeResult r = CheckArchiveEnvelope(ReaderOf(file), fileSize, searchStart, cert);
  if (r.verdict != EnvelopeVerdict::kWhole) {
    if (r.reason.empty()) abort();
    return 0;
  }
  if (!r.reason.empty() || r.archiveOffset < std::max<int64_t>(0, searchStart) ||
      r.archiveOffset + static_cast<int64_t>(r.archiveSize) > fileSize)
    abort();
  if (cert.size == 0) {
    const std::string shorter = file.substr(0, file.size() - 1);
    if (CheckArchiveEnvelope(ReaderOf(shorter), fileSize - 1, searchStart, cert).verdict == EnvelopeVerdict::kWhole)
      abort();
  }
  const int64_t end = r.archiveOffset + static_cast<int64_t>(r.archiveSize);
  uint64_t endHeaderSize = 0;
  std::memcpy(&endHeaderSize, file.data() + r.archiveOffset + 20, 8);  // little-endian hosts
  if (endHeaderSize > 0) {
    file[static_cast<size_t>(end - 1 - static_cast<int64_t>(data[0] % endHeaderSize))] ^= 0x5A;
    if (CheckArchiveEnvelope(ReaderOf(file), fileSize, searchStart, cert).verdict == EnvelopeVerdict::kWhole) abort();
  }
  return 0;
}
