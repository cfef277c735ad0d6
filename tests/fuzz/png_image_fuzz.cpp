// Skin pictures from arbitrary bytes: no crash, and a picture that decodes
// has exactly the pixels its size says. Every chunk's checksum is set right
// first (where the chunks can be walked), so that mutations reach the
// decoder behind the checksum check instead of stopping at it.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dui/png_image.h"

namespace {

void FixChecksums(std::string& bytes) {
  for (size_t at = 8; bytes.size() >= 12 && at <= bytes.size() - 12;) {
    const uint32_t length = uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
                            uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
    if (length > bytes.size() - at - 12) return;
    const uint32_t crc =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + at + 4), length + 4));
    for (int i = 0; i < 4; ++i) bytes[at + 8 + length + i] = static_cast<char>(crc >> (24 - 8 * i));
    at += 12 + size_t{length};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (size % 2) FixChecksums(bytes);  // half the inputs as they come
  const auto picture = qx::dui::DecodePng(bytes);
  if (picture && picture->pixels.size() != static_cast<size_t>(picture->width) * picture->height) abort();
  return 0;
}
