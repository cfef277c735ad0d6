#include "payload/decoder_threads.h"

#include <gtest/gtest.h>

#include "payload/folder_plan.h"

using qx::payload::ChooseDecoderThreads;
using qx::payload::ChooseFolderThreads;
using qx::payload::CodecMemoryLimit;
using qx::payload::kDecoderMemoryBudget;
using qx::payload::Lzma2DictionaryFromMethods;
using qx::payload::MemoryPerDecoderThread;
using qx::payload::MemoryPerFolderThread;
using qx::payload::PayloadShape;

constexpr uint64_t MiB = uint64_t{1} << 20;

TEST(DecoderThreads, DictionaryFromTheLibrarysMethodText) {
  // As the library spells them: a power of two by its exponent, the others
  // with a unit; BCJ2's side streams are LZMA, never the one to read.
  EXPECT_EQ(Lzma2DictionaryFromMethods("LZMA2:25 LZMA:20 BCJ2 7zAES"), 32 * MiB);
  EXPECT_EQ(Lzma2DictionaryFromMethods("BCJ LZMA2:48m 7zAES"), 48 * MiB);
  EXPECT_EQ(Lzma2DictionaryFromMethods("LZMA2:1536k"), 1536 * 1024ull);
  EXPECT_EQ(Lzma2DictionaryFromMethods("LZMA2:32"), 1ull << 32);
  EXPECT_FALSE(Lzma2DictionaryFromMethods("LZMA:24 7zAES"));
  EXPECT_FALSE(Lzma2DictionaryFromMethods("xLZMA2:25"));
  EXPECT_FALSE(Lzma2DictionaryFromMethods("LZMA2:"));
  EXPECT_FALSE(Lzma2DictionaryFromMethods("LZMA2: 25"));
  EXPECT_FALSE(Lzma2DictionaryFromMethods("LZMA2:25x BCJ2"));
  EXPECT_FALSE(Lzma2DictionaryFromMethods("LZMA2:99"));
  EXPECT_FALSE(Lzma2DictionaryFromMethods("LZMA2:99999999999999999999m"));
  EXPECT_FALSE(Lzma2DictionaryFromMethods(""));
}

TEST(DecoderThreads, ProgramsDecodeOnEveryProcessorStoredDataLeavesTheWritersOne) {
  // Real programs: 550 MB packed to 89 MB with 32 MiB blocks.
  const PayloadShape code{32 * MiB, 89 * MiB, 550 * MiB};
  EXPECT_EQ(ChooseDecoderThreads(1, code), 1u);
  EXPECT_EQ(ChooseDecoderThreads(2, code), 2u);
  EXPECT_EQ(ChooseDecoderThreads(4, code), 4u);
  // Mostly incompressible data: decoding is cheap, writing is the work.
  const PayloadShape stored{32 * MiB, 156 * MiB, 250 * MiB};
  EXPECT_EQ(ChooseDecoderThreads(1, stored), 1u);
  EXPECT_EQ(ChooseDecoderThreads(2, stored), 1u);
  EXPECT_EQ(ChooseDecoderThreads(3, stored), 2u);
  EXPECT_EQ(ChooseDecoderThreads(2, stored, false), 2u) << "a test writes nothing";
  // A shape the engine could not read: treated as stored, never zero threads.
  EXPECT_EQ(ChooseDecoderThreads(0, PayloadShape{}), 1u);
  EXPECT_EQ(ChooseDecoderThreads(2, PayloadShape{}), 1u);
}

TEST(DecoderThreads, NeverMoreThanTheBudgetHoldsAtAnyProcessorCount) {
  for (uint64_t dictionary : {1 * MiB, 16 * MiB, 32 * MiB, 64 * MiB, 256 * MiB, 1024 * MiB}) {
    for (uint64_t packed : {uint64_t{0}, 10 * MiB, 300 * MiB, 600 * MiB}) {
      const PayloadShape shape{dictionary, packed, 500 * MiB};
      for (uint32_t processors : {1u, 2u, 8u, 16u, 64u}) {
        const uint32_t threads = ChooseDecoderThreads(processors, shape);
        ASSERT_GE(threads, 1u);
        ASSERT_LE(threads, processors == 0 ? 1u : processors);
        if (threads > 1) {
          ASSERT_LE(threads * MemoryPerDecoderThread(shape), kDecoderMemoryBudget);
        }
        for (uint32_t folders : {0u, 1u, 3u, 5u, 40u}) {
          const uint32_t side = ChooseFolderThreads(processors, folders, shape);
          ASSERT_GE(side, 1u);
          ASSERT_LE(side, std::max(folders, 1u));
          if (side > 1) {
            ASSERT_LE(side * MemoryPerFolderThread(shape), kDecoderMemoryBudget);
          }
        }
      }
    }
  }
  // 32 MiB blocks of programs: five fit, not sixteen.
  EXPECT_EQ(ChooseDecoderThreads(16, PayloadShape{32 * MiB, 89 * MiB, 550 * MiB}), 5u);
  EXPECT_EQ(ChooseDecoderThreads(16, PayloadShape{256 * MiB, 89 * MiB, 550 * MiB}), 1u);
}

