// The update manifest on arbitrary bytes, as a damaged or edited package
// would give it to the installer: no crash, every accepted path stays below
// the install folder and is named once, and it survives rendering and
// reading again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "payload/item_path.h"
#include "payload/update_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto manifest = qx::payload::ParseUpdateManifest(input);
  if (!manifest) return 0;
  // Named once, letter case aside: a removed path the new version also has
  // would be deleted after its unpacking.
  std::set<std::string> seen;
  auto check = [&seen](std::string_view path) {
    if (!qx::payload::IsSafeItemPath(path) || path.find(':') != std::string_view::npos ||
        path.find("\\\\") != std::string_view::npos || path.back() == '\\')
      abort();
    std::string key(path);
    for (char& c : key)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!seen.insert(key).second) abort();
  };
  for (const auto& file : manifest->files) {
    check(file.path);
    if (file.sha256.size() != 64) abort();
  }
  for (const auto& item : manifest->removed) check(item.path);
  const auto again = qx::payload::ParseUpdateManifest(qx::payload::RenderUpdateManifest(*manifest));
  if (!again || *again != *manifest) abort();
  if (qx::payload::CarriedPaths(*manifest).size() > manifest->files.size()) abort();
  return 0;
}
