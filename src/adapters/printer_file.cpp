// SPDX-License-Identifier: MIT
// Appending to a file or a printer device, with a bounded wait on a device
// that is not ready.
#include "adapters/printer_file.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <string_view>
#include <thread>
#include <utility>

namespace platform {

namespace {

constexpr int DEVICE_READY_MS = 1000;
// A device that says it is ready and then takes nothing cannot be waited on
// (the lp driver has no poll): it is tried again after this pause.
constexpr int DEVICE_RETRY_MS = 10;

}  // namespace

bool printer_device_path(const std::string& path) {
  for (const std::string_view prefix : {std::string_view("/dev/usb/lp"), std::string_view("/dev/lp")}) {
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) continue;
    if (!std::all_of(path.begin() + static_cast<std::ptrdiff_t>(prefix.size()), path.end(),
                     [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
  }
  return false;
}

bool own_terminal_path(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  if (st.st_rdev == makedev(5, 0)) return true;  // /dev/tty: whichever terminal controls the process
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    struct stat mine {};
    if (::isatty(fd) && ::fstat(fd, &mine) == 0 && mine.st_rdev == st.st_rdev) return true;
  }
  return false;
}

Result<void, FileError> PrinterFile::open(const std::string& path) {
  (void)close();
  int flags = O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  if (path.rfind("/dev/", 0) != 0) flags |= O_CREAT;
  Fd fd(::open(path.c_str(), flags, 0666));
  if (!fd) return file_error(last_error("open"));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return file_error(last_error("fstat"));
  if (S_ISDIR(st.st_mode)) return not_regular_file(st.st_mode);
  device_ = !S_ISREG(st.st_mode);
  // Plain files block as usual; a device keeps O_NONBLOCK so that a printer
  // that is switched off cannot stop the program.
  if (!device_) ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  fd_ = std::move(fd);
  return {};
}

Result<> PrinterFile::write(std::string_view bytes) {
  if (!fd_) return SysError{EBADF, "write"};
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(DEVICE_READY_MS);
  bool answered = false;     // the last poll answered: the device can take bytes (or has an error)
  bool cannot_wait = false;  // it answered, and yet the write took nothing
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd_.get(), bytes.data(), bytes.size());
    if (done > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(done));
      answered = false;
      continue;
    }
    if (done < 0 && errno == EINTR) continue;
    if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          give_up - std::chrono::steady_clock::now());
      if (left.count() <= 0) return SysError{ETIMEDOUT, "write"};
      cannot_wait = cannot_wait || answered;
      if (cannot_wait) {
        std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(DEVICE_RETRY_MS)));
        continue;
      }
      struct pollfd p {fd_.get(), POLLOUT, 0};
      answered = ::poll(&p, 1, static_cast<int>(left.count())) > 0;
      continue;
    }
    return done < 0 ? last_error("write") : SysError{EIO, "write"};
  }
  return {};
}

Result<> PrinterFile::close() { return fd_.close(); }

}  // namespace platform
