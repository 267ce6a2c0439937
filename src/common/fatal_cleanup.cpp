// SPDX-License-Identifier: MIT
// The cleanup table: fixed slots of lock-free atomics, so that a signal handler
// can walk it while another thread adds or removes a routine.
#include "common/fatal_cleanup.hpp"

#include <array>
#include <atomic>

namespace platform::signals {

namespace {

static_assert(std::atomic<Cleanup>::is_always_lock_free);

std::array<std::atomic<Cleanup>, 8> g_cleanup{};

}  // namespace

void run_cleanup() {
  for (auto& slot : g_cleanup)
    if (const Cleanup routine = slot.load()) routine();
}

bool add_cleanup(Cleanup routine) {
  for (auto& slot : g_cleanup) {
    Cleanup empty = nullptr;
    if (slot.compare_exchange_strong(empty, routine)) return true;
  }
  return false;
}

void remove_cleanup(Cleanup routine) {
  for (auto& slot : g_cleanup) {
    Cleanup mine = routine;
    slot.compare_exchange_strong(mine, nullptr);
  }
}

}  // namespace platform::signals
