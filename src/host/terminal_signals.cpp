// SPDX-License-Identifier: MIT
// Signal handlers of the terminal host and the state they reach. The handlers
// call only fcntl, write, tcsetattr, setitimer, sigaction, sigprocmask, raise and _exit,
// and touch only lock-free atomics and data that is complete before it is
// published.
#include "host/terminal_signals.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>

namespace platform::signals {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

std::atomic<bool> g_resized{false}, g_stop{false}, g_continued{false};
int g_wake[2] = {-1, -1};  // self-pipe: a signal wakes the host's poll
termios g_shell{};         // the terminal as the shell left it
std::atomic<bool> g_have_shell{false};
char g_restore[512];
std::atomic<int> g_restore_len{0};  // set only after g_restore holds the bytes
std::atomic<int> g_exit_code{0};
void wake() {
  if (g_wake[1] >= 0) {
    const char b = 0;
    [[maybe_unused]] const auto n = ::write(g_wake[1], &b, 1);  // non-blocking: a full pipe wakes anyway
  }
}

// The signal again with its default action, so that whoever waits for the
// process sees it end by that signal. Every signal is blocked here (the
// handler's mask) but this one, which is unblocked last.
void end_by(int sig) {
  struct sigaction dfl {};
  sigemptyset(&dfl.sa_mask);
  dfl.sa_handler = SIG_DFL;
  sigaction(sig, &dfl, nullptr);
  ::raise(sig);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::_exit(128 + sig);  // not reached: the default action of every handled signal ends the process
}

// The exit timer's countdown stopped: the way out a handler takes is its own.
void stop_countdown() {
  const itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
}

extern "C" void on_end(int sig) {
  stop_countdown();
  run_cleanup();
  restore_now();
  end_by(sig);
}

extern "C" void on_crash(int sig) {
  stop_countdown();
  run_cleanup();
  restore_now();
  // SA_RESETHAND put the default action back; raising again keeps the status and the core.
  ::raise(sig);
}

extern "C" void on_exit_timer(int) {
  restore_now();
  ::_exit(g_exit_code.load());
}

extern "C" void on_flag(int sig) {
  const int saved_errno = errno;  // the interrupted code may be about to look at it
  if (sig == SIGWINCH) g_resized = true;
  if (sig == SIGTSTP) g_stop = true;
  if (sig == SIGCONT) g_continued = true;
  wake();
  errno = saved_errno;
}

// Every signal whose default action ends the process without a core, but
// SIGPIPE (ignored, so that a write gives EPIPE) and the real-time signals
// (added at run time: their range is the C library's to say).
constexpr std::array<int, 11> ENDING = {SIGINT,    SIGTERM, SIGHUP,  SIGALRM, SIGUSR1,  SIGUSR2,
                                        SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSTKFLT};
// Every signal whose default action ends the process with a core.
constexpr std::array<int, 10> CRASH = {SIGSEGV, SIGBUS, SIGFPE,  SIGABRT, SIGILL,
                                       SIGTRAP, SIGSYS, SIGQUIT, SIGXCPU, SIGXFSZ};
constexpr std::array<int, 3> FLAGS = {SIGWINCH, SIGTSTP, SIGCONT};
constexpr int MAX_SIGNAL = 65;  // signals 1 … 64 on Linux

constexpr int UNIX98_PTY_SLAVE_MAJOR = 136;  // 136 … 143
constexpr unsigned long long MAX_EXIT_BOUND_MS = 60000;

unsigned long baud_of(speed_t speed) {
  constexpr std::array<std::pair<speed_t, unsigned long>, 23> SPEEDS = {{
      {B50, 50},         {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
      {B200, 200},       {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
      {B2400, 2400},     {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
      {B57600, 57600},   {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B500000, 500000},
      {B921600, 921600}, {B1000000, 1000000}, {B4000000, 4000000}}};
  for (const auto& [code, baud] : SPEEDS)
    if (code == speed) return baud;
  return 0;  // B0 or unknown: no bound from the speed
}

bool g_installed = false;
std::array<struct sigaction, MAX_SIGNAL> g_old{};  // by signal number
std::array<bool, MAX_SIGNAL> g_handled{};

void handle(int sig, const struct sigaction& sa) {
  if (sig <= 0 || sig >= MAX_SIGNAL) return;
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0) return;
  g_old[static_cast<std::size_t>(sig)] = old;
  if (sigaction(sig, &sa, nullptr) == 0) g_handled[static_cast<std::size_t>(sig)] = true;
}

// The ending signals and the real-time ones: what the handlers of ending signals take.
template <typename Each>
void for_each_ending(Each each) {
  for (const int sig : ENDING) each(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX && sig < MAX_SIGNAL; ++sig) each(sig);
}
struct sigaction g_old_alarm {};
bool g_armed = false;

}  // namespace

void restore_now() {
  const int len = g_restore_len.load();
  if (len > 0) {
    // One attempt: a terminal that takes no output (a stalled link) must not hold the process.
    const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
    const bool blocking = flags >= 0 && (flags & O_NONBLOCK) == 0;
    if (blocking) ::fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
    [[maybe_unused]] const auto n = ::write(STDOUT_FILENO, g_restore, static_cast<std::size_t>(len));
    if (blocking) ::fcntl(STDOUT_FILENO, F_SETFL, flags);  // the descriptor is shared with the shell
  }
  if (g_have_shell.load()) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_shell);
}

void ignore_broken_pipe() {
  struct sigaction ign {};
  sigemptyset(&ign.sa_mask);
  ign.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ign, nullptr);
}

