// SPDX-License-Identifier: MIT
// The terminal host: the machine's clock and waits, the terminal's own byte
// stream (decoded by InputDecoder) for keys and pointer reports, and the
// screen (terminal_display.hpp) flushed at a bounded rate.
#include "host/terminal.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <deque>
#include <string_view>
#include <vector>

#include "host/terminal_display.hpp"
#include "host/terminal_input.hpp"
#include "host/terminal_session.hpp"
#include "host/terminal_signals.hpp"
#include "machine/machine.hpp"

namespace platform {

namespace {

constexpr int EXIT_ON_INTERRUPT = 128 + SIGINT;  // Ctrl+C on the size notice
constexpr int CTRL_L = 12;
constexpr double FLUSHES_PER_SECOND = 60.0;
constexpr double FLUSH_BURST = 3.0;  // an answer to a key is not held back by a periodic flush
constexpr std::uint64_t FRESH_POLL_US = 1000;  // a poll this recent need not be repeated
constexpr std::uint64_t RELEASE_WAIT_US = 300000;  // for the release of a click that ended the program

// ppoll()'s timeout for a wait until host time `until`, to the microsecond
// (a pattern's next step may be half a millisecond away); nullptr (none) for no_deadline.
const timespec* poll_timeout(std::uint64_t until, std::uint64_t now, timespec& ts) {
  if (until == no_deadline) return nullptr;
  const std::uint64_t left = until > now ? until - now : 0;
  ts.tv_sec = static_cast<time_t>(left / 1000000);
  ts.tv_nsec = static_cast<long>(left % 1000000 * 1000);
  return &ts;
}

class TerminalHost final : public Host {
 public:
  std::uint64_t micros() override {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count());
  }

  void attach(Terminal& t) {
    terminal_ = &t;
    decoder_ = terminal::InputDecoder(t.escape_delay_us());
    decoder_.set_key_strings(t.key_strings());
  }

  void pump() override {
    if (terminal_ == nullptr) return;
    terminal_->service_signals();
    // Right after a wait that looked at the terminal there is nothing new to look for.
    if (micros() - polled_us_ >= FRESH_POLL_US) {
      struct pollfd p {STDIN_FILENO, POLLIN, 0};
      const int r = ::poll(&p, 1, 0);
      polled_us_ = micros();
      if (r > 0) read_input();
    }
    settle_escape();
    // A program that keeps computing without waiting still shows its screen now and then.
    if (micros() - last_flush_us_ > 100000) try_flush();
  }

  void wait(std::uint64_t deadline_us) override {
    if (terminal_ == nullptr) return;
    terminal_->service_signals();
    pointer_sent_ = false;
    try_flush();
    if (send_pointer()) return;
    for (;;) {
      const std::uint64_t now = micros();
      if (flush_due_ && now >= flush_at_us_) try_flush();
      if (now >= deadline_us) return;
      std::uint64_t until = deadline_us;
      if (const auto d = decoder_.deadline()) until = std::min(until, *d);
      if (flush_due_) until = std::min(until, flush_at_us_);
      timespec ts{};
      const timespec* timeout = poll_timeout(until, now, ts);
      struct pollfd p[3] = {{STDIN_FILENO, POLLIN, 0},
                            {signals::wake_fd(), POLLIN, 0},
                            {terminal_->output_ready_fd(), POLLIN, 0}};
      const int r = ::ppoll(p, 3, timeout, nullptr);  // a descriptor of -1 is left out
      polled_us_ = micros();
      bool delivered = false;
      if (r > 0 && (p[1].revents & POLLIN)) terminal_->service_signals();
      if (r > 0 && (p[2].revents & POLLIN)) {
        terminal_->take_output_ready();  // the terminal took the last picture: the next can go
        try_flush();
      }
      if (r > 0 && p[0].revents) delivered = read_input();
      delivered = settle_escape() || delivered;
      if (delivered) return;
    }
  }

  void bell() override {
    if (terminal_) terminal_->bell();
  }

