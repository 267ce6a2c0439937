// Whole-file writes and reads, and the search for the program's data files.
#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

#ifndef VELKORA_DATADIR
#define VELKORA_DATADIR "/usr/local/share/velkora"
#endif

namespace platform {

namespace {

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
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<std::size_t>(n));
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string{} : path.substr(0, slash);
}

}  // namespace

bool WRITE_FILE(const std::string& name, std::span<const std::uint8_t> bytes) {
  if (name.empty()) return false;
  // The new contents go to a temporary file beside the target, which then
  // replaces the target in one step.
  std::string temp = name + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  bool ok = ::fchmod(fd, 0666 & ~mask) == 0;
  ok = ok && write_all(fd, bytes.data(), bytes.size());
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temp.c_str(), name.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

std::optional<std::vector<std::uint8_t>> READ_FILE(const std::string& name, std::size_t max_bytes) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<std::uint8_t> data;
  std::uint8_t chunk[65536];
  while (data.size() < max_bytes) {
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
  if (name.find('/') != std::string::npos) return {};
  const std::string dir = executable_dir();
  if (!dir.empty() && is_regular_file(dir + "/" + name)) return dir + "/" + name;
  const std::string installed = std::string(VELKORA_DATADIR) + "/" + name;
  if (is_regular_file(installed)) return installed;
  return {};
}

}  // namespace platform