void install() {
  if (g_installed) return;
  struct sigaction ign {};
  sigemptyset(&ign.sa_mask);
  ign.sa_handler = SIG_IGN;
  handle(SIGPIPE, ign);
  if (::tcgetattr(STDIN_FILENO, &g_shell) == 0) g_have_shell = true;
  if (::pipe(g_wake) == 0) {
    for (int fd : g_wake) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    for (int fd : g_wake) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  struct sigaction sa {};
  sigfillset(&sa.sa_mask);  // one ending signal at a time, and no crash handler in between
  sa.sa_handler = on_end;
  for_each_ending([&sa](int sig) {
    // A signal ignored from the start stays ignored (nohup, a background job without job control).
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    handle(sig, sa);
  });
  // The other signals are blocked while a crash is handled: another signal's
  // handler in between would end the process before the core is written.
  sa.sa_handler = on_crash;
  sa.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (const int sig : CRASH) handle(sig, sa);
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = on_flag;
  sa.sa_flags = SA_RESTART;
  for (const int sig : FLAGS) handle(sig, sa);
  g_installed = true;
}

void uninstall() {
  if (!g_installed) return;
  g_installed = false;
  for (int sig = 1; sig < MAX_SIGNAL; ++sig)
    if (g_handled[static_cast<std::size_t>(sig)]) {
      sigaction(sig, &g_old[static_cast<std::size_t>(sig)], nullptr);
      g_handled[static_cast<std::size_t>(sig)] = false;
    }
  for (int& fd : g_wake)
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
  g_resized = g_stop = g_continued = false;
}

void set_restore(const char* bytes, unsigned long length) {
  g_restore_len = 0;
  const std::size_t n = length < sizeof g_restore ? length : sizeof g_restore - 1;
  std::memcpy(g_restore, bytes, n);
  g_restore_len = static_cast<int>(n);  // sequentially consistent: the bytes are in place first
}

void clear_restore() { g_restore_len = 0; }

void arm_exit(int code, unsigned ms) {
  g_exit_code = code;
  if (!g_armed) {
    // Saved once: arming again must not take the timer's own handler for the one to put back.
    struct sigaction sa {};
    sigfillset(&sa.sa_mask);
    sa.sa_handler = on_exit_timer;
    sigaction(SIGALRM, &sa, &g_old_alarm);
    g_armed = true;
  }
  itimerval t{};
  t.it_value.tv_sec = ms / 1000;
  t.it_value.tv_usec = static_cast<suseconds_t>(ms % 1000) * 1000;
  if (t.it_value.tv_sec == 0 && t.it_value.tv_usec == 0) t.it_value.tv_usec = 1;  // zero would disarm
  setitimer(ITIMER_REAL, &t, nullptr);
}

void pause_exit() {
  if (g_armed) stop_countdown();
}

void disarm_exit() {
  if (!g_armed) return;
  g_armed = false;
  stop_countdown();
  sigaction(SIGALRM, &g_old_alarm, nullptr);
}

void restore_shell_modes() {
  if (g_have_shell.load()) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_shell);
}

