/*
 * Builds, writes and reads the update manifest. PlanUpdate compares two versions' item lists by a
 * case-folded name key, and RenderUpdateManifest writes the result as CRLF lines.
 * ParseUpdateManifest reads that text back and rejects it whole at the first fault. The text is a
 * header; product, from and to lines; one C or K line per file; one R line per removed item; and
 * an end line whose count tells a cut-off text from a short one.
 */
#include "payload/update_manifest.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "core/text.h"

namespace qx::payload {
namespace {

constexpr std::string_view kHeader = "qx-update 1";
constexpr std::string_view kEnd = "end ";

std::string WindowsPath(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

// As Windows compares names, as far as a pure rule can: ASCII letters
// folded (the packer refuses payload names that differ in another script's
// case).
std::string NameKey(std::string_view path) {
  std::string key = WindowsPath(path);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

// Matches the install record's two files whatever their letter case.
bool IsRecordFile(std::string_view path) {
  return EqualsIgnoreAsciiCase(path, kItemListName) || EqualsIgnoreAsciiCase(path, kSettingsCopyName);
}

// A header value: something, on one line, UTF-8.
bool IsValue(std::string_view value) {
  std::u32string decoded;
  if (value.empty() || value.size() > 256 || !DecodeUtf8(value, decoded)) return false;
  // Every byte below 0x20 is refused, so CR, LF and tab cannot break the line layout.
  return std::none_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

bool IsDigest(std::string_view digest) {
  return digest.size() == 64 && std::all_of(digest.begin(), digest.end(),
                                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool ReadNumber(std::string_view digits, uint64_t& value) {
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Accepts digits only, with no sign, nothing after them and no leading zero except for "0"
  // itself; from_chars also fails on values above the uint64 range.
  return !digits.empty() && parsed.ec == std::errc() && parsed.ptr == digits.data() + digits.size() &&
         (digits.size() == 1 || digits[0] != '0');
}

// Splits off the first blank-separated word of `rest`.
std::string_view Word(std::string_view& rest) {
  const size_t space = rest.find(' ');
  // Without a following space nothing is split off and rest stays as it is; the empty word then
  // fails each caller's checks.
  if (space == std::string_view::npos) return {};
  const std::string_view word = rest.substr(0, space);
  rest.remove_prefix(space + 1);
  return word;
}

}  // namespace

UpdateManifest PlanUpdate(std::string productKey, std::string fromVersion, std::string toVersion,
                          const std::vector<VersionItem>& earlier, const std::vector<VersionItem>& later) {
  UpdateManifest manifest{std::move(productKey), std::move(fromVersion), std::move(toVersion), {}, {}};
  std::map<std::string, const VersionItem*> before;
  // emplace keeps the first earlier item for a key, so of two paths differing only in case, the
  // first one decides.
  for (const VersionItem& item : earlier) before.emplace(NameKey(item.path), &item);
  std::set<std::string> after;
  for (const VersionItem& item : later) {
    after.insert(NameKey(item.path));
    if (item.folder) continue;
    const auto it = before.find(NameKey(item.path));
    // An earlier folder at the same name never makes a file kept.
    const bool same =
        it != before.end() && !it->second->folder && it->second->size == item.size && it->second->sha256 == item.sha256;
    // Record files are carried even when unchanged, because they describe the new version.
    manifest.files.push_back({WindowsPath(item.path), item.size, item.sha256, !same || IsRecordFile(item.path)});
  }
  // Earlier items, folders included, whose key no later item has are listed as removed.
  for (const VersionItem& item : earlier)
    if (!after.count(NameKey(item.path))) manifest.removed.push_back({item.folder, WindowsPath(item.path)});
  // Sorting uses the raw byte order of path, not the folded key, so "B" sorts before "a".
  const auto byPath = [](const auto& a, const auto& b) { return a.path < b.path; };
  std::sort(manifest.files.begin(), manifest.files.end(), byPath);
  std::sort(manifest.removed.begin(), manifest.removed.end(), byPath);
  return manifest;
}

std::string RenderUpdateManifest(const UpdateManifest& manifest) {
  std::string text(kHeader);
  text += "\r\nproduct " + manifest.productKey + "\r\nfrom " + manifest.fromVersion + "\r\nto " + manifest.toVersion +
          "\r\n";
  for (const UpdateFile& file : manifest.files)
    text += std::string(file.carried ? "C " : "K ") + std::to_string(file.size) + " " + file.sha256 + " " +
            WindowsPath(file.path) + "\r\n";
  for (const ListedItem& item : manifest.removed)
    text += std::string(item.folder ? "R D " : "R F ") + WindowsPath(item.path) + "\r\n";
  // The end count covers file and removed lines together; for example, three files and one removal
  // end with "end 4".
  text += std::string(kEnd) + std::to_string(manifest.files.size() + manifest.removed.size()) + "\r\n";
  return text;
}

std::optional<UpdateManifest> ParseUpdateManifest(std::string_view text) {
  UpdateManifest manifest;
  std::vector<std::string_view> lines;
  for (size_t pos = 0; pos < text.size();) {
    const size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) return std::nullopt;  // every line ends, the last one too
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    pos = end + 1;
  }
  // The header, the three values in their order, the items, the end line.
  if (lines.size() < 5 || lines[0] != kHeader) return std::nullopt;
  std::string* const values[] = {&manifest.productKey, &manifest.fromVersion, &manifest.toVersion};
  const std::string_view names[] = {"product ", "from ", "to "};
  for (size_t i = 0; i < 3; ++i) {
    const std::string_view line = lines[1 + i];
    if (line.substr(0, names[i].size()) != names[i] || !IsValue(line.substr(names[i].size()))) return std::nullopt;
    *values[i] = std::string(line.substr(names[i].size()));
  }
  const std::string_view last = lines.back();
  uint64_t count = 0;
  // The count must equal the lines between the four header lines and the end line, so the
  // five-line minimum means zero items.
  if (last.substr(0, kEnd.size()) != kEnd || !ReadNumber(last.substr(kEnd.size()), count) || count != lines.size() - 5)
    return std::nullopt;
  std::set<std::string> seen;
  for (size_t i = 4; i + 1 < lines.size(); ++i) {
    std::string_view rest = lines[i];
    const std::string_view kind = Word(rest);
    if (kind == "C" || kind == "K") {
      UpdateFile file;
      file.carried = kind == "C";
      const std::string_view size = Word(rest), digest = Word(rest);
      if (!ReadNumber(size, file.size) || !IsDigest(digest)) return std::nullopt;
      file.sha256 = std::string(digest);
      file.path = std::string(rest);
      if (!manifest.removed.empty()) return std::nullopt;  // the files come first
      manifest.files.push_back(std::move(file));
    } else if (kind == "R") {
      const std::string_view what = Word(rest);
      if (what != "D" && what != "F") return std::nullopt;
      manifest.removed.push_back({what == "D", std::string(rest)});
    } else {
      return std::nullopt;
    }
    // The path to check is the item just added: the last removed item once any exist, otherwise
    // the last file.
    const std::string_view path = manifest.removed.empty() ? std::string_view(manifest.files.back().path)
                                                           : std::string_view(manifest.removed.back().path);
    // Files and removed items share one set of folded keys, so a repeat, or a removed path that
    // equals a file path, rejects the whole manifest.
    if (!IsContainedPath(path) || !seen.insert(NameKey(path)).second) return std::nullopt;
  }
  return manifest;
}

std::vector<std::string> CarriedPaths(const UpdateManifest& manifest) {
  std::vector<std::string> paths;
  for (const UpdateFile& file : manifest.files)
    if (file.carried) paths.push_back(file.path);
  return paths;
}

}  // namespace qx::payload
