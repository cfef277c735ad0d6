/*
 * Turns a Journal into line-based text and back. RenderJournal writes a version header, then one
 * line per field in a fixed order, with registry names, value data and file bytes as hex, and ends
 * with a checksum line over all the text before it. ParseJournal checks that checksum before
 * reading anything. It then dispatches on each line's first word and rejects the whole text on any
 * unknown word, bad flag, bad hex or missing required field. "folder-file" lines belong to the
 * nearest "folder" line above them, so rendering order and parsing depend on each other.
 * RecoveryFor maps the stored phase to the next start's action.
 */
#include "install/install_journal.h"

#include <charconv>

#include "core/sha256.h"

namespace qx::install {
namespace {

constexpr std::string_view kHeader = "qx-install-journal 1";
// A version 1 journal holding a "used" line is rejected: that word is accepted only after this
// header.
constexpr std::string_view kHeader2 = "qx-install-journal 2";  // adds "used" lines
constexpr std::string_view kChecksum = "checksum ";

// Indexed by the JournalPhase value, so the order must match the enum: kMoving is 0 and kCommitted
// is 3. The parse loop also assumes exactly four names.
constexpr std::string_view kPhaseNames[] = {"moving", "unpacking", "restoring", "committed"};

std::string Hex(std::string_view bytes) { return HexOf(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }

// An odd length is rejected, and the empty string gives empty bytes. Each pair must be consumed
// whole: "4g" stops from_chars after one character, so the end check fails.
std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2) return std::nullopt;
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
    if (error != std::errc() || end != hex.data() + i + 2) return std::nullopt;
    out.push_back(static_cast<char>(value));
  }
  return out;
}

std::string ChecksumOf(std::string_view text) {
  const Sha256Digest digest = Sha256Of(text);
  return HexOf(digest.data(), digest.size());
}

// One line: a word, then fields split at single blanks; the last field
// (a path) takes the rest of the line, blanks included.
struct Line {
  std::string_view word;
  std::string_view rest;

  // The next blank-ended field, removed from rest.
  std::optional<std::string_view> Field() {
    const size_t blank = rest.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    std::string_view field = rest.substr(0, blank);
    rest.remove_prefix(blank + 1);
    return field;
  }
};

// Render always writes a blank after the word, so "install " splits into the word "install" and an
// empty rest. A line with no blank at all gets an empty rest too.
Line SplitLine(std::string_view line) {
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return {line, {}};
  return {line.substr(0, blank), line.substr(blank + 1)};
}

// Only the exact texts "0" and "1" count; anything else makes the line invalid.
std::optional<bool> Flag(std::string_view text) {
  if (text == "0") return false;
  if (text == "1") return true;
  return std::nullopt;
}

}  // namespace

std::string RenderJournal(const Journal& journal) {
  std::string out;
  const auto line = [&out](std::string_view word, std::string_view rest) {
    out.append(word).append(" ").append(rest).append("\n");
  };
  // The older header is kept whenever no "used" lines follow, so readers that know only version 1
  // still accept the journal.
  out.append(journal.usedUp.empty() ? kHeader : kHeader2).append("\n");
  line("phase", kPhaseNames[static_cast<int>(journal.phase)]);
  line("install", journal.installFolder);
  line("previous", journal.previousFolder);
  line("backup", journal.backupFolder);
  line("created", journal.createdFolder);
  line("record", journal.previousHadRecord ? "1" : "0");
  for (const std::string& path : journal.listedFolders) line("listed", path);
  line("key", journal.entryKey);
  for (const std::string& path : journal.kept) line("kept", path);
  for (const std::string& path : journal.displaced) line("displaced", path);
  for (const std::string& path : journal.usedUp) line("used", path);
  const SavedRegistration& saved = journal.registration;
  line("entry", saved.entryExisted ? "1" : "0");
  for (const SavedValue& value : saved.entryValues)
    line("value", Hex(value.name) + " " + std::to_string(value.type) + " " + Hex(value.data));
  for (const SavedFile& file : saved.files)
    line("file", std::string(file.existed ? "1 " : "0 ") + Hex(file.bytes) + " " + file.path);
  for (const SavedFolder& folder : saved.folders) {
    line("folder", std::string(folder.existed ? "1 " : "0 ") + folder.path);
    for (const SavedFile& file : folder.files) line("folder-file", Hex(file.bytes) + " " + file.path);
  }
  // The checksum covers the header and every line, but not the checksum line itself; ParseJournal
  // recomputes it over the same span.
  const std::string checksum = ChecksumOf(out);
  out.append(kChecksum).append(checksum).append("\n");
  return out;
}

