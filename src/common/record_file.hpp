// SPDX-License-Identifier: MIT
// The file a long recording streams into: opened once, appended to for hours,
// written out at least once a second and synced to the disk in the background,
// so that whatever ends the run leaves every complete piece on the disk.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "common/files.hpp"
#include "common/system_call.hpp"

namespace platform {

class RecordFile {
 public:
  // The call that writes a file's data back to the disk (fdatasync; a test
  // may put a failing one in its place).
  using SyncCall = int (*)(int fd);
  explicit RecordFile(SyncCall sync = nullptr);
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens name for writing ("-": standard output). A target that is not a
  // regular file (a FIFO, a device, a socket, a directory) is refused and left
  // as it is, with the same FileError as replace_file gives; a symlink's
  // target is written and the link stays, unless the protected-symlink rule
  // refuses the link (write_target); an existing file is emptied and keeps its
  // mode; a new one gets the umask's.
  Result<void, FileError> open(const std::string& name);

  // Appends bytes. On a failure (the disk full, the file size limit, a closed
  // pipe) a regular file keeps what was written of them up to the last line
  // that begins with mark (the start of a step that may be incomplete), and
  // the error comes back; further appends go on from there.
  Result<> append(std::string_view bytes, char mark = '#');
  // Writes text at offset, over what is there (a regular file only): a header
  // field filled in at the end.
  Result<> overwrite(std::uint64_t offset, std::string_view text);
  // Bytes appended so far.
  std::uint64_t size() const { return size_; }
  // A regular file opened here (not standard output): it can be written over.
  bool regular() const { return regular_; }
  // The file existed before open emptied it.
  bool replaced() const { return replaced_; }
  // The first failure of the background sync, success while there is none.
  // The kernel reports a failed write-back once per open file, so it is kept
  // here until close.
  Result<> sync_failure() const;
  // Ends the background sync, syncs once more and closes; a failure of the
  // background sync fails the close too.
  Result<> close();

 private:
  void sync_loop();
  Result<> sync_now(int fd);
  SyncCall sync_;
  Fd own_;     // the file opened here (empty for standard output)
  int fd_ = -1;  // what is written: own_ or standard output
  bool regular_ = false;
  bool replaced_ = false;
  std::uint64_t size_ = 0;
  std::thread syncer_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool closing_ = false;
  SysError sync_error_{};  // code 0: none; guarded by mutex_
};

}  // namespace platform
