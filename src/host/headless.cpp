// SPDX-License-Identifier: MIT
// The machine without a terminal.
#include "host/headless.hpp"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <utility>
#include <vector>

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

volatile sig_atomic_t g_stop_signal = 0;

// Async-signal-safe: the first ending signal is kept for end_by_stop_signal.
void on_stop_signal(int sig) {
  if (g_stop_signal == 0) g_stop_signal = sig;
  request_stop();
}

// Async-signal-safe: the table's routines, then the default action again
// (SA_RESETHAND put it back), so the parent sees the signal.
void on_ending_signal(int sig) {
  signals::run_cleanup();
  ::raise(sig);
}

// Handlers set for one run; the ones they replaced are put back after it.
class RunSignals {
 public:
  struct Choice {
    int sig;
    void (*action)(int);  // a handler, or SIG_IGN
    // A signal the parent ignores (nohup's SIGHUP, a shell's SIGINT for a
    // background job) stays ignored.
    bool keep_ignored;
  };
  // The handlers run with mask blocked and SA_RESETHAND: a second signal finds
  // the default action again.
  RunSignals(const std::vector<Choice>& choices, const sigset_t& mask) {
    for (const Choice& c : choices) {
      struct sigaction old {};
      if (::sigaction(c.sig, nullptr, &old) != 0) continue;
      saved_.emplace_back(c.sig, old);
      if (c.keep_ignored && old.sa_handler == SIG_IGN) continue;
      struct sigaction mine {};
      mine.sa_handler = c.action;
      mine.sa_mask = mask;
      mine.sa_flags = SA_RESETHAND;
      ::sigaction(c.sig, &mine, nullptr);
    }
  }
  ~RunSignals() {
    for (const auto& [sig, old] : saved_) ::sigaction(sig, &old, nullptr);
  }
  RunSignals(const RunSignals&) = delete;
  RunSignals& operator=(const RunSignals&) = delete;

 private:
  std::vector<std::pair<int, struct sigaction>> saved_;
};

sigset_t all_signals() {
  sigset_t set;
  sigfillset(&set);
  return set;
}

sigset_t no_signals() {
  sigset_t set;
  sigemptyset(&set);
  return set;
}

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
    // Nothing interrupts the cleanup.
    const RunSignals handlers({{SIGINT, on_ending_signal, true},
                               {SIGTERM, on_ending_signal, true},
                               {SIGHUP, on_ending_signal, true},
                               {SIGQUIT, on_ending_signal, true}},
                              all_signals());
    return run_program(config, program);
  }
  clear_stop();
  g_stop_signal = 0;
  std::vector<RunSignals::Choice> choices = {{SIGPIPE, SIG_IGN, false}, {SIGXFSZ, SIG_IGN, false}};
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGPOLL,
                        SIGPWR, SIGSTKFLT, SIGXCPU})
    choices.push_back({sig, on_stop_signal, true});
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) choices.push_back({sig, on_stop_signal, true});
  const RunSignals handlers(choices, no_signals());
  return run_program(config, program);
}

int stop_signal() { return g_stop_signal; }

void end_by_stop_signal() {
  const int sig = g_stop_signal;
  if (sig == 0) return;
  std::fflush(nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
  ::raise(sig);
}

}  // namespace platform
