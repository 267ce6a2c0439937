// The machine without a terminal.
#include "host/headless.hpp"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "common/fatal_cleanup.hpp"
#include "machine/machine.hpp"

namespace platform {

namespace {

std::uint64_t monotonic_nanos() {
  struct timespec ts {};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000ULL + static_cast<std::uint64_t>(ts.tv_nsec);
}

// The system's monotonic clock; no input ever arrives, so a wait only sleeps
// until its deadline (one without a deadline, until a signal comes).
class HeadlessHost : public Host {
 public:
  std::uint64_t micros() override { return (monotonic_nanos() - start_) / 1000; }
  std::uint64_t nanos() override { return monotonic_nanos(); }
  void wait(std::uint64_t deadline_us) override {
    if (deadline_us == no_deadline)
      ::pause();
    else
      sleep_until(start_ + deadline_us * 1000);
  }
  // An absolute sleep: the wake-up time does not drift with the time the
  // caller spent since its last one. A signal ends it early.
  void sleep_until(std::uint64_t deadline_ns) override {
    struct timespec ts {};
    ts.tv_sec = static_cast<time_t>(deadline_ns / 1'000'000'000ULL);
    ts.tv_nsec = static_cast<long>(deadline_ns % 1'000'000'000ULL);
    ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
  }

 private:
  std::uint64_t start_ = monotonic_nanos();
};

void on_stop_signal(int) { request_stop(); }

// Async-signal-safe: the table's routines, then the default action again
// (SA_RESETHAND put it back), so the parent sees the signal.
void on_ending_signal(int sig) {
  signals::run_cleanup();
  ::raise(sig);
}

// The handlers of a Cleanup run, and the ones they replaced.
class CleanupSignals {
 public:
  CleanupSignals() {
    struct sigaction end {};
    end.sa_handler = on_ending_signal;
    sigfillset(&end.sa_mask);  // nothing interrupts the cleanup
    end.sa_flags = SA_RESETHAND;
    for (std::size_t i = 0; i < SIGNALS.size(); ++i) {
      ::sigaction(SIGNALS[i], nullptr, &saved_[i]);
      if (saved_[i].sa_handler == SIG_IGN) continue;  // nohup's SIGHUP, a shell's SIGINT for a background job
      ::sigaction(SIGNALS[i], &end, nullptr);
    }
  }
  ~CleanupSignals() {
    for (std::size_t i = 0; i < SIGNALS.size(); ++i) ::sigaction(SIGNALS[i], &saved_[i], nullptr);
  }
  CleanupSignals(const CleanupSignals&) = delete;
  CleanupSignals& operator=(const CleanupSignals&) = delete;

 private:
  static constexpr std::array<int, 4> SIGNALS{SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  std::array<struct sigaction, 4> saved_{};
};

// The handlers of a StopRequest run, and the ones they replaced.
class StopSignals {
 public:
  StopSignals() {
    struct sigaction stop {};
    stop.sa_handler = on_stop_signal;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESETHAND;  // a second signal ends the process as usual
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (std::size_t i = 0; i < SIGNALS.size(); ++i) {
      struct sigaction old {};
      ::sigaction(SIGNALS[i], nullptr, &old);
      saved_[i] = old;
      // A hang-up ignored by nohup stays ignored.
      if (SIGNALS[i] == SIGHUP && old.sa_handler == SIG_IGN) continue;
      ::sigaction(SIGNALS[i], SIGNALS[i] == SIGPIPE || SIGNALS[i] == SIGXFSZ ? &ignore : &stop, nullptr);
    }
  }
  ~StopSignals() {
    for (std::size_t i = 0; i < SIGNALS.size(); ++i) ::sigaction(SIGNALS[i], &saved_[i], nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  static constexpr std::array<int, 5> SIGNALS{SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};
  std::array<struct sigaction, 5> saved_{};
};

int run_program(const Config& config, const std::function<int()>& program) {
  HeadlessHost host;
  // A headless run says itself whether a device it needs was replaced.
  if (!start_or_report(config, host, false)) return 2;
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

}  // namespace

int run_headless(const Config& config, const std::function<int()>& program, HeadlessSignals signals) {
  if (signals == HeadlessSignals::Default) return run_program(config, program);
  if (signals == HeadlessSignals::Cleanup) {
    const CleanupSignals handlers;
    return run_program(config, program);
  }
  clear_stop();
  const StopSignals handlers;
  return run_program(config, program);
}

}  // namespace platform
