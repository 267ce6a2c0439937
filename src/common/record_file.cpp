// SPDX-License-Identifier: MIT
// The recording's file.
#include "common/record_file.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

namespace platform {

RecordFile::RecordFile(SyncCall sync) : sync_(sync ? sync : ::fdatasync) {}

RecordFile::~RecordFile() { (void)close(); }

Result<> RecordFile::sync_now(int fd) {
  if (sync_(fd) == 0) return {};
  return last_error("fdatasync");
}

Result<> RecordFile::sync_failure() const {
  const std::lock_guard lock(mutex_);
  if (sync_error_.code == 0) return {};
  return sync_error_;
}

Result<void, FileError> RecordFile::open(const std::string& name) {
  if (name == "-") {
    // Whatever standard output is, it is written as it stands: nothing is
    // cut back or written over there.
    fd_ = STDOUT_FILENO;
    regular_ = false;
    replaced_ = false;
  } else {
    // Looked at first, by the rules of the files the program replaces: a FIFO
    // is never opened (an open would wait for its reader), a device is never
    // written, and a symlink is followed only as the protected-symlink rule
    // allows.
    auto target = write_target(name);
    if (!target) return target.error();
    // O_NONBLOCK: should a FIFO appear under the name in between, the open
    // does not wait, and the check after it refuses it; O_NOFOLLOW: nor is a
    // symlink planted at the end of the chain meanwhile followed.
    Fd fd(::open(target->path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW, 0666));
    struct stat st {};
    if (!fd) return file_error(last_error("open"));
    if (::fstat(fd.get(), &st) != 0) return file_error(last_error("fstat"));
    if (!S_ISREG(st.st_mode)) return not_regular_file(st.st_mode);
    if (::ftruncate(fd.get(), 0) != 0) return file_error(last_error("ftruncate"));
    if (::fcntl(fd.get(), F_SETFL, 0) != 0) return file_error(last_error("fcntl"));
    own_ = std::move(fd);
    fd_ = own_.get();
    regular_ = true;
    replaced_ = target->exists;
  }
  size_ = 0;
  closing_ = false;
  sync_error_ = {};
  if (regular_) {
    // The syncer takes no signal: the ending signals reach the thread that
    // samples and wake it from its sleep.
    sigset_t all, old;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &old);
    syncer_ = std::thread([this] { sync_loop(); });
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  return {};
}

// Once a second, what was written goes to the disk, without the sampling
// thread ever waiting for it.
void RecordFile::sync_loop() {
  std::unique_lock lock(mutex_);
  while (!closing_) {
    wake_.wait_for(lock, std::chrono::seconds(1));
    if (closing_) break;
    lock.unlock();
    const Result<> synced = sync_now(fd_);
    lock.lock();
    if (!synced && sync_error_.code == 0) sync_error_ = synced.error();
  }
}

Result<> RecordFile::append(std::string_view bytes, char mark) {
  if (fd_ < 0) return SysError{EBADF, "write"};
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const SysError error = n < 0 ? last_error("write") : SysError{ENOSPC, "write"};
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
  return {};
}

Result<> RecordFile::overwrite(std::uint64_t offset, std::string_view text) {
  if (fd_ < 0 || !regular_) return SysError{EBADF, "pwrite"};
  const ssize_t n = ::pwrite(fd_, text.data(), text.size(), static_cast<off_t>(offset));
  if (n < 0) return last_error("pwrite");
  if (static_cast<std::size_t>(n) != text.size()) return SysError{ENOSPC, "pwrite"};
  return {};
}

Result<> RecordFile::close() {
  if (syncer_.joinable()) {
    {
      const std::lock_guard lock(mutex_);
      closing_ = true;
    }
    wake_.notify_all();
    syncer_.join();
  }
  if (fd_ < 0) return {};
  fd_ = -1;
  // The first failure counts: a failed background sync, a failed last sync,
  // else a failed close.
  Result<> synced = sync_failure();
  if (synced && regular_) synced = sync_now(own_.get());
  const Result<> closed = own_.close();
  return synced ? closed : synced;
}

}  // namespace platform
