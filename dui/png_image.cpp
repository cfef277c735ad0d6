/*
 * Decodes an in-memory PNG into a Picture of 0xAARRGGBB pixels. DecodePng walks the chunks, checks
 * each CRC, takes size and format from IHDR and joins every IDAT body into one zlib stream. Each
 * inflated row begins with a filter-type byte, which Unfilter undoes in place, top row first. The
 * bytes are then repacked into pixels. Any failure yields nothing rather than part of a picture.
 */
#include "dui/png_image.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace qx::dui {
namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
constexpr uint32_t kLargestSide = 8192;

uint32_t BigEndian32(std::string_view bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
         uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

// Picks whichever of left, up and upper-left lies nearest a+b-c, with ties going to a, then b. For
// a=10, b=20, c=15, p is 15, the distances are 5, 5 and 0, and c is chosen.
int Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes each row's filter in place; false for an unknown filter type.
bool Unfilter(std::vector<uint8_t>& data, size_t rows, size_t stride, size_t pixelBytes) {
  std::vector<uint8_t> none(stride, 0);
  for (size_t y = 0; y < rows; ++y) {
    // Each row holds one filter byte, then stride bytes. Bytes are restored left to right, so
    // `left` is already decoded, and so is the whole row above.
    uint8_t* row = &data[y * (stride + 1)];
    const uint8_t type = row[0];
    uint8_t* cur = row + 1;
    const uint8_t* up = y ? &data[(y - 1) * (stride + 1) + 1] : none.data();
    for (size_t i = 0; i < stride; ++i) {
      // The first pixelBytes bytes of a row have no left neighbour and take 0. With RGBA, byte 5
      // takes byte 1 as its left.
      const int left = i >= pixelBytes ? cur[i - pixelBytes] : 0;
      const int upLeft = i >= pixelBytes ? up[i - pixelBytes] : 0;
      int add = 0;
      switch (type) {
        case 0:
          break;
        case 1:
          add = left;
          break;
        case 2:
          add = up[i];
          break;
        case 3:
          add = (left + up[i]) / 2;
          break;
        case 4:
          add = Paeth(left, up[i], upLeft);
          break;
        default:
          return false;
      }
      cur[i] = static_cast<uint8_t>(cur[i] + add);
    }
  }
  return true;
}

}  // namespace

std::optional<Picture> DecodePng(std::string_view bytes) {
  if (bytes.substr(0, kSignature.size()) != kSignature) return std::nullopt;
  uint32_t width = 0, height = 0;
  size_t pixelBytes = 0;
  std::string compressed;
  bool header = false, end = false;
  for (size_t at = kSignature.size(); !end;) {
    // Each chunk is a 4-byte length, a 4-byte type, the body and a 4-byte CRC over type and body,
    // so 12 bytes beyond the body. Data that runs out before IEND fails.
    if (bytes.size() - at < 12) return std::nullopt;
    const uint32_t length = BigEndian32(bytes, at);
    if (length > bytes.size() - at - 12) return std::nullopt;
    const std::string_view type = bytes.substr(at + 4, 4), body = bytes.substr(at + 8, length);
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + at + 4), static_cast<uInt>(length + 4)));
    if (crc != BigEndian32(bytes, at + 8 + length)) return std::nullopt;
    at += 12 + size_t{length};
    if (type == "IHDR") {
      if (header || length != 13) return std::nullopt;
      width = BigEndian32(body, 0);
      height = BigEndian32(body, 4);
      const uint8_t depth = uint8_t(body[8]), colour = uint8_t(body[9]);
      // Compression and filter method 0, no interlacing: nothing else is ours.
      if (depth != 8 || (colour != 2 && colour != 6) || body[10] || body[11] || body[12]) return std::nullopt;
      if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide) return std::nullopt;
      pixelBytes = colour == 6 ? 4 : 3;
      header = true;
    } else if (type == "IDAT") {
      if (!header) return std::nullopt;
      compressed.append(body);
    } else if (type == "IEND") {
      end = true;
    } else if (!(uint8_t(type[0]) & 0x20)) {
      return std::nullopt;  // a critical chunk we do not know
    }
  }
  if (!header) return std::nullopt;
  const size_t stride = width * pixelBytes;
  // Deflate packs at most about a thousand to one: a larger claim is a lie,
  // found before its room is made.
  if (height * (stride + 1) / 1032 > compressed.size()) return std::nullopt;
  std::vector<uint8_t> data(height * (stride + 1));
  // The output must exactly fill the expected rows. A stream that inflates short fails the size
  // test, and one that inflates too long makes uncompress report an error.
  uLongf produced = static_cast<uLongf>(data.size());
  if (uncompress(data.data(), &produced, reinterpret_cast<const Bytef*>(compressed.data()),
                 static_cast<uLong>(compressed.size())) != Z_OK ||
      produced != data.size())
    return std::nullopt;
  if (!Unfilter(data, height, stride, pixelBytes)) return std::nullopt;
  Picture picture{static_cast<int>(width), static_cast<int>(height), std::vector<uint32_t>(size_t{width} * height)};
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* row = &data[y * (stride + 1) + 1];
    for (size_t x = 0; x < width; ++x) {
      const uint8_t* p = row + x * pixelBytes;
      const uint32_t alpha = pixelBytes == 4 ? p[3] : 0xFF;
      picture.pixels[y * width + x] = alpha << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
  }
  return picture;
}

}  // namespace qx::dui