std::optional<Journal> ParseJournal(std::string_view text) {
  // The checksum line ends the text and covers everything before it.
  if (text.empty() || text.back() != '\n') return std::nullopt;
  // The text ends in a line break, so searching back from the character before it finds the break
  // that ends the body. For "A\nB\n", last is 1, the body is "A\n" and the checksum line is "B".
  const size_t last = text.rfind('\n', text.size() - 2);
  if (last == std::string_view::npos) return std::nullopt;
  const std::string_view body = text.substr(0, last + 1);
  const std::string_view checksumLine = text.substr(last + 1, text.size() - last - 2);
  if (checksumLine.substr(0, kChecksum.size()) != kChecksum ||
      checksumLine.substr(kChecksum.size()) != ChecksumOf(body))
    return std::nullopt;

  Journal journal;
  bool phaseSeen = false;
  size_t start = 0;
  bool first = true;
  bool version2 = false;
  // The body always ends in a line break, so find never returns npos inside this loop.
  while (start < body.size()) {
    const size_t end = body.find('\n', start);
    const std::string_view raw = body.substr(start, end - start);
    start = end + 1;
    if (first) {
      if (raw != kHeader && raw != kHeader2) return std::nullopt;
      version2 = raw == kHeader2;
      first = false;
      continue;
    }
    Line line = SplitLine(raw);
    if (line.word == "phase") {
      bool known = false;
      // The names are distinct, so at most one matches. A later "phase" line, like any repeated
      // single-valued word, overwrites the earlier one.
      for (int i = 0; i < 4; ++i) {
        if (line.rest == kPhaseNames[i]) {
          journal.phase = static_cast<JournalPhase>(i);
          known = true;
        }
      }
      if (!known) return std::nullopt;
      phaseSeen = true;
    } else if (line.word == "install") {
      journal.installFolder = line.rest;
    } else if (line.word == "previous") {
      journal.previousFolder = line.rest;
    } else if (line.word == "backup") {
      journal.backupFolder = line.rest;
    } else if (line.word == "created") {
      journal.createdFolder = line.rest;
    } else if (line.word == "key") {
      journal.entryKey = line.rest;
    } else if (line.word == "record" || line.word == "entry") {
      const std::optional<bool> flag = Flag(line.rest);
      if (!flag) return std::nullopt;
      (line.word == "record" ? journal.previousHadRecord : journal.registration.entryExisted) = *flag;
    } else if (line.word == "listed") {
      journal.listedFolders.emplace_back(line.rest);
    } else if (line.word == "kept") {
      journal.kept.emplace_back(line.rest);
    } else if (line.word == "displaced") {
      journal.displaced.emplace_back(line.rest);
    } else if (line.word == "used" && version2) {
      journal.usedUp.emplace_back(line.rest);
    } else if (line.word == "value") {
      const auto name = line.Field();
      const auto type = line.Field();
      if (!name || !type) return std::nullopt;
      SavedValue value;
      const auto nameBytes = FromHex(*name);
      const auto data = FromHex(line.rest);
      // A type that overflows uint32_t, or that carries trailing characters, makes from_chars
      // report an error, and the journal is rejected.
      const auto [end, error] = std::from_chars(type->data(), type->data() + type->size(), value.type);
      if (!nameBytes || !data || error != std::errc() || end != type->data() + type->size()) return std::nullopt;
      value.name = *nameBytes;
      value.data = *data;
      journal.registration.entryValues.push_back(std::move(value));
    } else if (line.word == "file") {
      const auto existed = line.Field();
      const auto bytes = line.Field();
      const auto flag = existed ? Flag(*existed) : std::nullopt;
      const auto data = bytes ? FromHex(*bytes) : std::nullopt;
      if (!flag || !data) return std::nullopt;
      journal.registration.files.push_back({std::string(line.rest), *flag, *data});
    } else if (line.word == "folder") {
      const auto existed = line.Field();
      const auto flag = existed ? Flag(*existed) : std::nullopt;
      if (!flag) return std::nullopt;
      journal.registration.folders.push_back({std::string(line.rest), *flag, {}});
    } else if (line.word == "folder-file") {
      const auto bytes = line.Field();
      const auto data = bytes ? FromHex(*bytes) : std::nullopt;
      // A "folder-file" line before any "folder" line is rejected. Folder files always have
      // existed set to true.
      if (!data || journal.registration.folders.empty()) return std::nullopt;
      journal.registration.folders.back().files.push_back({std::string(line.rest), true, *data});
    } else {
      return std::nullopt;
    }
  }
  // Only the phase and the install folder are required; every other field may be missing or empty.
  if (!phaseSeen || journal.installFolder.empty()) return std::nullopt;
  return journal;
}

// Only a committed run is finished; moving, unpacking and restoring all roll back.
Recovery RecoveryFor(JournalPhase phase) {
  return phase == JournalPhase::kCommitted ? Recovery::kFinishCommit : Recovery::kRollBack;
}

}  // namespace qx::install
