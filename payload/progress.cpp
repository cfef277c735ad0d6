/*
 * Turns byte counts into whole percents and filters out repeats. ProgressPercent does the
 * arithmetic, ProgressThrottle drops a percent equal to the last one, and SummedProgress adds the
 * per-slot counts under a mutex before asking the throttle.
 */
#include "payload/progress.h"

namespace qx::payload {

uint32_t ProgressPercent(uint64_t completed, uint64_t total) {
  if (total == 0) return 100;
  const float percent = static_cast<float>(completed) / static_cast<float>(total) * 100.0f;
  // The reader never reports more than the total, but a float cast of an
  // out-of-range value is undefined: clamp.
  if (!(percent >= 0.0f)) return 0;
  // Float rounding can reach 100 before the last byte: with total 2^30 and completed total - 1,
  // the quotient rounds to 1.0, so this shows 99 and 100 is kept for done.
  if (percent >= 100.0f) return completed >= total ? 100 : 99;
  return static_cast<uint32_t>(percent);
}

std::optional<uint32_t> ProgressThrottle::Next(uint64_t completed, uint64_t total) {
  const uint32_t percent = ProgressPercent(completed, total);
  if (percent == last_) return std::nullopt;
  last_ = percent == 100 ? 0 : percent;
  return percent;
}

void SummedProgress::Update(size_t slot, uint64_t done, const Report& report) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (slot >= done_.size()) return;
  done_[slot] = done;
  uint64_t sum = 0;
  for (uint64_t value : done_) sum += value;
  // A sum at or above the total reports nothing here, which leaves 100 to Finish.
  if (sum >= total_) return;
  if (auto percent = throttle_.Next(sum, total_)) report(*percent);
}

void SummedProgress::Finish(const Report& report) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (auto percent = throttle_.Next(total_, total_)) report(*percent);
}

}  // namespace qx::payload
