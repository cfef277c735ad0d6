// How many threads decode the payload: as many as pay off, within the
// memory a 32-bit installer can give them. Pure logic.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qx::payload {

struct PayloadShape {
  uint64_t dictionaryBytes = 0;  // the largest LZMA2 dictionary of the archive
  uint64_t packedBytes = 0;      // the archive's size
  uint64_t unpackedBytes = 0;    // the sum of its files' sizes
};

// Memory the decoder threads may take together, beside the ~80 MB the rest
// of an install holds at its peak (pages, skin, the writers' queue, Wine's
// or Windows' own share), so that a whole install stays under 300 MB.
constexpr uint64_t kDecoderMemoryBudget = 224ull << 20;

// The LZMA2 dictionary named in an archive's method text ("LZMA2:25 BCJ2
// 7zAES", "LZMA2:48m", "LZMA2:1536k"), or nothing when it names none.
std::optional<uint64_t> Lzma2DictionaryFromMethods(const std::string& methods);

// The memory one decoder thread holds at most: a block's output (the packer
// makes blocks no larger than the dictionary) and its input.
uint64_t MemoryPerDecoderThread(const PayloadShape& shape);

// Threads for an extraction on `processors` processors. Mostly stored data
// (packed to half its size or more) costs little to decode and the file
// writers need a processor of their own; well-packed data is mostly
// decoding, so every processor decodes; so too when no file is written (a
// test of the archive). Never more than the budget holds.
uint32_t ChooseDecoderThreads(uint32_t processors, const PayloadShape& shape, bool filesWritten = true);

// A folder decoded start to end on a thread of its own streams to its
// files: it holds its dictionary (at most the folder's size, as the packer
// writes it), the library's buffers and its own copy of the archive's
// headers, never a block of output.
uint64_t MemoryPerFolderThread(const PayloadShape& shape);

// Threads decoding whole folders side by side, one folder each at a time:
// as the rule above, never more than there are folders or than the budget
// holds.
uint32_t ChooseFolderThreads(uint32_t processors, uint32_t folders, const PayloadShape& shape,
                             bool filesWritten = true);

// The memory limit to hand the codec library so that it keeps `threads`:
// it plans each thread at four dictionaries of output and as much input,
// far more than blocks of one dictionary take.
uint64_t CodecMemoryLimit(uint32_t threads, const PayloadShape& shape);

}  // namespace qx::payload
