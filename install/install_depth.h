// How deep the install reaches below its folder, known before anything
// changes: the payload's items as the archive's headers name them and the
// programs the shortcuts point at.
#pragma once

#include <string>
#include <vector>

#include "core/folder_rules.h"

namespace qx::install {

struct ReadDepth {
  InstallDepth depth;
  bool payloadRead = false;  // false: the archive did not open, only the targets count
  size_t items = 0;
};

// `targets`: the settings' names (GBK) of files the shortcuts point at.
ReadDepth ReadInstallDepth(const std::vector<std::string>& targets);

}  // namespace qx::install
