// The recording's file.
#include "common/record_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace platform {

namespace {

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

}  // namespace

RecordFile::~RecordFile() { close(); }

int RecordFile::open(const std::string& name) {
  refused_.clear();
  if (name == "-") {
    // Whatever standard output is, it is written as it stands: nothing is
    // cut back or written over there.
    fd_ = STDOUT_FILENO;
    own_ = false;
    regular_ = false;
  } else {
    // Looked at first, so that a FIFO is never opened (an open would wait for
    // its reader) and a device is never written.
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      refused_ = std::string("it is ") + kind_of(st.st_mode) + ", not a regular file";
      return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    // O_NONBLOCK: should a FIFO appear under the name in between, the open
    // does not wait, and the check after it refuses it.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      const int error = errno != 0 ? errno : EINVAL;
      refused_ = std::string("it is ") + kind_of(st.st_mode) + ", not a regular file";
      ::close(fd);
      return error;
    }
    if (::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, 0) != 0) {
      const int error = errno;
      ::close(fd);
      return error;
    }
    fd_ = fd;
    own_ = true;
    regular_ = true;
  }
  size_ = 0;
  closing_ = false;
  if (regular_) syncer_ = std::thread([this] { sync_loop(); });
  return 0;
}

// Once a second, what was written goes to the disk, without the sampling
// thread ever waiting for it.
void RecordFile::sync_loop() {
  std::unique_lock lock(mutex_);
  while (!closing_) {
    wake_.wait_for(lock, std::chrono::seconds(1));
    if (closing_) break;
    lock.unlock();
    ::fdatasync(fd_);
    lock.lock();
  }
}

int RecordFile::append(std::string_view bytes, char mark) {
  if (fd_ < 0) return EBADF;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const int error = n < 0 ? errno : ENOSPC;
    if (regular_ && done > 0) {
      // What was written up to the last line that begins with the mark stays;
      // the part after it would end the file in the middle of a step.
      std::size_t keep = 0;
      for (std::size_t i = done; i > 0; --i)
        if (bytes[i - 1] == '\n' && i < done && bytes[i] == mark) {
          keep = i;
          break;
        }
      if (::ftruncate(fd_, static_cast<off_t>(size_ + keep)) == 0) {
        size_ += keep;
      } else {
        size_ += done;
      }
      ::lseek(fd_, static_cast<off_t>(size_), SEEK_SET);
    }
    return error;
  }
  size_ += done;
  return 0;
}

int RecordFile::overwrite(std::uint64_t offset, std::string_view text) {
  if (fd_ < 0 || !regular_) return EBADF;
  const ssize_t n = ::pwrite(fd_, text.data(), text.size(), static_cast<off_t>(offset));
  if (n < 0) return errno;
  return static_cast<std::size_t>(n) == text.size() ? 0 : ENOSPC;
}

int RecordFile::close() {
  if (syncer_.joinable()) {
    {
      const std::lock_guard lock(mutex_);
      closing_ = true;
    }
    wake_.notify_all();
    syncer_.join();
  }
  if (fd_ < 0) return 0;
  int error = 0;
  if (regular_ && ::fdatasync(fd_) != 0) error = errno;
  if (own_ && ::close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  return error;
}

}  // namespace platform
