// SPDX-License-Identifier: MIT
// The terminal host's signal handlers, each case in a child process of its own:
// the cleanup table runs on ending signals and crashes, the exit timer ends a
// stuck way out with the program's status.
#include "host/terminal_signals.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>

namespace {

namespace signals = platform::signals;

int g_report = -1;  // write end of the pipe the child's cleanup routines report on

template <char Tag>
void report() {
  const char c = Tag;
  [[maybe_unused]] const auto n = ::write(g_report, &c, 1);
}

struct Outcome {
  int status = 0;       // as waitpid gives it
  std::string cleanup;  // what the cleanup routines reported, in order
};

// Runs body in a child with the handlers installed (before_install runs first);
// what it reports comes back.
Outcome in_child(const std::function<void()>& body, const std::function<void()>& before_install = {}) {
  int p[2];
  if (::pipe(p) != 0) ADD_FAILURE() << "pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(p[0]);
    g_report = p[1];
    if (before_install) before_install();
    signals::install();
    body();
    ::_exit(99);  // the body was to end the process
  }
  ::close(p[1]);
  Outcome o;
  char buf[64];
  for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;) o.cleanup.append(buf, static_cast<std::size_t>(n));
  ::close(p[0]);
  ::waitpid(pid, &o.status, 0);
  return o;
}

TEST(TerminalSignals, EndingSignalsRunTheCleanupTableAndEndByTheSameSignal) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,
                  SIGSTKFLT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX}) {
    const Outcome o = in_child([sig] {
      signals::add_cleanup(report<'a'>);
      signals::add_cleanup(report<'b'>);
      signals::add_cleanup(report<'c'>);
      signals::remove_cleanup(report<'b'>);
      ::raise(sig);
    });
    ASSERT_TRUE(WIFSIGNALED(o.status)) << "signal " << sig << ": a parent's wait must see the signal";
    EXPECT_EQ(WTERMSIG(o.status), sig);
    EXPECT_EQ(o.cleanup, "ac") << "signal " << sig << ": each routine once, in table order; a removed one not at all";
  }
}

TEST(TerminalSignals, CrashesRunTheCleanupTableAndKeepTheirSignal) {
  for (int sig : {SIGABRT, SIGSEGV, SIGQUIT}) {
    const Outcome o = in_child([sig] {
      signals::add_cleanup(report<'x'>);
      ::raise(sig);
    });
    ASSERT_TRUE(WIFSIGNALED(o.status)) << sig;
    EXPECT_EQ(WTERMSIG(o.status), sig);
    EXPECT_EQ(o.cleanup, "x");
  }
}

TEST(TerminalSignals, NoOtherSignalInterruptsTheCrashHandler) {
  // A SIGTERM that arrives while the crash is being handled waits: the process
  // still ends by the crash, and the ending handler never runs.
  const Outcome o = in_child([] {
    signals::add_cleanup([] {
      ::kill(::getpid(), SIGTERM);
      report<'x'>();
    });
    ::raise(SIGABRT);
  });
  ASSERT_TRUE(WIFSIGNALED(o.status));
  EXPECT_EQ(WTERMSIG(o.status), SIGABRT);
  EXPECT_EQ(o.cleanup, "x") << "the cleanup ran once, for the crash only";
}

TEST(TerminalSignals, BrokenPipeIsAWriteErrorAndAnIgnoredSignalStaysIgnored) {
  const Outcome o = in_child(
      [] {
        int p[2];
        if (::pipe(p) != 0) ::_exit(10);
        ::close(p[0]);
        errno = 0;
        const char c = 'x';
        if (::write(p[1], &c, 1) != -1 || errno != EPIPE) ::_exit(11);
        ::raise(SIGUSR1);  // ignored before the handlers came: nothing happens
        ::_exit(0);
      },
      [] { std::signal(SIGUSR1, SIG_IGN); });
  ASSERT_TRUE(WIFEXITED(o.status)) << "ended by signal " << (WIFSIGNALED(o.status) ? WTERMSIG(o.status) : 0);
  EXPECT_EQ(WEXITSTATUS(o.status), 0);
}

TEST(TerminalSignals, ExitBoundGrowsWithWhatASlowLineStillHasToSend) {
  struct Case {
    unsigned long baud, bytes;
    unsigned at_least, at_most;
  };
  for (const Case c : {Case{0, 100000, 500, 500},  // unknown speed: the base bound
                       Case{38400, 0, 500, 500},
                       Case{9600, 480, 990, 1010},    // 480 bytes take 500 ms more at 9600 baud
                       Case{9600, 4000, 4600, 4700},
                       Case{115200, 2600, 720, 740},
                       Case{50, 1000000000, 60000, 60000}})  // capped at a minute
  {
    const unsigned got = signals::exit_bound_ms(500, c.baud, c.bytes);
    EXPECT_GE(got, c.at_least) << c.baud << " baud, " << c.bytes << " bytes";
    EXPECT_LE(got, c.at_most) << c.baud << " baud, " << c.bytes << " bytes";
  }
}

TEST(TerminalSignals, CleanupTableHoldsEightRoutines) {
  // The places still free (8 unless this test process registered a routine before).
  const Outcome o = in_child([] {
    int free_places = 0;
    while (signals::add_cleanup(report<'-'>)) ++free_places;
    signals::remove_cleanup(report<'-'>);  // every place it held
    if (free_places < 3 || free_places > 8) ::_exit(30 + free_places);
    const signals::Cleanup routines[] = {report<'0'>, report<'1'>, report<'2'>, report<'3'>,
                                         report<'4'>, report<'5'>, report<'6'>, report<'7'>};
    for (int i = 0; i < free_places; ++i)
      if (!signals::add_cleanup(routines[i])) ::_exit(10 + i);
    if (signals::add_cleanup(report<'8'>)) ::_exit(20);  // the table is full
    signals::remove_cleanup(report<'2'>);
    if (!signals::add_cleanup(report<'9'>)) ::_exit(21);  // a freed place is used again
    ::raise(SIGTERM);
  });
  ASSERT_TRUE(WIFSIGNALED(o.status));
  ASSERT_EQ(WTERMSIG(o.status), SIGTERM);
  std::string expected = std::string("01234567").substr(0, o.cleanup.size());
  if (expected.size() > 2) expected[2] = '9';
  EXPECT_EQ(o.cleanup, expected);
  EXPECT_GE(o.cleanup.size(), 3u);
}

TEST(TerminalSignals, ExitTimerEndsAStuckWayOutWithTheProgramsStatus) {
  const Outcome late = in_child([] {
    signals::arm_exit(7, 50);
    ::pause();  // stands for a write that never returns
  });
  ASSERT_TRUE(WIFEXITED(late.status));
  EXPECT_EQ(WEXITSTATUS(late.status), 7);

  const Outcome in_time = in_child([] {
    signals::arm_exit(7, 50);
    signals::disarm_exit();
    ::usleep(100000);
    ::_exit(0);
  });
  ASSERT_TRUE(WIFEXITED(in_time.status));
  EXPECT_EQ(WEXITSTATUS(in_time.status), 0) << "disarmed in time: the program's own end";
}

}  // namespace
