// SPDX-License-Identifier: MIT
// The samples kept from before a trigger: the last n, oldest first.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "capture/capture_dump.hpp"

namespace recorder {

struct Stamped {
  std::uint64_t ns = 0;  // host time of the sample
  capture::PortSample sample;
};

class PreTriggerRing {
 public:
  explicit PreTriggerRing(std::size_t n) : slots_(n) {}
  void push(const Stamped& s) {
    if (slots_.empty()) return;
    slots_[next_] = s;
    next_ = (next_ + 1) % slots_.size();
    used_ = std::min(used_ + 1, slots_.size());
  }
  std::size_t size() const { return used_; }
  // i = 0 is the oldest.
  const Stamped& at(std::size_t i) const { return slots_[(next_ + slots_.size() - used_ + i) % slots_.size()]; }

 private:
  std::vector<Stamped> slots_;
  std::size_t next_ = 0, used_ = 0;
};

}  // namespace recorder
