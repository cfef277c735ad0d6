// The extraction's progress rule: whole percent of the bytes unpacked,
// reported once per change. Pure logic.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace qx::payload {

// completed / total * 100 in single precision, truncated. A zero total
// counts as done, so an archive without data still reaches 100.
uint32_t ProgressPercent(uint64_t completed, uint64_t total);

// Remembers the last reported percent; 100 is stored as 0, so every further
// call at 100 % reports 100 again.
class ProgressThrottle {
 public:
  // The percent to report for this call, or nothing.
  std::optional<uint32_t> Next(uint64_t completed, uint64_t total);

 private:
  uint32_t last_ = 0;
};

// The progress of several threads' work summed into one percent. Reports
// come in order, each under the lock, so that the percents never go back;
// 100 only from Finish, once the caller knows every file is written.
class SummedProgress {
 public:
  using Report = std::function<void(uint32_t percent)>;
  SummedProgress(size_t slots, uint64_t total) : done_(slots, 0), total_(total) {}
  // Slot `slot` has done `done` bytes of the total.
  void Update(size_t slot, uint64_t done, const Report& report);
  void Finish(const Report& report);

 private:
  std::mutex mutex_;
  std::vector<uint64_t> done_;
  uint64_t total_;
  ProgressThrottle throttle_;
};

}  // namespace qx::payload
