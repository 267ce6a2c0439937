// The machine without a terminal.
#include "host/headless.hpp"

#include <chrono>
#include <thread>

#include "machine/machine.hpp"

namespace platform {

namespace {

// The system's monotonic clock; no input ever arrives, so a wait only sleeps
// until its deadline.
class HeadlessHost : public Host {
 public:
  std::uint64_t micros() override {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count());
  }
  void wait(std::uint64_t deadline_us) override {
    const std::uint64_t now = micros();
    if (deadline_us > now) std::this_thread::sleep_for(std::chrono::microseconds(deadline_us - now));
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace

int run_headless(const Config& config, const std::function<int()>& program) {
  HeadlessHost host;
  if (!start_or_report(config, host)) return 2;
  int code = 0;
  try {
    code = program();
  } catch (const ProgramExit& e) {
    code = e.code;
  } catch (...) {
    stop();
    throw;
  }
  stop();
  return code;
}

}  // namespace platform
