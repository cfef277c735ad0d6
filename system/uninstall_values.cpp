/*
 * Turns settings entries into the registry values of an uninstall entry, for either char or
 * wchar_t text. AddDeploymentValues then appends standard values the settings left out. It must
 * run on a plan that PlanUninstallValues built, because it reads that plan's UninstallString.
 * Digits are narrowed to ASCII before parsing, so wide and narrow entries convert the same way.
 * Two small string checks for DisplayIcon folders and key names sit beside them.
 */
#include "system/uninstall_values.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <type_traits>

#include "core/path.h"

namespace qx {
namespace {

// atoi's result for the registry's DWORD, without atoi's overflow.
uint32_t WholeDword(const std::string& value) {
  // strtoll reads the leading integer and stops at the first other character, so "12.7" gives 12
  // and "" or "?5" gives 0. Clamping to the int32 range before the cast turns "-1" into 0xFFFFFFFF
  // and any larger number into 0x7FFFFFFF.
  long long n = std::strtoll(value.c_str(), nullptr, 10);
  if (n > INT_MAX) n = INT_MAX;
  if (n < INT_MIN) n = INT_MIN;
  return static_cast<uint32_t>(static_cast<int32_t>(n));
}

// Numbers are ASCII in either width; anything else ends the number.
template <class Char>
std::string AsciiDigits(const std::basic_string<Char>& value) {
  std::string out;
  for (Char c : value) {
    // Going through the unsigned type keeps a negative char, which is a high byte, from comparing
    // below 0x80.
    const auto unit = static_cast<std::make_unsigned_t<Char>>(c);
    out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  }
  return out;
}

template <class Char>
bool Is(const std::basic_string<Char>& key, std::string_view ascii) {
  // The four-iterator form also requires equal lengths, so "DisplayNameX" does not match
  // "DisplayName".
  return std::equal(key.begin(), key.end(), ascii.begin(), ascii.end(),
                    [](Char a, char b) { return a == static_cast<Char>(b); });
}

}  // namespace

template <class Char>
BasicUninstallPlan<Char> PlanUninstallValues(const std::vector<BasicSettingsEntry<Char>>& entries,
                                             std::basic_string_view<Char> installFolder) {
  BasicUninstallPlan<Char> plan;
  for (size_t i = 0; i < entries.size(); ++i) {
    const BasicSettingsEntry<Char>& entry = entries[i];
    if (Is(entry.key, "RegeditKeyName")) continue;
    // i indexes entries, not plan.values; the two differ once a RegeditKeyName entry has been
    // skipped before it.
    if (Is(entry.key, "DisplayName")) plan.displayNameEntry = i;
    BasicRegistryValue<Char> value;
    value.name = entry.key;
    // Numeric is tested first, so a numeric DisplayIcon or UninstallString becomes a DWORD with no
    // folder joined.
    if (entry.numeric) {
      value.isDword = true;
      value.dword = WholeDword(AsciiDigits(entry.value));
    } else if (Is(entry.key, "DisplayIcon")) {
      value.text = JoinPath(installFolder, entry.value);
    } else if (Is(entry.key, "UninstallString")) {
      const Char quote = static_cast<Char>('"');
      // The quotes wrap the whole joined path, so a folder with blanks stays one token.
      value.text = quote + JoinPath(installFolder, entry.value) + quote;
    } else {
      value.text = entry.value;
    }
    plan.values.push_back(std::move(value));
  }
  return plan;
}

template <class Char>
void AddDeploymentValues(BasicUninstallPlan<Char>& plan, std::basic_string_view<Char> installFolder,
                         const InstallFacts& facts) {
  const auto named = [&plan](std::string_view name) -> BasicRegistryValue<Char>* {
    for (BasicRegistryValue<Char>& value : plan.values) {
      if (std::equal(value.name.begin(), value.name.end(), name.begin(), name.end(), [](Char a, char b) {
            const auto lower = [](auto c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
            return lower(static_cast<uint32_t>(static_cast<std::make_unsigned_t<Char>>(a))) ==
                   lower(static_cast<uint32_t>(static_cast<unsigned char>(b)));
          }))
        return &value;
    }
    return nullptr;
  };
  const auto text = [](std::string_view ascii) { return std::basic_string<Char>(ascii.begin(), ascii.end()); };
  // Looked up before anything is appended; new values collect in added, so pushing to plan.values
  // cannot reallocate under this pointer before it is read below.
  const BasicRegistryValue<Char>* uninstall = named("UninstallString");
  std::vector<BasicRegistryValue<Char>> added;
  if (!named("InstallLocation"))
    added.push_back({text("InstallLocation"), false, 0, std::basic_string<Char>(installFolder)});
  if (!named("EstimatedSize")) added.push_back({text("EstimatedSize"), true, facts.sizeKb, {}});
  if (!named("InstallDate")) added.push_back({text("InstallDate"), false, 0, text(facts.date)});
  if (uninstall && !uninstall->isDword && !named("QuietUninstallString"))
    added.push_back({text("QuietUninstallString"), false, 0, uninstall->text + text(" /S")});
  for (auto& value : added) plan.values.push_back(std::move(value));
}

// Explicit instantiations for char and wchar_t, since the template bodies exist only in this file.
template UninstallPlan PlanUninstallValues(const std::vector<SettingsEntry>&, std::string_view);
template void AddDeploymentValues(UninstallPlan&, std::string_view, const InstallFacts&);
template void AddDeploymentValues(BasicUninstallPlan<wchar_t>&, std::wstring_view, const InstallFacts&);
template BasicUninstallPlan<wchar_t> PlanUninstallValues(const std::vector<BasicSettingsEntry<wchar_t>>&,
                                                         std::wstring_view);

std::string FolderOfDisplayIcon(std::string_view displayIcon) {
  const size_t slash = displayIcon.rfind('\\');
  // "C:\A\app.exe" gives "C:\A", and "app.exe" with no backslash comes back whole.
  return std::string(slash == std::string_view::npos ? displayIcon : displayIcon.substr(0, slash));
}

bool IsEntryKeyName(std::string_view keyName) {
  // For example, "QX" is accepted, while "" and "QX\sub" are not, nor is any name of 256
  // characters or more.
  return !keyName.empty() && keyName.size() < 256 && keyName.find('\\') == std::string_view::npos;
}

}  // namespace qx
