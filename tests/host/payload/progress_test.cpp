/*
 * Host tests for the installer's progress figures. ProgressThrottle turns bytes done out of a
 * total into whole percents, returning one only when it has risen. ProgressPercent gives the plain
 * figure. SummedProgress adds the bytes of several decoding threads into one percent and reaches
 * 100 only through Finish.
 */
#include "payload/progress.h"

#include <gtest/gtest.h>

using qx::payload::ProgressPercent;
using qx::payload::ProgressThrottle;
using qx::payload::SummedProgress;

// Percent is done times 100 over total, rounded down, and 0 is never reported. 10 of 1000 gives 1,
// 19 adds nothing new, and 100 repeats.
TEST(PayloadProgress, ThousandByteTable) {
  ProgressThrottle t;
  EXPECT_FALSE(t.Next(0, 1000));
  EXPECT_FALSE(t.Next(5, 1000));
  EXPECT_FALSE(t.Next(9, 1000));
  EXPECT_EQ(t.Next(10, 1000), 1u);
  EXPECT_FALSE(t.Next(19, 1000));
  EXPECT_EQ(t.Next(999, 1000), 99u);
  EXPECT_EQ(t.Next(1000, 1000), 100u);
  EXPECT_EQ(t.Next(1000, 1000), 100u) << "100 is reported again";
}

TEST(PayloadProgress, HundredOnlyWhenEverythingIsDone) {
  // Single precision cannot tell these apart; the last byte must still be
  // written before the page moves on.
  const uint64_t total = 300000001;
  EXPECT_EQ(ProgressPercent(total - 1, total), 99u);
  EXPECT_EQ(ProgressPercent(total, total), 100u);
  EXPECT_EQ(ProgressPercent(0, 0), 100u) << "an archive without data is done";
}

TEST(PayloadProgress, ReportsEachWholePercentOnceAndNeverGoesBack) {
  ProgressThrottle t;
  const uint64_t total = 123456789;
  int calls = 0;
  uint32_t last = 0;
  for (uint64_t done = 0; done <= total; done += 65536) {
    if (auto p = t.Next(done, total)) {
      ++calls;
      EXPECT_GE(*p, last);
      last = *p;
    }
  }
  EXPECT_EQ(t.Next(total, total), 100u);
  EXPECT_LE(calls, 100);
}

TEST(PayloadProgress, ThreadsSummedNeverBackNever100BeforeTheFinish) {
  // Three slots share 3000 bytes. Even with each slot at 1000 the figure stays at 96, and a slot
  // number out of range is dropped.
  SummedProgress summed(3, 3000);
  std::vector<uint32_t> seen;
  const auto note = [&seen](uint32_t percent) { seen.push_back(percent); };
  for (uint64_t done = 0; done <= 1000; done += 100)
    for (size_t slot = 0; slot < 3; ++slot) summed.Update(slot, done, note);
  // Every thread at its end: the files may still be being written.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 96u);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  summed.Update(7, 5000, note);  // no such thread: ignored
  summed.Finish(note);
  EXPECT_EQ(seen.back(), 100u);
}
