/*
 * Decides whether the archive appended to an installer image is complete, using only the archive's
 * own headers: a verdict of whole, truncated or damaged, plus a reason for the log. First it scans
 * forward from the search start for the signature bytes followed by a start header whose checksum
 * holds. Next it checks the format version and that the end header lies inside the file. Then it
 * checksums the end header and requires that zero padding, and optionally the certificate table,
 * fill the rest of the file exactly. A failed read at any step gives a damaged verdict.
 */
#include "payload/archive_envelope.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace qx::payload {
namespace {

// Every signature header begins with these six bytes; the search finds the first byte with memchr
// and compares the rest.
constexpr unsigned char kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr size_t kChunk = 256 * 1024;

// p[3] is cast first so that shifting it by 24 cannot overflow a signed int.
uint32_t Le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Le64(const unsigned char* p) { return Le32(p) | (static_cast<uint64_t>(Le32(p + 4)) << 32); }

// zlib's running crc32; callers pass at most kChunk or 20 bytes, so the cast to uInt never
// truncates.
uint32_t Crc(uint32_t crc, const unsigned char* data, size_t n) {
  return static_cast<uint32_t>(crc32(crc, data, static_cast<uInt>(n)));
}

// The checksum stored at bytes 8..11 covers the 20 bytes 12..31: the end header's offset, size and
// checksum.
bool StartHeaderMatches(const unsigned char* header) { return Crc(0, header + 12, 20) == Le32(header + 8); }

// The buffer is zeroed first, so a short read leaves zeros rather than bytes from an earlier
// chunk; the verdict rests on read's own result.
bool ReadWhole(const ReadAt& read, int64_t offset, unsigned char* buf, size_t n) {
  std::fill(buf, buf + n, 0);
  return read(offset, reinterpret_cast<char*>(buf), n);
}

// Takes r by value, so the archiveOffset already set on it is kept in the returned result.
EnvelopeResult Refuse(EnvelopeResult r, EnvelopeVerdict verdict, std::string reason) {
  r.verdict = verdict;
  r.reason = std::move(reason);
  return r;
}

struct Search {
  int64_t found = -1;
  int64_t firstBroken = -1;  // signature bytes whose start header fails its checksum
  bool readFailed = false;
};

// As the codec library searches: every place from `from` up to the search
// limit behind it; the first one holding the signature and a start header
// that matches its checksum.
Search FindSignatureHeader(const ReadAt& read, int64_t fileSize, int64_t from) {
  Search s;
  const int64_t last = from + kSignatureSearchLimit;
  // Each chunk reads a header's length more, so that a header across two chunks is seen whole.
  std::vector<unsigned char> buf(kChunk + kSignatureHeaderSize - 1);
  // pos advances by kChunk while each read takes up to 31 bytes more, so consecutive reads overlap
  // by those bytes.
  for (int64_t pos = from; pos <= last && pos < fileSize; pos += kChunk) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(buf.size()), fileSize - pos));
    if (!ReadWhole(read, pos, buf.data(), n)) {
      s.readFailed = true;
      return s;
    }
    // Start positions tried in this chunk: those below kChunk (the next chunk covers the rest),
    // inside what was read, and not past last; e.g. when last - pos + 1 is 100, only 100 places
    // are tried.
    const size_t places =
        static_cast<size_t>(std::min<int64_t>({static_cast<int64_t>(kChunk), static_cast<int64_t>(n), last - pos + 1}));
    for (size_t i = 0; i < places; ++i) {
      const void* hit = std::memchr(buf.data() + i, kSignature[0], places - i);
      if (!hit) break;
      // i jumps to the hit, and the loop's ++i then moves past it to look for the next one.
      i = static_cast<size_t>(static_cast<const unsigned char*>(hit) - buf.data());
      // Fewer than a header's bytes left: the file ends inside it.
      if (n - i < kSignatureHeaderSize || std::memcmp(buf.data() + i, kSignature, sizeof kSignature) != 0) continue;
      if (StartHeaderMatches(buf.data() + i)) {
        s.found = pos + static_cast<int64_t>(i);
        return s;
      }
      if (s.firstBroken < 0) s.firstBroken = pos + static_cast<int64_t>(i);
    }
  }
  return s;
}

}  // namespace

// Any value other than the first two, including an out-of-range one, is named "damaged".
const char* VerdictName(EnvelopeVerdict verdict) {
  switch (verdict) {
    case EnvelopeVerdict::kWhole:
      return "whole";
    case EnvelopeVerdict::kTruncated:
      return "truncated";
    case EnvelopeVerdict::kDamaged:
      break;
  }
  return "damaged";
}

