#include "payload/decoder_threads.h"

#include <algorithm>
#include <cctype>

namespace qx::payload {

namespace {

constexpr uint64_t kThreadOverhead = 1ull << 20;  // the library's input buffer and thread state

}  // namespace

std::optional<uint64_t> Lzma2DictionaryFromMethods(const std::string& methods) {
  static const std::string kName = "LZMA2:";
  size_t at = methods.find(kName);
  // Only a whole word: the name must start the text or follow a blank.
  while (at != std::string::npos && at != 0 && methods[at - 1] != ' ') at = methods.find(kName, at + 1);
  if (at == std::string::npos) return std::nullopt;
  size_t i = at + kName.size();
  uint64_t value = 0;
  size_t digits = 0;
  for (; i < methods.size() && std::isdigit(static_cast<unsigned char>(methods[i])) && digits < 10; ++i, ++digits)
    value = value * 10 + static_cast<uint64_t>(methods[i] - '0');
  if (digits == 0 || (i < methods.size() && std::isdigit(static_cast<unsigned char>(methods[i])))) return std::nullopt;
  const char unit = i < methods.size() ? methods[i] : ' ';
  const bool hasUnit = unit == 'k' || unit == 'm' || unit == 'b';
  const size_t end = hasUnit ? i + 1 : i;
  if (end < methods.size() && methods[end] != ' ') return std::nullopt;
  uint64_t bytes = 0;
  switch (unit) {
    case 'k':
      bytes = value << 10;
      break;
    case 'm':
      bytes = value << 20;
      break;
    case 'b':
      bytes = value;
      break;
    default:  // a power of two, given by its exponent
      if (value > 40) return std::nullopt;
      bytes = 1ull << value;
  }
  if (bytes == 0 || bytes > (1ull << 40)) return std::nullopt;
  return bytes;
}

uint64_t MemoryPerDecoderThread(const PayloadShape& shape) {
  // The packed share is the payload's average; data that does not pack is
  // stored as it is and, files grouped by type, fills blocks of its own,
  // whose input is as large as their output. Twice the share, at most the
  // whole block, covers that (measured: 58 MB a thread at 32 MiB blocks on
  // a payload half stored, 40 MB on programs packed to a sixth).
  uint64_t input = shape.dictionaryBytes;
  if (shape.unpackedBytes > 0 && shape.packedBytes * 2 < shape.unpackedBytes)
    input = shape.dictionaryBytes / 1024 * (shape.packedBytes * 2 * 1024 / shape.unpackedBytes) + 1024;
  return shape.dictionaryBytes + input + kThreadOverhead;
}

uint32_t ChooseDecoderThreads(uint32_t processors, const PayloadShape& shape, bool filesWritten) {
  processors = std::max<uint32_t>(processors, 1);
  const bool mostlyStored = shape.unpackedBytes == 0 || shape.packedBytes * 2 >= shape.unpackedBytes;
  uint32_t threads = filesWritten && mostlyStored && processors > 1 ? processors - 1 : processors;
  const uint64_t perThread = MemoryPerDecoderThread(shape);
  const uint64_t fits = perThread > 0 ? kDecoderMemoryBudget / perThread : threads;
  threads = static_cast<uint32_t>(std::min<uint64_t>(threads, fits));
  return std::max<uint32_t>(threads, 1);
}

uint64_t CodecMemoryLimit(uint32_t threads, const PayloadShape& shape) {
  // Its plan per thread: output of four dictionaries (1 MiB to 256 MiB),
  // input of that and a sixteenth, and 320 KiB; one MiB to spare.
  uint64_t block = std::clamp<uint64_t>(shape.dictionaryBytes * 4, 1ull << 20, 1ull << 28);
  block = std::max(block, shape.dictionaryBytes);
  block = (block + (1ull << 20) - 1) & ~((1ull << 20) - 1);
  const uint64_t planned = block + block + block / 16 + (320ull << 10);
  return planned * std::max<uint32_t>(threads, 1) + (1ull << 20);
}

}  // namespace qx::payload
