#include "payload/decoder_threads.h"

#include <algorithm>
#include <cctype>

namespace qx::payload {

namespace {

constexpr uint64_t kThreadOverhead = 1ull << 20;  // the library's input buffer and thread state
// Input buffers, BCJ2's four streams and their coders' threads, the header
// copy of the thread's own archive object. Measured under Wine on real
// programs at a 32 MiB dictionary: 45 MB a thread (peak working set 64 MB
// on one thread, 108 MB on two, 198 MB on four).
constexpr uint64_t kFolderThreadOverhead = 14ull << 20;

// Threads that pay off before memory is counted.
uint32_t UsefulThreads(uint32_t processors, const PayloadShape& shape, bool filesWritten) {
  processors = std::max<uint32_t>(processors, 1);
  const bool mostlyStored = shape.unpackedBytes == 0 || shape.packedBytes * 2 >= shape.unpackedBytes;
  return filesWritten && mostlyStored && processors > 1 ? processors - 1 : processors;
}

uint32_t WithinBudget(uint32_t threads, uint64_t perThread) {
  const uint64_t fits = perThread > 0 ? kDecoderMemoryBudget / perThread : threads;
  return std::max<uint32_t>(static_cast<uint32_t>(std::min<uint64_t>(threads, fits)), 1);
}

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
  return WithinBudget(UsefulThreads(processors, shape, filesWritten), MemoryPerDecoderThread(shape));
}

uint64_t MemoryPerFolderThread(const PayloadShape& shape) { return shape.dictionaryBytes + kFolderThreadOverhead; }

uint32_t ChooseFolderThreads(uint32_t processors, uint32_t folders, const PayloadShape& shape, bool filesWritten) {
  const uint32_t threads = std::min(UsefulThreads(processors, shape, filesWritten), std::max<uint32_t>(folders, 1));
  return WithinBudget(threads, MemoryPerFolderThread(shape));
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