EnvelopeResult CheckArchiveEnvelope(const ReadAt& read, int64_t fileSize, int64_t searchStart,
                                    CertificateTable certificate) {
  using V = EnvelopeVerdict;
  EnvelopeResult r;
  if (fileSize < 0) return Refuse(r, V::kDamaged, "the file cannot be read");
  // The engine seeks only to a positive start.
  const int64_t from = std::max<int64_t>(0, searchStart);
  const Search search = FindSignatureHeader(read, fileSize, from);
  if (search.readFailed) return Refuse(r, V::kDamaged, "the file cannot be read");
  // With no matching header, a broken one counts only behind a record's start; otherwise a search
  // window cut short by the file's end means truncated, and a full window means damaged.
  if (search.found < 0) {
    // In front of a record's search start lies the program, whose code may
    // hold the signature's bytes; behind it a broken header is the archive's.
    if (searchStart > 0 && search.firstBroken >= 0)
      return Refuse(r, V::kDamaged,
                    "the signature header at " + std::to_string(search.firstBroken) + " fails its checksum");
    // The window from `from` was not complete, e.g. from 0 with fileSize under
    // kSignatureSearchLimit + 32, so the archive may lie beyond where the file now ends.
    if (fileSize - from < kSignatureSearchLimit + static_cast<int64_t>(kSignatureHeaderSize))
      return Refuse(
          r, V::kTruncated,
          "the file ends at " + std::to_string(fileSize) + " before an archive behind " + std::to_string(from));
    return Refuse(r, V::kDamaged, "no archive within 8 MiB behind " + std::to_string(from));
  }

  r.archiveOffset = search.found;
  unsigned char header[kSignatureHeaderSize];
  if (!ReadWhole(read, search.found, header, sizeof header)) return Refuse(r, V::kDamaged, "the file cannot be read");
  // The codec library reads major version 0 only; the minor one it ignores.
  if (header[6] != 0) return Refuse(r, V::kDamaged, "archive format version " + std::to_string(header[6]));
  const uint64_t nextOffset = Le64(header + 12), nextSize = Le64(header + 20);
  const uint32_t nextCrc = Le32(header + 28);
  // Bytes left behind the signature header; the search only accepts a hit with 32 bytes after it,
  // so this never wraps.
  const uint64_t room = static_cast<uint64_t>(fileSize - search.found) - kSignatureHeaderSize;
  // nextOffset is checked first so that room - nextOffset cannot wrap; comparing that way avoids
  // overflowing nextOffset + nextSize. E.g. room 3968, nextOffset 3900, nextSize 100: 100 > 68 is
  // truncated.
  if (nextOffset > room || nextSize > room - nextOffset)
    return Refuse(r, V::kTruncated,
                  "the file ends at " + std::to_string(fileSize) + ", inside the archive at " +
                      std::to_string(search.found) + " (end header " + std::to_string(nextSize) + " bytes at +" +
                      std::to_string(kSignatureHeaderSize + nextOffset) + ")");
  if (nextSize == 0 && (nextOffset != 0 || nextCrc != 0))
    return Refuse(r, V::kDamaged, "an empty end header with an offset or a checksum");
  r.archiveSize = kSignatureHeaderSize + nextOffset + nextSize;
  const int64_t end = search.found + static_cast<int64_t>(r.archiveSize);

  uint32_t crc = 0;
  // For nextSize 0 the buffer is empty and the loop does not run, so crc stays 0, which is what
  // the check above requires nextCrc to be.
  std::vector<unsigned char> buf(static_cast<size_t>(std::min<uint64_t>(kChunk, nextSize)));
  for (int64_t at = end - static_cast<int64_t>(nextSize); at < end;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(buf.size()), end - at));
    if (!ReadWhole(read, at, buf.data(), n)) return Refuse(r, V::kDamaged, "the file cannot be read");
    crc = Crc(crc, buf.data(), n);
    at += static_cast<int64_t>(n);
  }
  if (crc != nextCrc) {
    char text[96];
    std::snprintf(text, sizeof text, "the end header's checksum is %08X, the archive says %08X", crc, nextCrc);
    return Refuse(r, V::kDamaged, text);
  }

  // end rounded up to a multiple of 8, e.g. end 1005 gives padded 1008 and three padding bytes.
  const int64_t padded = (end + kPaddingAlignment - 1) / kPaddingAlignment * kPaddingAlignment;
  if (padded > fileSize) return Refuse(r, V::kTruncated, "the file ends inside the padding behind the archive");
  // padLength is at most 7, so the 8-byte array always holds it.
  unsigned char padding[kPaddingAlignment];
  const size_t padLength = static_cast<size_t>(padded - end);
  if (!ReadWhole(read, end, padding, padLength)) return Refuse(r, V::kDamaged, "the file cannot be read");
  if (std::any_of(padding, padding + padLength, [](unsigned char b) { return b != 0; }))
    return Refuse(r, V::kDamaged, "the padding behind the archive is not zero");

  // A signed file must hold exactly the certificate table, starting where the padding ends and
  // filling the file to its last byte.
  if (certificate.size > 0) {
    if (certificate.offset != padded)
      return Refuse(r, V::kDamaged,
                    "the certificate table starts at " + std::to_string(certificate.offset) + ", the padding ends at " +
                        std::to_string(padded));
    if (certificate.size > fileSize - padded)
      return Refuse(r, V::kTruncated, "the file ends inside the certificate table");
    if (certificate.size < fileSize - padded)
      return Refuse(r, V::kDamaged,
                    std::to_string(fileSize - padded - certificate.size) + " bytes behind the certificate table");
  } else if (fileSize > padded) {
    return Refuse(r, V::kDamaged, std::to_string(fileSize - padded) + " bytes behind the archive's padding");
  }
  r.verdict = V::kWhole;
  return r;
}

}  // namespace qx::payload
