// The terminal session on a pseudo-terminal of its own, in a child process:
// once it has ended, by end() or by its destructor, every signal disposition
// is as it was before it opened, and no exit timer is left running.
#include "host/terminal_session.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int SKIPPED = 77;

extern "C" void mark(int) {}
extern "C" void mark_info(int, siginfo_t*, void*) {}

struct Disposition {
  int got = -1;  // sigaction's result (the C library's own signals refuse)
  struct sigaction sa {};
};
using Dispositions = std::array<Disposition, 65>;

Dispositions dispositions() {
  Dispositions d{};
  for (int sig = 1; sig < 65; ++sig) d[sig].got = sigaction(sig, nullptr, &d[sig].sa);
  return d;
}

// Signals whose disposition differs, as "SIGn" words.
std::string differences(const Dispositions& before, const Dispositions& after) {
  std::string out;
  for (int sig = 1; sig < 65; ++sig) {
    const auto& a = before[sig];
    const auto& b = after[sig];
    bool same = a.got == b.got;
    if (same && a.got == 0) {
      // The C library adds its restorer flag to every disposition it sets.
      constexpr int RESTORER = 0x04000000;
      same = (a.sa.sa_flags & ~RESTORER) == (b.sa.sa_flags & ~RESTORER) &&
             ((a.sa.sa_flags & SA_SIGINFO) ? a.sa.sa_sigaction == b.sa.sa_sigaction
                                           : a.sa.sa_handler == b.sa.sa_handler);
      for (int m = 1; same && m < 65; ++m) same = sigismember(&a.sa.sa_mask, m) == sigismember(&b.sa.sa_mask, m);
    }
    if (!same) out += " SIG" + std::to_string(sig);
  }
  return out;
}

// The dispositions a shell or a caller may have left: handlers of its own,
// one with SA_SIGINFO and a mask, one ignored, the rest default.
void set_callers_dispositions() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = mark;
  for (const int sig : {SIGALRM, SIGINT, SIGWINCH, SIGCONT, SIGSEGV}) sigaction(sig, &sa, nullptr);
  sa.sa_flags = SA_SIGINFO | SA_RESTART;
  sa.sa_sigaction = mark_info;
  sigaddset(&sa.sa_mask, SIGUSR1);
  sigaction(SIGTERM, &sa, nullptr);
  std::signal(SIGUSR2, SIG_IGN);
}

enum class Way { End, Destructor };

// In the child: the session opened and ended on the terminal of fds 0 and 1;
// the differences go to `report`.
[[noreturn]] void session_in_child(Way way, int report) {
  set_callers_dispositions();
  const Dispositions before = dispositions();
  {
    platform::TerminalSession session;
    if (!session.open(false)) ::_exit(SKIPPED);
    if (way == Way::End) session.end(0);
  }
  std::string diff = differences(before, dispositions());
  itimerval t{};
  getitimer(ITIMER_REAL, &t);
  if (t.it_value.tv_sec != 0 || t.it_value.tv_usec != 0) diff += " timer-running";
  [[maybe_unused]] const auto n = ::write(report, diff.data(), diff.size());
  ::_exit(diff.empty() ? 0 : 1);
}

TEST(TerminalSession, EndPutsBackEverySignalDisposition) {
  for (const Way way : {Way::End, Way::Destructor}) {
    const char* what = way == Way::End ? "end()" : "the destructor";
    int master = -1, slave = -1;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &ws), 0);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(master);
      ::close(report[0]);
      ::setsid();
      ::ioctl(slave, TIOCSCTTY, 0);
      ::dup2(slave, STDIN_FILENO);
      ::dup2(slave, STDOUT_FILENO);
      ::close(slave);
      ::setenv("TERM", "xterm-256color", 1);
      ::setenv("LC_ALL", "C.UTF-8", 1);
      ::unsetenv("LINES");
      ::unsetenv("COLUMNS");
      session_in_child(way, report[1]);
    }
    ::close(slave);
    ::close(report[1]);
    // Whatever the session draws is read, so it never waits for the terminal.
    int status = 0;
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) {
        char buf[4096];
        if (::read(master, buf, sizeof buf) <= 0) {
          // the child has closed the terminal
        }
      }
      if (::waitpid(pid, &status, WNOHANG) == pid) break;
    }
    std::string diff;
    char buf[256];
    for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;) diff.append(buf, static_cast<std::size_t>(n));
    ::close(report[0]);
    ::close(master);
    ASSERT_TRUE(WIFEXITED(status)) << what;
    if (WEXITSTATUS(status) == SKIPPED) GTEST_SKIP() << "no terminal description for xterm-256color";
    EXPECT_EQ(WEXITSTATUS(status), 0) << what << ": changed:" << diff;
  }
}

}  // namespace
