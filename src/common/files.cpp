// SPDX-License-Identifier: MIT
// Whole-file reads, the Russian reasons of failures, and the search for the
// program's data files (the writes are in file_replace.cpp).
#include "common/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "common/cp866.hpp"

#ifndef VELKORA_DATADIR
#define VELKORA_DATADIR "/usr/local/share/velkora"
#endif
// The data directory as seen from the directory of the installed executable.
#ifndef VELKORA_DATADIR_FROM_BIN
#define VELKORA_DATADIR_FROM_BIN "../share/velkora"
#endif
// The locale directory (compiled catalogues), and the same seen from the executable's.
#ifndef VELKORA_LOCALEDIR
#define VELKORA_LOCALEDIR "/usr/local/share/locale"
#endif
#ifndef VELKORA_LOCALEDIR_FROM_BIN
// Joined to the executable's directory by catalogue_places, so for /opt/v/bin it leads to
// /opt/v/share/locale.
#define VELKORA_LOCALEDIR_FROM_BIN "../share/locale"
#endif

namespace platform {

namespace {

// Reads until the end or max_bytes.
Result<> read_all(int fd, std::size_t max_bytes, std::vector<std::uint8_t>& data) {
  std::uint8_t chunk[65536];
  while (data.size() < max_bytes) {
    // Never asks for more than is still allowed: with max_bytes 100000 the first read asks for
    // 65536 and, if that is filled, the next for 34464. A longer file is cut at the limit and
    // still counts as a success.
    const std::size_t want = std::min(sizeof chunk, max_bytes - data.size());
    const ssize_t got = ::read(fd, chunk, want);
    if (got < 0) {
      // A signal came before any byte was read, so nothing is lost by asking again.
      if (errno == EINTR) continue;
      return last_error("read");
    }
    if (got == 0) break;
    data.insert(data.end(), chunk, chunk + got);
  }
  return {};
}

// Sorts a system error into a fault. The split matters to read_first_usable, which passes over
// MISSING without a trace but remembers the first of the other faults. A path through something
// that is no directory, or a name too long to exist, therefore counts as MISSING.
void fail(DataFile& r, int error) {
  r.code = error;
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG: r.fault = FileFault::MISSING; break;
    case EACCES:
    case EPERM: r.fault = FileFault::DENIED; break;
    case ENXIO:
    case ENODEV: r.fault = FileFault::SPECIAL; break;
    default: r.fault = FileFault::READFAIL; break;
  }
}

// false (and the fault set) for anything but a regular file.
bool regular(DataFile& r, mode_t mode) {
  if (S_ISREG(mode)) return true;
  r.fault = S_ISDIR(mode) ? FileFault::DIRECTORY : FileFault::SPECIAL;
  // No call failed for a FIFO, device or socket, so there is no error number to give.
  r.code = S_ISDIR(mode) ? EISDIR : 0;
  return false;
}

// A regular file's bytes into r, or why it cannot be read. Anything but a
// regular file is refused before it is opened; the open itself does not wait
// (a FIFO put in the file's place meanwhile is caught by fstat before any read).
void read_regular(const std::string& path, std::size_t max_bytes, DataFile& r) {
  // Set before anything can fail, so that a failure also tells which place it was.
  r.path = path;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(r, errno);
  if (!regular(r, st.st_mode)) return;
  const Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return fail(r, errno);
  // The name may have been given to another file since the stat, so the kind is checked again on
  // the descriptor, which can no longer change.
  if (::fstat(fd.get(), &st) != 0) {
    fail(r, errno);
  } else if (regular(r, st.st_mode)) {
    if (const auto read = read_all(fd.get(), max_bytes, r.bytes)) {
      r.fault = FileFault::NONE;
      r.code = 0;
    } else {
      fail(r, read.error().code);
    }
  }
  // A read that fails midway has already appended bytes; they are dropped so that a failed result
  // never carries part of a file.
  if (r.fault != FileFault::NONE) r.bytes.clear();
}

// The kernel's link to the running program gives its path, and the part before the last slash is
// returned. readlink adds no terminating zero, hence the string is built from the length. Empty
// when the link cannot be read; callers then leave out the places relative to the executable.
std::string executable_dir() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<std::size_t>(n));
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string{} : path.substr(0, slash);
}

}  // namespace

Result<> write_all(int fd, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  // A write may take only part: of 10 bytes, if 4 are taken, p moves on by 4 and 6 remain. With n
  // 0 no call is made and the result is success.
  while (n > 0) {
    const ssize_t done = ::write(fd, p, n);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return last_error("write");
    // Without this a write that takes nothing would repeat forever; errno is not set in that case,
    // so EIO stands in.
    if (done == 0) return SysError{EIO, "write"};
    p += done;
    n -= static_cast<std::size_t>(done);
  }
  return {};
}

FileError file_error(SysError e) { return FileError{e.code, file_error_text(e.code), std::strerror(e.code), e.call}; }

// Needs the whole st_mode, since the file type bits decide, not the permissions.
FileError not_regular_file(unsigned mode) {
  if (S_ISDIR(mode)) return file_error({EISDIR, "stat"});
  if (S_ISFIFO(mode)) return {0, std::string(TR_ORIGINAL("files:40", "под этим именем канал (FIFO), а не файл")), "it is a FIFO, not a regular file", "stat"};
  if (S_ISSOCK(mode)) return {0, std::string(TR_ORIGINAL("files:40", "под этим именем сокет, а не файл")), "it is a socket, not a regular file", "stat"};
  if (S_ISCHR(mode) || S_ISBLK(mode))
    return {0, std::string(TR_ORIGINAL("files:40", "под этим именем устройство, а не файл")), "it is a device, not a regular file", "stat"};
  return {0, std::string(TR_ORIGINAL("files:40", "под этим именем не обычный файл")), "it is not a regular file", "stat"};
}

