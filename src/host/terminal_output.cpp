// The output relay: a pipe and one thread that copies it to the terminal.
#include "host/terminal_output.hpp"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// Small pieces: progress on a slow line shows after each one.
constexpr std::size_t CHUNK = 256;
constexpr int PIPE_BYTES = 1 << 20;  // far more than a whole picture

}  // namespace

struct OutputRelay::State {
  int read_end = -1;
  int terminal = -1;
  int ready = -1;   // eventfd
  std::thread thread;
  std::atomic<bool> holding{false};  // bytes read from the pipe, not yet all written
  std::atomic<bool> want_ready{false};
  std::atomic<std::uint64_t> written{0};
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;  // under mutex: the pipe ended and everything went out

  ~State() {
    for (const int fd : {read_end, ready})
      if (fd >= 0) ::close(fd);
  }

  bool pipe_empty() const {
    int queued = 0;
    return ::ioctl(read_end, FIONREAD, &queued) != 0 || queued == 0;
  }

  void run() {
    // Signals are the main thread's to handle.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    char buf[CHUNK];
    bool terminal_gone = false;
    for (;;) {
      const ssize_t n = ::read(read_end, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      holding = true;
      for (ssize_t off = 0; off < n && !terminal_gone;) {
        const ssize_t w = ::write(terminal, buf + off, static_cast<std::size_t>(n - off));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
          terminal_gone = true;  // hung up: what follows is read and dropped
          break;
        }
        off += w;
        written += static_cast<std::uint64_t>(w);
      }
      holding = false;
      if (pipe_empty()) {
        if (want_ready.exchange(false)) {
          const std::uint64_t one = 1;
          [[maybe_unused]] const auto r = ::write(ready, &one, sizeof one);
        }
        const std::lock_guard<std::mutex> lock(mutex);
        changed.notify_all();
      }
    }
    const std::lock_guard<std::mutex> lock(mutex);
    done = true;
    changed.notify_all();
  }

  // Waits until idle() holds, as long as bytes keep going out: gives up after
  // stall_ms without any.
  template <typename Idle>
  bool wait(unsigned stall_ms, Idle idle) {
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(mutex);
    std::uint64_t seen = written.load();
    auto progress_at = Clock::now();
    while (!idle()) {
      changed.wait_for(lock, std::chrono::milliseconds(20));
      if (const std::uint64_t now = written.load(); now != seen) {
        seen = now;
        progress_at = Clock::now();
      } else if (Clock::now() - progress_at >= std::chrono::milliseconds(stall_ms)) {
        return idle();
      }
    }
    return true;
  }
};

OutputRelay::OutputRelay() = default;

OutputRelay::~OutputRelay() {
  if (running()) finish(0);
}

bool OutputRelay::start(int fd, int terminal) {
  if (state_) return false;
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) return false;
  ::fcntl(p[1], F_SETPIPE_SZ, PIPE_BYTES);  // at worst the default, which one picture fits as well
  const int ready = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (ready < 0 || ::dup2(p[1], fd) < 0) {
    for (const int d : {p[0], p[1], ready})
      if (d >= 0) ::close(d);
    return false;
  }
  ::close(p[1]);
  auto s = std::make_shared<State>();
  s->read_end = p[0];
  s->terminal = terminal;
  s->ready = ready;
  s->thread = std::thread([s] { s->run(); });
  state_ = std::move(s);
  return true;
}

bool OutputRelay::running() const { return state_ != nullptr; }

bool OutputRelay::backlogged() const { return state_ && (state_->holding.load() || !state_->pipe_empty()); }

bool OutputRelay::behind() {
  if (!backlogged()) return false;
  state_->want_ready = true;
  return backlogged();  // it may have caught up meanwhile: then ready_fd wakes once for nothing
}

int OutputRelay::ready_fd() const { return state_ ? state_->ready : -1; }

void OutputRelay::take_ready() {
  if (!state_) return;
  std::uint64_t count = 0;
  [[maybe_unused]] const auto n = ::read(state_->ready, &count, sizeof count);
}

bool OutputRelay::drain(unsigned stall_ms) {
  if (!state_) return true;
  State& s = *state_;
  return s.wait(stall_ms, [&s] { return s.done || (!s.holding.load() && s.pipe_empty()); });
}

bool OutputRelay::finish(unsigned stall_ms) {
  if (!state_) return true;
  const std::shared_ptr<State> s = std::move(state_);
  const bool drained = s->wait(stall_ms, [&s] { return s->done; });
  if (drained)
    s->thread.join();
  else
    s->thread.detach();  // stuck in a write the terminal never takes; the state stays with it
  return drained;
}

}  // namespace platform
