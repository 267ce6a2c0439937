// The terminal host's signal handlers, each case in a child process of its own:
// the cleanup table runs on ending signals and crashes, the exit timer ends a
// stuck way out with the program's status.
#include "host/terminal_signals.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Runs body in a child with the handlers installed; what it reports comes back.
Outcome in_child(const std::function<void()>& body) {
  int p[2];
  if (::pipe(p) != 0) ADD_FAILURE() << "pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(p[0]);
    g_report = p[1];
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

TEST(TerminalSignals, EndingSignalsRunTheCleanupTableAndExitWith128PlusTheSignal) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    const Outcome o = in_child([sig] {
      signals::add_cleanup(report<'a'>);
      signals::add_cleanup(report<'b'>);
      signals::add_cleanup(report<'c'>);
      signals::remove_cleanup(report<'b'>);
      ::raise(sig);
    });
    ASSERT_TRUE(WIFEXITED(o.status)) << sig;
    EXPECT_EQ(WEXITSTATUS(o.status), 128 + sig);
    EXPECT_EQ(o.cleanup, "ac") << "each routine once, in table order; a removed one not at all";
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
  ASSERT_TRUE(WIFEXITED(o.status));
  ASSERT_EQ(WEXITSTATUS(o.status), 128 + SIGTERM);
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
