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

bool PrinterFile::open(const std::string& path) {
  close();
  int flags = O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  if (path.rfind("/dev/", 0) != 0) flags |= O_CREAT;
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    errno = error;
    return false;
  }
  device_ = !S_ISREG(st.st_mode);
  // Plain files block as usual; a device keeps O_NONBLOCK so that a printer
  // that is switched off cannot stop the program.
  if (!device_) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  return true;
}

bool PrinterFile::write(std::string_view bytes, bool* not_ready) {
  if (not_ready) *not_ready = false;
  if (fd_ < 0) return false;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(DEVICE_READY_MS);
  bool answered = false;     // the last poll answered: the device can take bytes (or has an error)
  bool cannot_wait = false;  // it answered, and yet the write took nothing
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd_, bytes.data(), bytes.size());
    if (done > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(done));
      answered = false;
      continue;
    }
    if (done < 0 && errno == EINTR) continue;
    if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          give_up - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        if (not_ready) *not_ready = true;
        return false;
      }
      cannot_wait = cannot_wait || answered;
      if (cannot_wait) {
        std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(DEVICE_RETRY_MS)));
        continue;
      }
      struct pollfd p {fd_, POLLOUT, 0};
      answered = ::poll(&p, 1, static_cast<int>(left.count())) > 0;
      continue;
    }
    return false;
  }
  return true;
}

bool PrinterFile::close() {
  if (fd_ < 0) return true;
  const bool ok = ::close(fd_) == 0;
  fd_ = -1;
  return ok;
}

}  // namespace platform