TEST(DecoderThreads, TheCodecLibraryKeepsEveryChosenThread) {
  // The library's own plan per thread (4 dictionaries of output, as much
  // input and a sixteenth, its buffers), rounded up to whole MiB.
  for (uint64_t dictionary : {64 * MiB / 1024, 1 * MiB, 3 * MiB, 32 * MiB, 96 * MiB, 512 * MiB}) {
    uint64_t block = std::min(std::max(dictionary * 4, MiB), 256 * MiB);
    block = std::max(block, dictionary);
    block = (block + MiB - 1) / MiB * MiB;
    const uint64_t plan = block + block + block / 16 + (1 << 18) + (1 << 16);
    for (uint32_t threads : {1u, 2u, 5u, 8u, 64u}) {
      const PayloadShape shape{dictionary, 0, 0};
      EXPECT_GE(CodecMemoryLimit(threads, shape) / plan, threads) << dictionary << " " << threads;
    }
  }
}

TEST(DecoderThreads, FoldersSideBySideAsManyAsThereAreFoldersProcessorsAndMemory) {
  // Programs in five folders of a 32 MiB dictionary: a thread each takes
  // its dictionary and buffers, not a block of output.
  const PayloadShape code{32 * MiB, 86 * MiB, 575 * MiB};
  EXPECT_EQ(ChooseFolderThreads(1, 5, code), 1u);
  EXPECT_EQ(ChooseFolderThreads(2, 5, code), 2u);
  EXPECT_EQ(ChooseFolderThreads(3, 2, code), 2u);
  EXPECT_EQ(ChooseFolderThreads(8, 5, code), 4u);
  EXPECT_EQ(ChooseFolderThreads(64, 40, code), 4u);
  // The packer's 48 MiB: three.
  EXPECT_EQ(ChooseFolderThreads(8, 5, PayloadShape{48 * MiB, 86 * MiB, 575 * MiB}), 3u);
  // One folder of a 128 MiB dictionary beside a small one: one thread.
  EXPECT_EQ(ChooseFolderThreads(8, 2, PayloadShape{128 * MiB, 84 * MiB, 575 * MiB}), 1u);
  // Stored data leaves the writers a processor, as blocks do.
  EXPECT_EQ(ChooseFolderThreads(2, 4, PayloadShape{32 * MiB, 156 * MiB, 250 * MiB}), 1u);
}

TEST(FolderPlan, FoldersLargestFirstItemsInOrderAndOneNameInOneGroupOnly) {
  using qx::payload::kNoFolder;
  using qx::payload::PlanExtraction;
  using qx::payload::PlannedItem;
  std::vector<PlannedItem> items = {{0, 10, L"A"}, {1, 50, L"B"}, {0, 30, L"C"},           {kNoFolder, 0, L"DIR"},
                                    {1, 5, L"D"},  {2, 1, L"E"},  {kNoFolder, 0, L"EMPTY"}};
  auto plan = PlanExtraction(items);
  EXPECT_TRUE(plan.sideBySide);
  EXPECT_EQ(plan.loose, (std::vector<uint32_t>{3, 6}));
  ASSERT_EQ(plan.folders.size(), 3u);
  EXPECT_EQ(plan.folders[0].bytes, 55u);
  EXPECT_EQ(plan.folders[0].items, (std::vector<uint32_t>{1, 4}));
  EXPECT_EQ(plan.folders[1].items, (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(plan.folders[2].items, (std::vector<uint32_t>{5}));
  // A name twice in one folder is written in item order there.
  items.push_back({2, 1, L"E"});
  EXPECT_TRUE(PlanExtraction(items).sideBySide);
  // In two folders, or a folder and the loose items: only in item order.
  items.push_back({0, 1, L"E"});
  EXPECT_FALSE(PlanExtraction(items).sideBySide);
  items.pop_back();
  items.push_back({kNoFolder, 0, L"B"});
  EXPECT_FALSE(PlanExtraction(items).sideBySide);
  // One folder has nobody to go beside.
  EXPECT_FALSE(PlanExtraction({{0, 10, L"A"}, {kNoFolder, 0, L"B"}}).sideBySide);
}
