// The thread rule on arbitrary method texts and shapes: no crash, no
// undefined behaviour, at least one thread, never more than the processors,
// and more than one only within the memory budget.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "payload/decoder_threads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qx::payload;
  if (size < 20) return 0;
  uint32_t processors = 0;
  uint64_t packed = 0, unpacked = 0;
  std::memcpy(&processors, data, 4);
  std::memcpy(&packed, data + 4, 8);
  std::memcpy(&unpacked, data + 12, 8);
  // Sizes an archive can have: up to a pebibyte.
  packed >>= 14;
  unpacked >>= 14;
  processors %= 129;
  const std::string methods(reinterpret_cast<const char*>(data + 20), size - 20);
  PayloadShape shape{Lzma2DictionaryFromMethods(methods).value_or(0), packed, unpacked};
  if (shape.dictionaryBytes > (uint64_t{1} << 40)) abort();
  for (bool filesWritten : {true, false}) {
    const uint32_t threads = ChooseDecoderThreads(processors, shape, filesWritten);
    if (threads < 1 || threads > (processors < 1 ? 1 : processors)) abort();
    if (threads > 1 && threads * MemoryPerDecoderThread(shape) > kDecoderMemoryBudget) abort();
    if (CodecMemoryLimit(threads, shape) < threads) abort();
  }
  return 0;
}
