// Skin pictures from arbitrary bytes: no crash, and a picture that decodes
// has exactly the pixels its size says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dui/png_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto picture = qx::dui::DecodePng(std::string_view(reinterpret_cast<const char*>(data), size));
  if (picture && picture->pixels.size() != static_cast<size_t>(picture->width) * picture->height) abort();
  return 0;
}