unsigned exit_bound_ms(unsigned base_ms, unsigned long baud, unsigned long bytes) {
  if (baud == 0) return base_ms;
  // Ten bits a character on the line (start, eight data bits, stop).
  const unsigned long long needed = (static_cast<unsigned long long>(bytes) * 10 * 1000 + baud - 1) / baud;
  const unsigned long long bound = base_ms + needed;
  return bound > MAX_EXIT_BOUND_MS ? MAX_EXIT_BOUND_MS : static_cast<unsigned>(bound);
}

unsigned exit_bound_ms(unsigned base_ms, unsigned long pending) {
  // A pseudo-terminal's speed says nothing about how fast its output goes;
  // a serial line's does.
  struct stat st {};
  if (::fstat(STDOUT_FILENO, &st) != 0 || !S_ISCHR(st.st_mode) ||
      (major(st.st_rdev) >= UNIX98_PTY_SLAVE_MAJOR && major(st.st_rdev) < UNIX98_PTY_SLAVE_MAJOR + 8))
    return base_ms;
  termios t{};
  if (::tcgetattr(STDOUT_FILENO, &t) != 0) return base_ms;
  int queued = 0;
  if (::ioctl(STDOUT_FILENO, TIOCOUTQ, &queued) != 0 || queued < 0) queued = 0;
  return exit_bound_ms(base_ms, baud_of(cfgetospeed(&t)), pending + static_cast<unsigned long>(queued));
}

unsigned stall_bound_ms() { return exit_bound_ms(EXIT_BOUND_MS, 256); }

namespace {

pid_t parent_of(pid_t pid) {
  if (pid == ::getpid()) return ::getppid();
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  std::FILE* f = std::fopen(path, "r");
  if (f == nullptr) return -1;
  char line[512];
  const bool ok = std::fgets(line, sizeof line, f) != nullptr;
  std::fclose(f);
  const char* close_paren = ok ? std::strrchr(line, ')') : nullptr;  // the name may hold anything
  int parent = -1;
  char state = 0;
  if (close_paren == nullptr || std::sscanf(close_paren + 1, " %c %d", &state, &parent) != 2) return -1;
  return parent;
}

}  // namespace

bool stoppable() {
  const pid_t group = ::getpgrp(), session = ::getsid(0);
  pid_t pid = ::getpid();
  for (int depth = 0; depth < 64; ++depth) {
    const pid_t parent = parent_of(pid);
    if (parent <= 1 || ::getsid(parent) != session) return false;
    if (::getpgid(parent) != group) return true;
    pid = parent;  // same group: its own parent decides
  }
  return false;
}

void stop_process() {
  struct sigaction dfl {}, mine{};
  sigemptyset(&dfl.sa_mask);
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &dfl, &mine);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(SIGTSTP);
  sigaction(SIGTSTP, &mine, nullptr);
}

int wake_fd() { return g_wake[0]; }

Pending take() {
  if (!g_resized.load() && !g_stop.load() && !g_continued.load()) return {};
  // Emptied before the flags are read: a signal after this leaves its byte for the next poll.
  char drain[64];
  if (g_wake[0] >= 0)
    while (::read(g_wake[0], drain, sizeof drain) == static_cast<ssize_t>(sizeof drain)) {
    }
  Pending p;
  p.resized = g_resized.exchange(false);
  p.stop = g_stop.exchange(false);
  p.continued = g_continued.exchange(false);
  return p;
}

}  // namespace platform::signals
