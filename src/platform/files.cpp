// Whole-file writes (replacing the old file in one step) and reads, the
// Russian reasons of failures, and the search for the program's data files.
#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/cp866.hpp"

#ifndef VELKORA_DATADIR
// Replaces whole files by way of a temporary neighbour, reads files up to a limit set by the
// caller, and looks for data files in a fixed order of places. A failed replacement carries the
// system's errno, taken right after the failing call and paired with a CP866 text. Reads and
// searches only tell that there is no result.
#define VELKORA_DATADIR "/usr/local/share/velkora"
#endif

namespace platform {

namespace {

// One write may take fewer bytes than asked, so the pointer and count move on by what was accepted
// until nothing is left. A signal's interruption is retried; after any other failure errno is left
// for the caller.
bool write_all(int fd, const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t done = ::write(fd, p, n);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += done;
    n -= static_cast<std::size_t>(done);
  }
  return true;
}

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string executable_dir() {
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<std::size_t>(n));
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string{} : path.substr(0, slash);
}

FileError failure(int code) { return FileError{code, FILE_ERROR_TEXT(code)}; }

}  // namespace

// The first error is kept and the later steps are skipped, but the descriptor is closed either
// way. The rename comes last, after the flush and a successful close, so the name never points at
// contents that failed to be written.
std::optional<FileError> REPLACE_FILE(const std::string& name, std::span<const std::uint8_t> bytes) {
  if (name.empty()) return failure(ENOENT);
  // The new contents go to a temporary file beside the target, which then
  // replaces the target in one step.
  std::string temp = name + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return failure(errno);
  // umask can be read only by setting it, hence the call with 0 and the immediate restore. mkstemp
  // creates the file for its owner alone; fchmod gives it the usual mode, 0644 for a mask of 022.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  int error = 0;
  if (::fchmod(fd, 0666 & ~mask) != 0) error = errno;
  if (error == 0 && !write_all(fd, bytes.data(), bytes.size())) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), name.c_str()) != 0) error = errno;
  if (error == 0) return std::nullopt;
  ::unlink(temp.c_str());
  return failure(error);
}

bool WRITE_FILE(const std::string& name, std::span<const std::uint8_t> bytes) {
  return !REPLACE_FILE(name, bytes);
}

// ENOENT is worded as a missing directory because a replacement creates its file, so the name
// itself need not exist. A code outside the table yields its number.
std::string FILE_ERROR_TEXT(int code) {
  struct Reason {
    int code;
    std::string_view text;
  };
  static constexpr Reason REASONS[] = {
      {EACCES, "доступ запрещен"_cp},
      {EPERM, "операция не разрешена"_cp},
      {EROFS, "диск только для чтения"_cp},
      {ENOSPC, "нет места на диске"_cp},
      {EDQUOT, "превышена дисковая квота"_cp},
      {EISDIR, "под этим именем есть каталог"_cp},
      {ENOENT, "нет такого каталога"_cp},
      {ENOTDIR, "часть пути - не каталог"_cp},
      {ENAMETOOLONG, "слишком длинное имя"_cp},
      {EIO, "ошибка ввода-вывода"_cp},
      {EMFILE, "слишком много открытых файлов"_cp},
      {ENFILE, "слишком много открытых файлов"_cp},
      {EBUSY, "файл занят"_cp},
      {ETXTBSY, "файл занят"_cp},
      {EFBIG, "файл слишком велик"_cp},
  };
  for (const Reason& r : REASONS)
    if (r.code == code) return std::string(r.text);
  return std::string("системная ошибка "_cp) + std::to_string(code);
}

std::optional<std::vector<std::uint8_t>> READ_FILE(const std::string& name, std::size_t max_bytes) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<std::uint8_t> data;
  std::uint8_t chunk[65536];
  while (data.size() < max_bytes) {
    // With max_bytes 70000 the first read asks for 65536 bytes and, if that is filled, the next
    // for 4464. A longer file is cut at the limit without an error.
    const std::size_t want = std::min(sizeof chunk, max_bytes - data.size());
    const ssize_t got = ::read(fd, chunk, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    data.insert(data.end(), chunk, chunk + got);
  }
  ::close(fd);
  return data;
}

std::string FIND_DATA_FILE(const std::string& name) {
  if (name.empty()) return {};
  if (is_regular_file(name)) return name;
  // A name containing a slash is tried only as given; the other directories are for bare names.
  if (name.find('/') != std::string::npos) return {};
  const std::string dir = executable_dir();
  if (!dir.empty() && is_regular_file(dir + "/" + name)) return dir + "/" + name;
  const std::string installed = std::string(VELKORA_DATADIR) + "/" + name;
  if (is_regular_file(installed)) return installed;
  return {};
}

}  // namespace platform
