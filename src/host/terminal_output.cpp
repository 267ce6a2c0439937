// SPDX-License-Identifier: MIT
// The output relay: a pipe and one thread that copies it to the terminal.
#include "host/terminal_output.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <thread>

#include "common/system_call.hpp"

namespace platform {

namespace {

// Small pieces: progress on a slow line shows after each one.
constexpr std::size_t CHUNK = 256;

// Writes all n bytes to the terminal. A terminal left non-blocking (the mode
// belongs to the open file, which others share) is waited for until it takes
// bytes again. Fails once it is gone: an error other than EAGAIN (EIO, EPIPE …)
// or a hang-up (EIO).
Result<> write_to_terminal(int terminal, const char* data, std::size_t n, std::atomic<std::uint64_t>& written) {
  for (std::size_t off = 0; off < n;) {
    const ssize_t w = ::write(terminal, data + off, n - off);
    if (w > 0) {
      off += static_cast<std::size_t>(w);
      written += static_cast<std::uint64_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return last_error("write");
    pollfd p{terminal, POLLOUT, 0};
    const int r = ::poll(&p, 1, -1);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return last_error("poll");
    if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return SysError{EIO, "poll"};
  }
  return {};
}

}  // namespace

struct OutputRelay::State {
  Fd read_end;
  int terminal = -1;
  Fd ready;  // eventfd
  std::size_t capacity = 0;  // of the pipe, in bytes
  std::thread thread;
  // Bytes on their way from the pipe to the terminal: set before they leave the
  // pipe and cleared once they are all written, so that the pipe's bytes and
  // this flag never both look empty while some are still on the way.
  std::atomic<bool> holding{false};
  std::atomic<bool> want_ready{false};
  std::atomic<std::uint64_t> written{0};
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;  // under mutex: the pipe ended and everything went out

  bool pipe_empty() const {
    int queued = 0;
    return ::ioctl(read_end.get(), FIONREAD, &queued) != 0 || queued == 0;
  }
  // The pipe is looked at before the flag: bytes read in between are held already.
  bool backlogged() const { return !pipe_empty() || holding.load(); }

  void run() {
    // Signals are the main thread's to handle.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    char buf[CHUNK];
    bool terminal_gone = false;
    for (;;) {
      pollfd p{read_end.get(), POLLIN, 0};
      if (::poll(&p, 1, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      holding = true;  // before the read: see backlogged()
      const ssize_t n = ::read(read_end.get(), buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        holding = false;
        continue;
      }
      if (n <= 0) {
        holding = false;
        break;
      }
      // A terminal that is gone: what follows is read and dropped.
      if (!terminal_gone) terminal_gone = !write_to_terminal(terminal, buf, static_cast<std::size_t>(n), written).ok();
      holding = false;
      if (pipe_empty()) {
        if (want_ready.exchange(false)) {
          const std::uint64_t one = 1;
          [[maybe_unused]] const auto r = ::write(ready.get(), &one, sizeof one);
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

bool OutputRelay::start(int fd, int terminal, std::size_t pipe_bytes) {
  if (state_) return false;
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) return false;
  Fd read_end(p[0]), write_end(p[1]);
  // A larger pipe where the system grants it; the size it has is what counts.
  ::fcntl(write_end.get(), F_SETPIPE_SZ, static_cast<int>(std::min<std::size_t>(pipe_bytes, INT_MAX)));
  const int capacity = ::fcntl(write_end.get(), F_GETPIPE_SZ);
  Fd ready(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (capacity <= 0 || !ready || ::dup2(write_end.get(), fd) < 0) return false;
  auto s = std::make_shared<State>();
  s->read_end = std::move(read_end);
  s->terminal = terminal;
  s->ready = std::move(ready);
  s->capacity = static_cast<std::size_t>(capacity);
  s->thread = std::thread([s] { s->run(); });
  state_ = std::move(s);
  return true;
}

bool OutputRelay::running() const { return state_ != nullptr; }

std::size_t OutputRelay::capacity() const { return state_ ? state_->capacity : 0; }

bool OutputRelay::backlogged() const { return state_ && state_->backlogged(); }

bool OutputRelay::behind() {
  if (!backlogged()) return false;
  state_->want_ready = true;
  return backlogged();  // it may have caught up meanwhile: then ready_fd wakes once for nothing
}

int OutputRelay::ready_fd() const { return state_ ? state_->ready.get() : -1; }

void OutputRelay::take_ready() {
  if (!state_) return;
  std::uint64_t count = 0;
  [[maybe_unused]] const auto n = ::read(state_->ready.get(), &count, sizeof count);
}

bool OutputRelay::drain(unsigned stall_ms) {
  if (!state_) return true;
  State& s = *state_;
  return s.wait(stall_ms, [&s] { return s.done || !s.backlogged(); });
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