std::string file_error_text(int code) {
  struct Reason {
    int code;
    std::string_view text;
  };
  // ENOENT reads as a missing directory because a replace accepts an absent file as a new name;
  // creating its temporary then fails this way when the directory is absent.
  static constexpr Reason REASONS[] = {
      {EACCES, TR_ORIGINAL("files:40", "доступ запрещен")},
      {EPERM, TR_ORIGINAL("files:40", "операция не разрешена")},
      {EROFS, TR_ORIGINAL("files:40", "диск только для чтения")},
      {ENOSPC, TR_ORIGINAL("files:40", "нет места на диске")},
      {EDQUOT, TR_ORIGINAL("files:40", "превышена дисковая квота")},
      {EISDIR, TR_ORIGINAL("files:40", "под этим именем есть каталог")},
      {ENOENT, TR_ORIGINAL("files:40", "нет такого каталога")},
      {ENOTDIR, TR_ORIGINAL("files:40", "часть пути - не каталог")},
      {ENAMETOOLONG, TR_ORIGINAL("files:40", "слишком длинное имя")},
      {EIO, TR_ORIGINAL("files:40", "ошибка ввода-вывода")},
      {EMFILE, TR_ORIGINAL("files:40", "слишком много открытых файлов")},
      {ENFILE, TR_ORIGINAL("files:40", "слишком много открытых файлов")},
      {EBUSY, TR_ORIGINAL("files:40", "файл занят")},
      {ETXTBSY, TR_ORIGINAL("files:40", "файл занят")},
      {EFBIG, TR_ORIGINAL("files:40", "файл слишком велик")},
      {ENXIO, TR_ORIGINAL("files:40", "нет устройства или читателя канала")},
      {EPIPE, TR_ORIGINAL("files:40", "читатель канала закрыл его")},
  };
  for (const Reason& r : REASONS)
    if (r.code == code) return std::string(r.text);
  std::string text;  // appended to: clang 14 crashes on a string initialised from a _cp literal
  text += TR_ORIGINAL("files:40", "системная ошибка %1");
  // The text must contain %1, or replace would throw for a position out of range. An unlisted code
  // such as 22 is put in its place.
  return text.replace(text.find("%1"), 2, std::to_string(code));
}

Result<std::string> read_system_file(const std::string& path, std::size_t max_bytes) {
  const Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return last_error("open");
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return last_error("fstat");
  if (!S_ISREG(st.st_mode)) return SysError{ENOENT, "fstat"};
  std::vector<std::uint8_t> data;
  // Read to the end rather than by st_size, as files under /proc commonly report a size of 0.
  if (auto read = read_all(fd.get(), max_bytes, data); !read) return read.error();
  return std::string(data.begin(), data.end());
}

// Has no check of the file's kind. A directory can be opened but not read, so it gives nullopt
// too; a file over max_bytes is cut, not refused.
std::optional<std::vector<std::uint8_t>> read_file(const std::string& name, std::size_t max_bytes) {
  const Fd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  std::vector<std::uint8_t> data;
  if (!read_all(fd.get(), max_bytes, data)) return std::nullopt;
  return data;
}

std::vector<std::string> data_file_places(const std::string& name) {
  // With no places, read_first_usable returns its initial MISSING result with an empty path.
  if (name.empty()) return {};
  std::vector<std::string> places{name};
  if (name.find('/') != std::string::npos) return places;
  const auto add = [&places](std::string place) {
    if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(std::move(place));
  };
  if (const std::string dir = executable_dir(); !dir.empty()) {
    add(dir + "/" + name);
    // Normalised as text, without touching the disk, so that repeats can be found: from
    // /usr/local/bin this gives /usr/local/share/velkora/name, equal to the default configured
    // place, which is then not added again.
    add((std::filesystem::path(dir) / VELKORA_DATADIR_FROM_BIN / name).lexically_normal().string());
  }
  add(std::string(VELKORA_DATADIR) + "/" + name);
  return places;
}

// Unlike data files, catalogues are not looked for relative to the current directory.
std::vector<std::string> catalogue_places(const std::string& language) {
  const std::string tail = "/" + language + "/LC_MESSAGES/velkora.mo";
  std::vector<std::string> places;
  const auto add = [&places](std::string place) {
    if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(std::move(place));
  };
  if (const std::string dir = executable_dir(); !dir.empty()) {
    add(dir + "/locale" + tail);
    add((std::filesystem::path(dir) / VELKORA_LOCALEDIR_FROM_BIN).lexically_normal().string() + tail);
  }
  add(std::string(VELKORA_LOCALEDIR) + tail);
  return places;
}

DataFile read_first_usable(const std::vector<std::string>& places, std::size_t max_bytes) {
  DataFile first_failure;
  for (const auto& place : places) {
    DataFile r;
    read_regular(place, max_bytes, r);
    if (r.fault == FileFault::NONE) return r;
    // Only the first telling failure is kept: places that are DENIED, missing and a directory give
    // DENIED. A later readable place still wins, as the loop goes on.
    if (r.fault != FileFault::MISSING && first_failure.fault == FileFault::MISSING)
      first_failure = std::move(r);
  }
  return first_failure;
}

DataFile read_data_file(const std::string& name, std::size_t max_bytes) {
  return read_first_usable(data_file_places(name), max_bytes);
}

}  // namespace platform
