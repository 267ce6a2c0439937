// SPDX-License-Identifier: MIT
// A status line on the terminal of standard error that never holds up its
// writer: each write is one non-blocking write() through a descriptor of its
// own, and what the terminal does not take at once (its output stopped, a
// pseudo-terminal nobody reads) is dropped.
#pragma once

#include <string_view>

#include "common/system_call.hpp"

namespace platform {

class ProgressLine {
 public:
  // Opens a descriptor of its own on standard error's terminal; none (and
  // nothing shown) when standard error is no terminal.
  ProgressLine();
  bool shown() const { return fd_.is_open(); }
  // Writes text at once or drops it (what the terminal took of it stays).
  void write(std::string_view text);

 private:
  Fd fd_;
};

}  // namespace platform
