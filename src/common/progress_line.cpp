// SPDX-License-Identifier: MIT
// The status line's own non-blocking descriptor on the terminal.
#include "common/progress_line.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

ProgressLine::ProgressLine() {
  if (::isatty(STDERR_FILENO) != 1) return;
  // A new open file description: O_NONBLOCK there leaves standard error's own
  // (shared with the shell) as it is.
  fd_ = Fd(::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

void ProgressLine::write(std::string_view text) {
  if (!fd_) return;
  // One try: a full or stopped terminal gives EAGAIN, and the line is dropped.
  (void)!::write(fd_.get(), text.data(), text.size());
}

}  // namespace platform