  // A click that ended the program (Да in the exit prompt) still has its
  // release on the way; read here, within a bound, it does not reach the shell
  // as typed text once the mouse reports are off. Anything else read meanwhile
  // is dropped with it.
  void take_last_release() {
    if (terminal_ == nullptr || !terminal_->mouse() || buttons_down_ == 0) return;
    for (const auto& e : pointer_queue_)
      if (e.buttons == 0) return;
    const std::uint64_t until = micros() + RELEASE_WAIT_US;
    for (std::uint64_t now = micros(); now < until; now = micros()) {
      struct pollfd p {STDIN_FILENO, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>((until - now + 999) / 1000)) <= 0) return;
      char buf[256];
      const auto n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return;
      events_.clear();
      decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), micros(), events_);
      for (const auto& e : events_)
        if (e.kind == terminal::InputEvent::Kind::Mouse && e.buttons == 0) return;
    }
  }

 private:
  bool read_input() {
    char buf[4096];
    const auto n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    if (n <= 0) throw ProgramExit{128 + SIGHUP};  // the terminal is gone
    events_.clear();
    decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), micros(), events_);
    return deliver();
  }

  bool settle_escape() {
    const auto d = decoder_.deadline();
    if (!d || micros() < *d) return false;
    events_.clear();
    decoder_.expire(micros(), events_);
    return deliver();
  }

  bool deliver() {
    // While the terminal is too small to show the screen, input is dropped:
    // nothing the user cannot see may act (an Esc would end the program unseen).
    // Ctrl+C, which the notice offers, ends the program at once.
    if (terminal_->too_small()) {
      for (const auto& e : events_)
        if (e.kind == terminal::InputEvent::Kind::Key && e.code == 3) throw ProgramExit{EXIT_ON_INTERRUPT};
      events_.clear();
      return false;
    }
    for (const auto& e : events_) {
      switch (e.kind) {
        case terminal::InputEvent::Kind::Key:
          if (e.code == CTRL_L) terminal_->repaint();  // the key still reaches the program
          push_key(e.code);
          break;
        case terminal::InputEvent::Kind::Extended: push_extended_key(e.code); break;
        case terminal::InputEvent::Kind::Mouse:
          if (!mouse_present()) break;
          // Motion with the same buttons replaces motion not yet shown.
          if (pointer_queue_.size() > 1 && pointer_queue_.back().buttons == e.buttons &&
              pointer_queue_[pointer_queue_.size() - 2].buttons == e.buttons)
            pointer_queue_.back() = e;
          else
            pointer_queue_.push_back(e);
          break;
      }
    }
    send_pointer();
    return !events_.empty();
  }

  // The program reads the pointer once per poll, so a press and its release
  // that came in one read are handed over one per wait: no click is lost.
  bool send_pointer() {
    if (pointer_sent_ || pointer_queue_.empty()) return false;
    const auto e = pointer_queue_.front();
    pointer_queue_.pop_front();
    set_mouse(e.column, e.row, e.buttons);
    buttons_down_ = e.buttons;
    pointer_sent_ = true;
    return true;
  }

  // At most about 60 flushes a second, with a small burst allowance.
  void try_flush() {
    const std::uint64_t now = micros();
    tokens_ = std::min(FLUSH_BURST, tokens_ + static_cast<double>(now - token_us_) * FLUSHES_PER_SECOND / 1e6);
    token_us_ = now;
    if (tokens_ < 1.0) {
      flush_due_ = true;
      flush_at_us_ = now + static_cast<std::uint64_t>((1.0 - tokens_) * 1e6 / FLUSHES_PER_SECOND) + 1;
      return;
    }
    flush_due_ = false;
    last_flush_us_ = now;
    if (!terminal_->flush()) return;  // nothing new, or the terminal has the last picture still: output_ready_fd says when
    tokens_ -= 1.0;
    // The rest of a picture larger than the pipe follows as the next one.
    if (terminal_->more_to_draw()) {
      flush_due_ = true;
      flush_at_us_ = now + 1;
    }
  }

  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  Terminal* terminal_ = nullptr;
  terminal::InputDecoder decoder_;
  std::vector<terminal::InputEvent> events_;
  std::deque<terminal::InputEvent> pointer_queue_;
  bool pointer_sent_ = false;  // a pointer state went to the machine since the last wait
  unsigned buttons_down_ = 0;   // the buttons of the pointer state the machine has last
  double tokens_ = FLUSH_BURST;
  std::uint64_t token_us_ = 0;
  bool flush_due_ = false;
  std::uint64_t flush_at_us_ = 0;
  std::uint64_t last_flush_us_ = 0;
  std::uint64_t polled_us_ = 0;  // when a poll last looked at the terminal
};

}  // namespace

int run_in_terminal(const Config& config, const std::function<void()>& program) {
  TerminalHost host;
  // The adapters are opened first, before the screen is touched, so that a bad
  // one is reported on the user's own screen whatever the terminal is.
  if (!start_or_report(config, host)) return 2;
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO})
    if (!::isatty(fd)) {
      stop();
      std::fprintf(stderr, "velkora: standard %s is not a terminal\n", fd == STDIN_FILENO ? "input" : "output");
      return 2;
    }
  TerminalSession session;
  if (!session.open(config.no_color)) {
    stop();
    return 2;
  }
  host.attach(session.screen());
  set_mouse_present(session.screen().mouse());
  int code = 0;
  try {
    program();
  } catch (const ProgramExit& e) {
    code = e.code;
    host.take_last_release();
  } catch (...) {
    stop();
    session.end(1);
    throw;
  }
  stop();
  session.end(code);
  return code;
}

}  // namespace platform
