// SPDX-License-Identifier: MIT
// The terminal's output, written by a thread of its own: curses writes into a
// pipe that never fills (the screen is drawn only once the terminal has taken
// the last picture), so the program goes on reading keys while a terminal
// that takes no output (a stalled link, Ctrl+S, tcflow) holds the writes.
#pragma once

#include <cstddef>
#include <memory>

namespace platform {

class OutputRelay {
 public:
  // The pipe's size asked for: far more than a whole picture. The system may
  // grant less (capacity() says what it has).
  static constexpr std::size_t PIPE_BYTES = 1 << 20;

  OutputRelay();
  ~OutputRelay();
  OutputRelay(const OutputRelay&) = delete;
  OutputRelay& operator=(const OutputRelay&) = delete;

  // From now on, what is written to `fd` goes through the relay to `terminal`:
  // `fd` is made the write end of the relay's pipe, of about pipe_bytes. False
  // if that failed (the writes then go to `fd` as before).
  bool start(int fd, int terminal, std::size_t pipe_bytes = PIPE_BYTES);
  bool running() const;
  // The pipe's size in bytes (0 while not running): at most this much may be
  // written while the terminal takes nothing.
  std::size_t capacity() const;

  // Bytes written to the pipe have not all reached the terminal yet.
  bool backlogged() const;
  // The same, and if so ready_fd() becomes readable once the terminal has
  // taken everything; take_ready() empties it. ready_fd() is -1 while not running.
  bool behind();
  int ready_fd() const;
  void take_ready();

  // Waits until the terminal has taken everything written so far, as long as
  // bytes keep going out: false once none went for `stall_ms`.
  bool drain(unsigned stall_ms);
  // The same once the writer's descriptor is closed, and the thread ends with
  // the last byte; one still stuck in a write is left behind (false).
  bool finish(unsigned stall_ms);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace platform
