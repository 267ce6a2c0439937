// SPDX-License-Identifier: MIT
// The owning descriptor's close, and the error of the call that just failed.
#include "common/system_call.hpp"

#include <unistd.h>

#include <cerrno>

namespace platform {

SysError last_error(const char* call) { return SysError{errno != 0 ? errno : EIO, call}; }

void Fd::reset(int fd) {
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

Result<> Fd::close() {
  if (fd_ < 0) return {};
  // The descriptor is gone after close whatever it returns (Linux), so it is
  // never closed twice.
  if (::close(std::exchange(fd_, -1)) != 0) return last_error("close");
  return {};
}

}  // namespace platform
