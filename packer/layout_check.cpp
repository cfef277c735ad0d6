/*
 * Checks the byte layout of a packed installer: a PE image, zero filler, a marker record at a
 * whole-MiB offset, a 7z archive, zero padding to a multiple of 8 and an optional certificate
 * table at the end. ReadPe finds where the image's own bytes end; CheckLayout walks the rest in
 * that order, collecting one text per problem and returning early where later steps would read
 * from a wrong place. Last, it runs the installer's own envelope check on the same bytes. The
 * little-endian readers give 0 past the end, so short files fail checks instead of reading out of
 * range.
 */
#include "packer/layout_check.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "payload/archive_envelope.h"
#include "payload/layout.h"

namespace qx::pack {
namespace {

constexpr unsigned char kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
// A 7z start header is 32 bytes: the six signature bytes, a version, a CRC at offset 8, and the 20
// bytes it covers from offset 12.
constexpr size_t kStartHeaderSize = 32;

// A read that would pass the end gives 0; p[3] is widened before its shift so that a set top bit
// cannot overflow int.
uint32_t Le32(std::string_view s, size_t pos) {
  if (pos + 4 > s.size()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data() + pos);
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(std::string_view s, size_t pos) {
  if (pos + 2 > s.size()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data() + pos);
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// Two 32-bit halves, low first; a high half out of range reads as 0.
uint64_t Le64(std::string_view s, size_t pos) { return Le32(s, pos) | (static_cast<uint64_t>(Le32(s, pos + 4)) << 32); }

}  // namespace

// Table-driven CRC over `size` bytes, starting from and finishing with an all-ones XOR; the
// 256-entry table is built once, on first use, as a function-local static.
uint32_t Crc32(const unsigned char* data, size_t size) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

bool IsSignatureHeader(std::string_view file, size_t pos) {
  // The bound is tested by subtraction so that a pos near the end of size_t cannot wrap around.
  if (pos > file.size() || file.size() - pos < kStartHeaderSize) return false;
  if (std::memcmp(file.data() + pos, kSignature, sizeof kSignature) != 0) return false;
  const auto* start = reinterpret_cast<const unsigned char*>(file.data() + pos + 12);
  // The header stands only when its stored CRC (bytes 8..11) matches the CRC of bytes 12..31.
  return Crc32(start, 20) == Le32(file, pos + 8);
}

uint64_t ArchiveSize(std::string_view file, size_t pos) {
  // The archive's whole length: the start header plus the next header's offset (at 12) and its
  // size (at 20). No bounds check here; callers compare the result with the file size.
  return kStartHeaderSize + Le64(file, pos + 12) + Le64(file, pos + 20);
}

// Reads the machine, the certificate table's place and the end of the image's own bytes: the
// furthest of the section table's end, each section's raw data and, when unstripped, the COFF
// string table. valid stays false when the file is not MZ/PE, the section table runs past the
// file, or that end does.
PeInfo ReadPe(std::string_view file) {
  PeInfo info;
  if (file.size() < 0x40 || file.substr(0, 2) != "MZ") return info;
  const uint32_t pe = Le32(file, 0x3C);
  if (pe > file.size() || file.size() - pe < 24 || file.substr(pe, 4) != std::string_view("PE\0\0", 4)) return info;
  info.machine = Le16(file, pe + 4);
  const uint16_t sections = Le16(file, pe + 6);
  const uint16_t optionalSize = Le16(file, pe + 20);
  const size_t optional = pe + 24;
  const uint16_t magic = Le16(file, optional);
  // Data directories begin 112 bytes into a PE32+ optional header (magic 0x20B) and 96 into a PE32
  // one; the certificate table is entry 4, 8 bytes each, read only when the optional header is
  // long enough to hold it.
  const size_t dataDirs = optional + (magic == 0x20B ? 112 : 96);
  if (dataDirs + 5 * 8 <= optional + optionalSize) {
    info.certOffset = Le32(file, dataDirs + 4 * 8);
    info.certSize = Le32(file, dataDirs + 4 * 8 + 4);
  }
  const size_t table = optional + optionalSize;
  if (table + sections * 40ull > file.size()) return info;
  uint64_t end = table + sections * 40ull;
  for (uint16_t i = 0; i < sections; ++i) {
    const size_t s = table + i * 40ull;
    const uint64_t rawEnd = static_cast<uint64_t>(Le32(file, s + 20)) + Le32(file, s + 16);
    // A section with no raw data adds nothing whatever its pointer says; pointer 0x400 with size
    // 0x200 puts the end at 0x600 or later.
    if (Le32(file, s + 16) != 0 && rawEnd > end) end = rawEnd;
  }
  // An unstripped image carries a COFF symbol and string table behind them.
  const uint32_t symbols = Le32(file, pe + 12), symbolCount = Le32(file, pe + 16);
  if (symbols != 0) {
    // Symbols are 18 bytes each; the string table right behind them begins with its own length,
    // those four bytes included.
    const uint64_t strings = symbols + symbolCount * 18ull;
    if (strings + 4 <= file.size()) end = std::max<uint64_t>(end, strings + Le32(file, static_cast<size_t>(strings)));
  }
  if (end > file.size()) return info;
  info.imageSize = end;
  info.valid = true;
  return info;
}

// Each broken rule adds a text; an early return happens only where later rules would read from a
// wrong place: no PE, no room for the record, no archive header, an archive past the end.
LayoutReport CheckLayout(std::string_view file, ImageMachines machines) {
  using namespace qx::payload;
  LayoutReport r;
  auto fail = [&r](std::string what) { r.problems.push_back(std::move(what)); };
  r.pe = ReadPe(file);
  if (!r.pe.valid) {
    fail("not a PE executable");
    return r;
  }
  // The setup program is 32-bit: a kit of another build would link an image
  // that 32-bit Windows cannot start.
  const bool x64ForTests = machines == ImageMachines::X86OrX64ForTests && r.pe.machine == 0x8664;
  // The test option widens the accepted machines only to 0x8664; the message names x86-64 whenever
  // that option is given.
  if (r.pe.machine != 0x14C && !x64ForTests) {
    char text[80];
    std::snprintf(text, sizeof text, "image is not 32-bit x86%s (machine 0x%04X)",
                  machines == ImageMachines::X86Only ? "" : " or x86-64", r.pe.machine);
    fail(text);
  }
  if (file.size() >= (1ull << 31)) fail("file of 2 GiB or more");
  r.recordOffset = RecordOffsetFor(static_cast<int64_t>(r.pe.imageSize));
  const auto recordAt = static_cast<size_t>(r.recordOffset);
  // The record's bounds are tested first, so the field copies below stay inside the file.
  if (recordAt + kRecordSize > file.size()) {
    fail("no marker record at the first whole MiB behind the image");
    return r;
  }
  Field markerField{}, startField{};
  std::memcpy(markerField.data(), file.data() + recordAt, kFieldSize);
  std::memcpy(startField.data(), file.data() + recordAt + kFieldSize, kFieldSize);
  // The marker is the field's text up to its first zero, at most kFieldSize bytes; every byte
  // behind it must be zero.
  r.marker.assign(markerField.data(), strnlen(markerField.data(), kFieldSize));
  if (r.marker.empty() || r.marker.size() > kMaxMarkerLength) fail("marker field holds no marker text");
  for (size_t i = r.marker.size(); i < kFieldSize; ++i)
    if (markerField[i] != 0) fail("marker field not zero-filled");
  size_t digits = 0;
  while (digits < kFieldSize && startField[digits] >= '0' && startField[digits] <= '9') ++digits;
  if (digits == 0) fail("search-start field holds no digits");
  for (size_t i = digits; i < kFieldSize; ++i)
    if (startField[i] != 0) {
      fail("search-start field not digits then zeros");
      break;
    }
  r.searchStart = ParseSearchStart(startField);
  // The locator only finds a record with a whole MiB of file behind it;
  // without one the reader searches from the first byte of the file.
  r.recordFound = static_cast<int64_t>(file.size()) / kMiB > r.recordOffset / kMiB;
  // Positions kMiB, 2 * kMiB and so on up to the record's are read; byte 0 is not. The same marker
  // text at any of them is refused.
  for (int64_t k = 1; k * kMiB < r.recordOffset; ++k) {
    Field f{};
    std::memcpy(f.data(), file.data() + k * kMiB, kFieldSize);
    if (!r.marker.empty() && FieldMatches(r.marker, f)) fail("marker text at an earlier whole-MiB position");
  }

  r.archiveOffset = r.recordOffset + static_cast<int64_t>(kRecordSize);
  if (!IsSignatureHeader(file, static_cast<size_t>(r.archiveOffset))) {
    fail("no 7z signature header behind the marker record");
    return r;
  }
  if (r.searchStart > r.archiveOffset) fail("search start behind the archive");
  // Without a found record the search starts at 0, so the 8 MiB limit and the scan below count
  // from the file's first byte.
  const int64_t effectiveStart = r.recordFound ? r.searchStart : 0;
  if (r.archiveOffset - effectiveStart > kSignatureSearchLimit) fail("archive more than 8 MiB behind the search start");
  // The reader takes the first valid header from the search start on.
  const int64_t scanFrom =
      std::min<int64_t>(static_cast<int64_t>(r.pe.imageSize), std::max<int64_t>(0, effectiveStart));
  for (int64_t pos = scanFrom; pos < r.archiveOffset; ++pos) {
    // Testing one byte first keeps the full header test, with its CRC, to the positions that begin
    // with '7'.
    if (static_cast<unsigned char>(file[pos]) == '7' && IsSignatureHeader(file, static_cast<size_t>(pos))) {
      fail("a valid 7z signature header in front of the archive, at " + std::to_string(pos));
      break;
    }
  }
  r.archiveSize = ArchiveSize(file, static_cast<size_t>(r.archiveOffset));
  const uint64_t archiveEnd = r.archiveOffset + r.archiveSize;
  // The archive must end inside the file; the return keeps the padding and certificate checks from
  // reading beyond it.
  if (archiveEnd > file.size()) {
    fail("archive runs past the end of the file");
    return r;
  }
  // Rounded up to a multiple of 8: an archive ending at 1001 is padded to 1008, one ending at 1000
  // needs none.
  const uint64_t padded = (archiveEnd + 7) / 8 * 8;
  if (padded > file.size()) fail("padding to a multiple of 8 missing");
  for (uint64_t i = archiveEnd; i < padded && i < file.size(); ++i)
    if (file[i] != 0) {
      fail("padding not zero");
      break;
    }
  // A zero certificate offset means unsigned, and the file must end at the padding; signed, the
  // table must start right at the padding and reach the file's last byte.
  if (r.pe.certOffset == 0) {
    if (file.size() != padded) fail("bytes behind the padding of an unsigned file");
  } else {
    if (r.pe.certOffset != padded) fail("certificate table does not start behind the padding");
    if (static_cast<uint64_t>(r.pe.certOffset) + r.pe.certSize != file.size())
      fail("certificate table does not end the file");
  }
  // What the installer checks of itself at start, on the same bytes.
  if (r.problems.empty()) {
    // Run only on a layout with no problem yet; `read` serves the in-memory bytes and refuses
    // negative offsets or ranges past the end, and the check gets the search start the installer
    // itself would use.
    const ReadAt read = [file](int64_t offset, char* buf, size_t n) {
      if (offset < 0 || static_cast<uint64_t>(offset) + n > file.size()) return false;
      std::memcpy(buf, file.data() + offset, n);
      return true;
    };
    const auto envelope =
        CheckArchiveEnvelope(read, static_cast<int64_t>(file.size()), effectiveStart, {r.pe.certOffset, r.pe.certSize});
    if (envelope.verdict != EnvelopeVerdict::kWhole)
      fail(std::string("archive ") + VerdictName(envelope.verdict) + ": " + envelope.reason);
  }
  return r;
}

}  // namespace qx::pack
