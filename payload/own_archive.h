// The archive check on the installer's own file, before its home page shows:
// a download cut short or damaged is caught before anything is removed.
#pragma once

#include <string>

#include "payload/archive_envelope.h"

namespace qx::payload {

// The check on a file as the installer reads itself: wide path, 64-bit offsets.
EnvelopeResult CheckArchiveFile(const std::wstring& path, int64_t searchStart, CertificateTable certificate);

// The running installer: its search start through the marker of the loaded
// settings, its certificate table from its own headers. Logs the result
// and the time it took.
EnvelopeResult CheckOwnArchive();

}  // namespace qx::payload
