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

namespace platform {

class RecordFile {
 public:
  RecordFile() = default;
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens name for writing ("-": standard output). A target that is not a
  // regular file (a FIFO, a device, a socket, a directory) is refused and left
  // as it is; a symlink's target is written and the link stays; an existing
  // file is emptied and keeps its mode; a new one gets the umask's. 0 or the
  // system's error number; refused() then says why in words.
  int open(const std::string& name);
  // Why open refused a target that exists but is no regular file ("" if not).
  const std::string& refused() const { return refused_; }

  // Appends bytes. On a failure (the disk full, the file size limit, a closed
  // pipe) a regular file keeps what was written of them up to the last line
  // that begins with mark (the start of a step that may be incomplete), and
  // the error number comes back; further appends go on from there.
  int append(std::string_view bytes, char mark = '#');
  // Writes text at offset, over what is there (a regular file only): a header
  // field filled in at the end. 0 or the error number.
  int overwrite(std::uint64_t offset, std::string_view text);
  // Bytes appended so far.
  std::uint64_t size() const { return size_; }
  // A regular file opened here (not standard output): it can be written over.
  bool regular() const { return regular_; }
  // Ends the background sync, syncs once more and closes: 0 or the error number.
  int close();

 private:
  void sync_loop();
  int fd_ = -1;
  bool own_ = false;  // opened here (not standard output)
  bool regular_ = false;
  std::uint64_t size_ = 0;
  std::string refused_;
  std::thread syncer_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool closing_ = false;
};

}  // namespace platform
