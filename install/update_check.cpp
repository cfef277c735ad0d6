/*
 * Decides on a worker thread whether this installer's update payload applies to the copy installed
 * here. It reads the manifest from the installer's own payload, then checks the product key, the
 * uninstall entry, the folder, both recorded versions, the item list and each kept file's bytes,
 * stopping at the first mismatch. UpdateCheck holds the result as a future: Start launches Check,
 * Confirm chains a recheck that reuses the earlier result while StillAsChecked holds, Done polls,
 * and Take collects it once.
 */
#include "install/update_check.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/path.h"
#include "install/file_digest.h"
#include "install/install_rules.h"
#include "payload/extract.h"
#include "payload/payload_password.h"
#include "system/previous_install.h"
#include "system/uninstall_entry.h"
#include "win/scoped.h"
#include "win/text_convert.h"
#include "win/whole_file.h"

namespace qx::install {
namespace {

constexpr size_t kManifestLimit = 64u << 20;

bool IsPrerequisiteSetupFile(const std::wstring& relative) {
  return std::any_of(std::begin(kPrerequisiteSetupFiles), std::end(kPrerequisiteSetupFiles), [&](const wchar_t* name) {
    return ::CompareStringOrdinal(relative.c_str(), -1, name, -1, TRUE) == CSTR_EQUAL;
  });
}

// The first kept file (in the manifest's order) that is not the manifest's,
// or -1; `seen` gets each kept file's stamp. Threads: the processors, at
// most 4.
long FirstDifferingFile(const std::wstring& folder, const payload::UpdateManifest& manifest,
                        std::vector<std::pair<std::wstring, FileStamp>>& seen) {
  // Holds the indexes of the files the update does not carry. stamps has one slot per kept file,
  // written only by the thread that claimed that slot.
  std::vector<size_t> kept;
  for (size_t i = 0; i < manifest.files.size(); ++i)
    if (!manifest.files[i].carried) kept.push_back(i);
  std::vector<std::pair<std::wstring, FileStamp>> stamps(kept.size());
  SYSTEM_INFO system;
  ::GetSystemInfo(&system);
  // Uses one worker per processor, from one to four. With 8 processors and 2 kept files, min(4, 2)
  // gives one helper thread besides the calling one.
  const size_t threads = std::clamp<size_t>(system.dwNumberOfProcessors, 1, 4);
  std::atomic<size_t> next{0};
  std::atomic<long> first{-1};
  auto work = [&] {
    for (size_t k; (k = next.fetch_add(1)) < kept.size();) {
      const long index = static_cast<long>(kept[k]);
      const long found = first.load();
      if (found >= 0 && found < index) continue;  // an earlier one differs already
      const payload::UpdateFile& file = manifest.files[kept[k]];
      const std::wstring relative = win::Utf8ToWide(file.path);
      const std::wstring path = JoinPath(folder, relative);
      stamps[k].first = path;
      // The prerequisite's setup files are deleted once used.
      if (IsPrerequisiteSetupFile(relative) && ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
      if (FileHasBytes(path, file.size, file.sha256, stamps[k].second)) continue;
      // Keeps first at the smallest differing index: a failed compare_exchange_weak reloads
      // earliest, and the loop stops once another thread has stored a smaller index. A file is
      // skipped only when a smaller index already differs, so the final value is exactly the
      // earliest differing file.
      long earliest = first.load();
      while ((earliest < 0 || index < earliest) && !first.compare_exchange_weak(earliest, index)) {
      }
    }
  };
  std::vector<std::thread> helpers;
  for (size_t i = 1; i < std::min(threads, kept.size()); ++i) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  seen.insert(seen.end(), stamps.begin(), stamps.end());
  return first.load();
}

// Reads DisplayVersion from the TAMSOR_INFO section of the folder's settings copy, with trailing
// blanks and tabs removed; the result is empty when the value is absent.
std::string RecordVersion(const std::string& folder) {
  char value[256] = {};
  const std::string ini = JoinPath(folder, payload::kSettingsCopyName);
  ::GetPrivateProfileStringA("TAMSOR_INFO", "DisplayVersion", "", value, sizeof value, ini.c_str());
  std::string text = value;
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

UpdateCheckResult Check(const std::string& keyName) {
  UpdateCheckResult result;
  const payload::OwnPayload own = payload::LocateOwnPayload();
  bool found = false;
  std::string text;
  const int32_t read = CExtractManager::GetInstance().ReadTopItem(
      own.file, own.searchStart, win::AnsiToWide(payload::kUpdateManifestName), payload::kPayloadPassword,
      kManifestLimit, found, text);
  // No manifest found, or the archive could not be looked into at all (the
  // codec library did not load, say): a full installer as far as this check
  // goes, and the install's own steps meet and report that failure.
  if (!found) return result;
  // The manifest is parsed only after a successful read. A failed read or parse, or a manifest for
  // another product key, gives kUnreadable with no further checks.
  result.manifest = read == payload::kExtractOk ? payload::ParseUpdateManifest(text) : std::nullopt;
  if (!result.manifest || result.manifest->productKey != keyName) {
    result.verdict = UpdateVerdict::kUnreadable;
    return result;
  }
  const payload::UpdateManifest& manifest = *result.manifest;
  const UninstallEntryPaths entry = ReadUninstallEntryPaths(keyName);
  FindPreviousInstall(keyName, result.folder);
  // An absent entry, an empty folder, or a folder that is not an existing directory gives
  // kNotInstalled.
  if (!entry.present || result.folder.empty() ||
      (::GetFileAttributesA(result.folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      ::GetFileAttributesA(result.folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
    result.verdict = UpdateVerdict::kNotInstalled;
    return result;
  }
  // The entry's version, and the installed record's: both must be the one
  // the update starts from.
  result.installedVersion = entry.displayVersion;
  const std::string recorded = RecordVersion(result.folder);
  if (entry.displayVersion != manifest.fromVersion || recorded != manifest.fromVersion) {
    // The version shown is the one that disagrees. With fromVersion 2.1, an entry of 2.1 and a
    // record of 2.0 report 2.0; an entry of 2.0 reports the entry's 2.0.
    if (entry.displayVersion == manifest.fromVersion) result.installedVersion = recorded;
    result.verdict = UpdateVerdict::kOtherVersion;
    return result;
  }
  // The installed record decides what the update moves aside: it must be whole.
  for (const char* name : {payload::kItemListName, payload::kSettingsCopyName}) {
    const std::wstring path = win::AnsiToWide(JoinPath(result.folder, name));
    result.seen.push_back({path, StampOf(path)});
  }
  const auto list =
      win::ReadWholeFile(win::AnsiToWide(JoinPath(result.folder, payload::kItemListName)), kManifestLimit);
  if (!list || !payload::ParseItemList(*list)) {
    result.differingFile = win::AnsiToWide(payload::kItemListName);
    result.verdict = UpdateVerdict::kFileDiffers;
    return result;
  }
  const DWORD began = ::GetTickCount();
  for (const payload::UpdateFile& file : manifest.files)
    if (!file.carried) ++result.keptFiles, result.keptBytes += file.size;
  const long differing = FirstDifferingFile(win::AnsiToWide(result.folder), manifest, result.seen);
  result.milliseconds = ::GetTickCount() - began;
  if (differing >= 0) {
    result.differingFile = win::Utf8ToWide(manifest.files[static_cast<size_t>(differing)].path);
    result.verdict = UpdateVerdict::kFileDiffers;
    return result;
  }
  result.verdict = UpdateVerdict::kApplies;
  return result;
}

// Whether a verdict drawn earlier still holds. Only an update that applies
// is taken on trust, and only while its entry, folder and version are the
// same and every file it read has the size and time it had; a full
// installer is one for good; anything else is looked at again.
bool StillAsChecked(const UpdateCheckResult& result, const std::string& keyName) {
  // A kApplies verdict implies a parsed manifest, so the dereference below has one; the folder is
  // compared as exact text.
  if (result.verdict == UpdateVerdict::kFullInstaller) return true;
  if (result.verdict != UpdateVerdict::kApplies) return false;
  const UninstallEntryPaths entry = ReadUninstallEntryPaths(keyName);
  std::string folder;
  FindPreviousInstall(keyName, folder);
  if (!entry.present || entry.displayVersion != result.manifest->fromVersion || folder != result.folder) return false;
  return std::all_of(result.seen.begin(), result.seen.end(),
                     [](const auto& file) { return StampOf(file.first) == file.second; });
}

std::wstring Wide(const std::string& ascii) { return win::AnsiToWide(ascii); }

}  // namespace

UpdateCheck::~UpdateCheck() {
  if (result_.valid()) result_.wait();
}

void UpdateCheck::Start(const std::string& keyName) { result_ = std::async(std::launch::async, Check, keyName); }

// Needs a pending result from Start or Confirm. The shared future lets the new task read the
// earlier result, which is copied when still valid and otherwise checked again from scratch.
void UpdateCheck::Confirm(const std::string& keyName) {
  std::shared_future<UpdateCheckResult> earlier = result_.share();
  result_ = std::async(std::launch::async, [earlier, keyName] {
    const UpdateCheckResult& checked = earlier.get();
    return StillAsChecked(checked, keyName) ? checked : Check(keyName);
  });
}

bool UpdateCheck::Done() const {
  return result_.valid() && result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// get leaves the future empty, so Done returns false afterwards.
UpdateCheckResult UpdateCheck::Take() { return result_.get(); }

// Builds the user's message: a first line naming the update's from and to versions, or saying the
// package cannot be read, then a line for the verdict and a closing line saying nothing changed.
// kUnreadable and any other verdict fall to the damaged-package line.
std::wstring UpdateRefusalText(const UpdateCheckResult& result) {
  std::wstring text;
  if (result.manifest)
    text = L"此更新包用于岚舟模拟器 " + Wide(result.manifest->fromVersion) + L"（更新到 " +
           Wide(result.manifest->toVersion) + L"），";
  else
    text = L"此更新包无法读取，";
  text += L"请使用完整安装程序安装。\n";
  switch (result.verdict) {
    case UpdateVerdict::kNotInstalled:
      text += L"这台电脑上没有安装岚舟模拟器。";
      break;
    case UpdateVerdict::kOtherVersion:
      text +=
          L"已安装的版本是 " + (result.installedVersion.empty() ? L"未知版本" : Wide(result.installedVersion)) + L"。";
      break;
    case UpdateVerdict::kFileDiffers:
      text += L"已安装的文件已被更改或损坏：" + result.differingFile;
      break;
    default:
      text += L"更新包已损坏。";
      break;
  }
  return text + L"\n没有做任何更改。";
}

std::wstring UpdateRefusalLog(const UpdateCheckResult& result) {
  std::wstring line = L"update: does not apply (";
  if (result.manifest)
    line += L"for " + Wide(result.manifest->fromVersion) + L" to " + Wide(result.manifest->toVersion) + L"; ";
  switch (result.verdict) {
    case UpdateVerdict::kNotInstalled:
      line += L"the product is not installed";
      break;
    case UpdateVerdict::kOtherVersion:
      line += L"version " + Wide(result.installedVersion) + L" is installed";
      break;
    case UpdateVerdict::kFileDiffers:
      line += L"first differing file: " + result.differingFile;
      break;
    default:
      line += L"the manifest cannot be read";
      break;
  }
  return line + L"); nothing changed, the full installer is needed";
}

}  // namespace qx::install
