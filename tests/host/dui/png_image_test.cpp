/*
 * Builds PNG files by hand with zlib, so each property of DecodePng can be tested against known
 * pixels. Put32 and Chunk write big-endian lengths and chunk checksums, Paeth and EncodePng apply
 * the five row filters, and Sample makes repeatable pixel data. The tests check a round trip
 * through every filter. They also check refusal of other depths, palettes, interlacing, oversize
 * pictures and unknown critical chunks, and refusal of any cut or flipped byte.
 */
#include "dui/png_image.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qx::dui {
namespace {

void Put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

void Chunk(std::string& out, std::string_view type, const std::string& body) {
  Put32(out, static_cast<uint32_t>(body.size()));
  const std::string typed = std::string(type) + body;
  out += typed;
  // The checksum covers the type and body but not the length, as PNG defines it.
  Put32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

int Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  // Picks whichever neighbour is nearest a + b − c, preferring left, then up. For 10, 20, 15 the
  // estimate is 15, so upper-left wins.
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

struct PngOptions {
  // Colour type 6 is RGBA, 2 is RGB and 3 is palette; idatParts splits the compressed data over
  // that many IDAT chunks.
  int colour = 6, depth = 8, interlace = 0;
  int idatParts = 1;
};

// A PNG of straight-alpha pixels, row y filtered with type y % 5.
std::string EncodePng(const Picture& picture, const PngOptions& options = {}) {
  // Anything but colour type 6 is written as three bytes a pixel, even when the header claims a
  // palette.
  const size_t bpp = options.colour == 6 ? 4 : 3, stride = picture.width * bpp;
  std::vector<uint8_t> raw(picture.height * stride);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t p = picture.pixels[y * picture.width + x];
      uint8_t* at = &raw[y * stride + x * bpp];
      at[0] = p >> 16 & 0xFF, at[1] = p >> 8 & 0xFF, at[2] = p & 0xFF;
      if (bpp == 4) at[3] = p >> 24;
    }
  std::string filtered;
  for (int y = 0; y < picture.height; ++y) {
    const int type = y % 5;
    filtered.push_back(static_cast<char>(type));
    for (size_t i = 0; i < stride; ++i) {
      // Neighbours outside the picture count as zero, so row 0 and column 0 predict from zeros.
      const int cur = raw[y * stride + i], left = i >= bpp ? raw[y * stride + i - bpp] : 0;
      const int up = y ? raw[(y - 1) * stride + i] : 0, upLeft = y && i >= bpp ? raw[(y - 1) * stride + i - bpp] : 0;
      const int predicted[] = {0, left, up, (left + up) / 2, Paeth(left, up, upLeft)};
      // The difference wraps modulo 256 in the char, matching how a decoder adds it back.
      filtered.push_back(static_cast<char>(cur - predicted[type]));
    }
  }
  std::string packed(compressBound(filtered.size()), '\0');
  uLongf size = packed.size();
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(filtered.data()),
           filtered.size());
  packed.resize(size);
  std::string out("\x89PNG\r\n\x1a\n", 8), header;
  Put32(header, picture.width);
  Put32(header, picture.height);
  // Bit depth, colour type, compression and filter method 0, then the interlace flag.
  header +=
      {static_cast<char>(options.depth), static_cast<char>(options.colour), 0, 0, static_cast<char>(options.interlace)};
  Chunk(out, "IHDR", header);
  Chunk(out, "tEXt", std::string("Comment\0skin", 12));  // ancillary: passed over
  // The +1 keeps the chunk count at or below idatParts: 100 bytes in 3 parts gives pieces of 34,
  // 34 and 32.
  const size_t part = packed.size() / options.idatParts + 1;
  for (size_t at = 0; at < packed.size(); at += part) Chunk(out, "IDAT", packed.substr(at, part));
  Chunk(out, "IEND", "");
  return out;
}

Picture Sample(int width, int height, bool opaque) {
  Picture picture{width, height, std::vector<uint32_t>(width * height)};
  uint32_t seed = 12345;
  for (uint32_t& p : picture.pixels) {
    seed = seed * 1103515245 + 12345;
    // Shifting right by 4 leaves alpha in 0..15 unless opaque sets it to 255.
    p = seed >> 4;
    if (opaque) p |= 0xFF000000;
  }
  return picture;
}

TEST(PngImage, EveryRowFilterDecodesToThePixels) {
  for (bool opaque : {false, true}) {
    const Picture picture = Sample(13, 11, opaque);
    // Eleven rows run y % 5 through every filter twice, and three IDAT parts make the decoder join
    // split data.
    const auto decoded = DecodePng(EncodePng(picture, {opaque ? 2 : 6, 8, 0, 3}));
    ASSERT_TRUE(decoded) << opaque;
    EXPECT_EQ(decoded->width, 13);
    EXPECT_EQ(decoded->height, 11);
    EXPECT_EQ(decoded->pixels, picture.pixels);
  }
}

TEST(PngImage, KindsTheSkinDoesNotUseAreRefused) {
  const Picture picture = Sample(4, 4, false);
  EXPECT_FALSE(DecodePng(EncodePng(picture, {6, 16})));    // 16 bits a channel
  EXPECT_FALSE(DecodePng(EncodePng(picture, {3, 8})));     // a palette
  EXPECT_FALSE(DecodePng(EncodePng(picture, {6, 8, 1})));  // interlaced
  // A picture 9000 pixels wide is refused even though it is otherwise well formed.
  EXPECT_FALSE(DecodePng(EncodePng(Picture{9000, 1, std::vector<uint32_t>(9000)})));
  std::string unknown = EncodePng(picture);
  // The last 12 bytes are the empty IEND chunk (length, type, checksum), so the new chunk lands
  // just before it.
  unknown.insert(unknown.size() - 12, [] {
    std::string c;
    Chunk(c, "ABCD", "x");  // critical (upper-case first letter) and unknown
    return c;
  }());
  EXPECT_FALSE(DecodePng(unknown));
}

TEST(PngImage, DamageAnywhereIsRefused) {
  const std::string good = EncodePng(Sample(8, 6, false));
  ASSERT_TRUE(DecodePng(good));
  for (size_t cut = 0; cut < good.size(); ++cut) ASSERT_FALSE(DecodePng(good.substr(0, cut))) << cut;
  for (size_t at = 0; at < good.size(); ++at) {
    std::string flipped = good;
    // Flips in checksums, lengths, the signature or the ancillary tEXt chunk must all be refused
    // too.
    flipped[at] = static_cast<char>(flipped[at] ^ 0x10);
    ASSERT_FALSE(DecodePng(flipped)) << at;
  }
  // Whole chunks that lie: rows that do not fill the picture, or too many.
  const Picture small = Sample(8, 6, false);
  std::string shorter = EncodePng(Picture{8, 5, {small.pixels.begin(), small.pixels.begin() + 40}});
  std::string header;
  Put32(header, 8);
  Put32(header, 6);
  header += {8, 6, 0, 0, 0};
  std::string fixed("\x89PNG\r\n\x1a\n", 8);
  Chunk(fixed, "IHDR", header);
  // Drops the 8 signature bytes plus the 25-byte IHDR chunk (4 + 4 + 13 + 4), leaving five rows'
  // data under a header that says six.
  fixed += shorter.substr(8 + 25);  // the 8x5 picture's chunks after its header
  EXPECT_FALSE(DecodePng(fixed));
}

}  // namespace
}  // namespace qx::dui
