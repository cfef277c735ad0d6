// Whether the archive behind the installer image is all there, judged from
// its own headers before anything else happens: the signature header found
// as the codec library finds it, its checksum, the end header inside the
// file with its checksum, and behind the archive only the packer's zero
// padding and, in a signed file, the certificate table. Costs the filler in
// front of the archive, 32 bytes and the end header; the items' own
// checksums still guard the unpacking. Pure logic, shared by the installer
// and the packer's verify.
#pragma once

#include <cstdint>
#include <string>

#include "payload/layout.h"

namespace qx::payload {

inline constexpr size_t kSignatureHeaderSize = 32;
// The packer pads the file to a multiple of this, as signing needs.
inline constexpr int64_t kPaddingAlignment = 8;

enum class EnvelopeVerdict { kWhole, kTruncated, kDamaged };

struct EnvelopeResult {
  EnvelopeVerdict verdict = EnvelopeVerdict::kDamaged;
  std::string reason;          // for the debug log; empty when whole
  int64_t archiveOffset = -1;  // where the signature header was found
  uint64_t archiveSize = 0;    // signature header to the end header's last byte
};

// The PE security directory: where signing put the certificate table.
// Size 0 for an unsigned file.
struct CertificateTable {
  int64_t offset = 0;
  int64_t size = 0;
};

// Reads only inside the file; a read that fails or comes short (false from
// `read`) makes it damaged.
// searchStart is the marker record's number as the locator returns it (0
// when there is none); the first signature header with a matching checksum
// at most kSignatureSearchLimit bytes behind it is the archive.
EnvelopeResult CheckArchiveEnvelope(const ReadAt& read, int64_t fileSize, int64_t searchStart,
                                    CertificateTable certificate = {});

const char* VerdictName(EnvelopeVerdict verdict);

}  // namespace qx::payload
