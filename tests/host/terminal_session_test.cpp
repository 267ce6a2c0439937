// SPDX-License-Identifier: MIT
// The terminal session on a pseudo-terminal of its own, in a child process:
// once it has ended, by end() or by its destructor, every signal disposition
// is as it was before it opened, and no exit timer is left running; and one
// picture never exceeds what the relay's pipe holds.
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
#include <chrono>
#include <functional>
#include <string>

#include "machine/video.hpp"
#include "support/rig.hpp"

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

// What a child on a pty reports, and how it ended.
struct Outcome {
  int status = 0;
  bool ended = false;  // false: it never ended and was killed
  std::string report;
};

// Runs body in a child whose standard input and output are a new 80×25
// pseudo-terminal (its controlling terminal), output stopped from the start
// if asked; body writes its report to the descriptor it is given and returns
// the exit status. Everything the child draws is read, so it never waits for
// the terminal but while its output is stopped; a child still running after
// `limit` is killed.
Outcome on_pty(const std::function<int(int report)>& body, bool stopped = false,
               std::chrono::seconds limit = std::chrono::seconds(30)) {
  Outcome o;
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
    ADD_FAILURE() << "openpty";
    return o;
  }
  if (stopped) ::tcflow(slave, TCOOFF);
  int report[2];
  if (::pipe(report) != 0) {
    ADD_FAILURE() << "pipe";
    return o;
  }
  const pid_t pid = ::fork();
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
    ::_exit(body(report[1]));
  }
  ::close(slave);
  ::close(report[1]);
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 20) > 0) {
      char buf[4096];
      if (::read(master, buf, sizeof buf) <= 0) {
        // the child has closed the terminal
      }
    }
    if (::waitpid(pid, &o.status, WNOHANG) == pid) {
      o.ended = true;
      break;
    }
  }
  if (!o.ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &o.status, 0);
  }
  char buf[256];
  for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;) o.report.append(buf, static_cast<std::size_t>(n));
  ::close(report[0]);
  ::close(master);
  return o;
}

void say(int report, const std::string& text) {
  [[maybe_unused]] const auto n = ::write(report, text.data(), text.size());
}

enum class Way { End, Destructor };

TEST(TerminalSession, EndPutsBackEverySignalDisposition) {
  for (const Way way : {Way::End, Way::Destructor}) {
    const char* what = way == Way::End ? "end()" : "the destructor";
    const Outcome o = on_pty([way](int report) {
      set_callers_dispositions();
      const Dispositions before = dispositions();
      {
        platform::TerminalSession session;
        if (!session.open(false)) return SKIPPED;
        if (way == Way::End) session.end(0);
      }
      std::string diff = differences(before, dispositions());
      itimerval t{};
      getitimer(ITIMER_REAL, &t);
      if (t.it_value.tv_sec != 0 || t.it_value.tv_usec != 0) diff += " timer-running";
      say(report, diff);
      return diff.empty() ? 0 : 1;
    });
    ASSERT_TRUE(o.ended && WIFEXITED(o.status)) << what;
    if (WEXITSTATUS(o.status) == SKIPPED) GTEST_SKIP() << "no terminal description for xterm-256color";
    EXPECT_EQ(WEXITSTATUS(o.status), 0) << what << ": changed:" << o.report;
  }
}

// Flushes until the screen shows everything and the terminal has taken it;
// counts the pictures that went out.
int draw_all(platform::Terminal& screen) {
  int pictures = 0;
  for (int quiet = 0, tries = 0; quiet < 3 && tries < 100000; ++tries) {
    if (screen.flush()) {
      ++pictures;
      quiet = 0;
      continue;
    }
    pollfd p{screen.output_ready_fd(), POLLIN, 0};
    if (::poll(&p, 1, 100) > 0) {
      screen.take_output_ready();
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return pictures;
}

// A pipe of one page (what a system out of pipe memory grants) and a terminal
// whose output is stopped: a whole screen of the costliest cells (a rendition
// and both colours changing at every cell, three-byte characters) goes out as
// pictures that each fit the pipe, so curses never waits for the terminal;
// once output resumes, every cell is drawn.
TEST(TerminalSession, APictureNeverExceedsThePipe) {
  const Outcome o = on_pty([](int report) {
    rig::Rig machine;  // the video memory the screen shows
    platform::TerminalSession session;
    if (!session.open(false, 4096)) return SKIPPED;
    platform::Terminal& screen = session.screen();
    draw_all(screen);
    ::tcflow(STDOUT_FILENO, TCOOFF);
    platform::VideoBuffer& video = platform::active_buffer();
    constexpr std::uint8_t ATTRS[] = {0x9C, 0x4F, 0x71, 0xE0, 0x0A, 0xF9};
    for (long n = 0; n < platform::VideoBuffer::VISIBLE; ++n)
      video.set_cell(n, static_cast<platform::word>(ATTRS[n % 6] << 8 | (0xB0 + n % 48)));
    const bool first = screen.flush();
    say(report, first ? "first part while stopped;" : "nothing while stopped;");
    ::tcflow(STDOUT_FILENO, TCOON);
    const int pictures = (first ? 1 : 0) + draw_all(screen);
    say(report, " pictures " + std::to_string(pictures) + (screen.more_to_draw() ? " more" : " all"));
    session.end(0);
    return 0;
  });
  ASSERT_TRUE(o.ended) << "curses waited for the stopped terminal: " << o.report;
  ASSERT_TRUE(WIFEXITED(o.status));
  if (WEXITSTATUS(o.status) == SKIPPED) GTEST_SKIP() << "no terminal description for xterm-256color";
  EXPECT_EQ(WEXITSTATUS(o.status), 0);
  EXPECT_NE(o.report.find("first part while stopped;"), std::string::npos) << o.report;
  EXPECT_NE(o.report.find(" all"), std::string::npos) << o.report;
  const auto at = o.report.find("pictures ");
  ASSERT_NE(at, std::string::npos) << o.report;
  EXPECT_GT(std::stoi(o.report.substr(at + 9)), 1) << "a full screen of such cells does not fit one page";
}

}  // namespace
