// SPDX-License-Identifier: MIT
// Replacing files safely: only regular files (or new names) are replaced, a
// symlink's target is replaced and the link kept, the old file's mode is kept,
// the new contents are complete on the disk before they take the name, and no
// temporary file outlives the write, not even one cut off by a signal.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string_view>
#include <utility>

#include "common/cp866.hpp"
#include "common/numbers.hpp"
#include "common/files.hpp"
#include "common/fatal_cleanup.hpp"

namespace platform {

namespace {

// ---- temporary names, and their removal on the ending signals ----------------

// Named temporaries in use, for the signal path: a slot holds a path once its
// flag is set, and the path is complete before the flag is.
constexpr std::size_t TEMP_SLOTS = 8;
struct TempSlot {
  std::atomic<bool> used{false};
  char path[PATH_MAX];
};
std::array<TempSlot, TEMP_SLOTS> g_temps;
std::array<std::atomic<bool>, TEMP_SLOTS> g_slot_taken{};

// Async-signal-safe: only unlink().
void remove_temps() {
  for (TempSlot& slot : g_temps)
    if (slot.used.exchange(false)) ::unlink(slot.path);
}

// Takes a slot for path; -1 when all are taken (the temporary is then only
// removed by the normal ways out and the next sweep).
int remember_temp(const std::string& path) {
  static const bool registered = signals::add_cleanup(remove_temps);
  (void)registered;
  if (path.size() >= PATH_MAX) return -1;
  for (std::size_t i = 0; i < TEMP_SLOTS; ++i) {
    bool expected = false;
    if (!g_slot_taken[i].compare_exchange_strong(expected, true)) continue;
    std::memcpy(g_temps[i].path, path.c_str(), path.size() + 1);
    g_temps[i].used.store(true);
    return static_cast<int>(i);
  }
  return -1;
}

void forget_temp(int slot) {
  if (slot < 0) return;
  g_temps[static_cast<std::size_t>(slot)].used.store(false);
  g_slot_taken[static_cast<std::size_t>(slot)].store(false);
}

constexpr std::string_view TEMP_PREFIX = ".velkora.";
constexpr std::size_t TEMP_RANDOM = 6;
// A temporary left by a process that still runs is swept only after this long.
constexpr std::time_t STALE_SECONDS = 3600;
std::atomic<bool> g_unnamed{true};

std::string random_suffix() {
  static std::mt19937_64 rng{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
  static constexpr char ALNUM[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string s;
  for (std::size_t i = 0; i < TEMP_RANDOM; ++i) s += ALNUM[rng() % (sizeof ALNUM - 1)];
  return s;
}

std::string temp_name(const std::string& dir) {
  return dir + "/" + std::string(TEMP_PREFIX) + std::to_string(::getpid()) + "." + random_suffix();
}

// The process id in a name of the temporaries' pattern, or -1.
long temp_owner(std::string_view name) {
  if (name.substr(0, TEMP_PREFIX.size()) != TEMP_PREFIX) return -1;
  name.remove_prefix(TEMP_PREFIX.size());
  const std::size_t dot = name.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot > 10 || name.size() - dot - 1 != TEMP_RANDOM) return -1;
  const auto pid = decimal_number(name.substr(0, dot), 9'999'999'999);
  if (!pid) return -1;
  for (const char c : name.substr(dot + 1))
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return -1;
  return static_cast<long>(*pid);
}

}  // namespace

bool is_temporary_name(std::string_view name) { return temp_owner(name) >= 0; }

void use_unnamed_temporaries(bool on) { g_unnamed.store(on); }

int sweep_temporaries(const std::string& dir) {
  const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return 0;
  DIR* d = ::fdopendir(dfd);
  if (!d) {
    ::close(dfd);
    return 0;
  }
  int removed = 0;
  const std::time_t now = std::time(nullptr);
  while (const dirent* e = ::readdir(d)) {
    const long pid = temp_owner(e->d_name);
    if (pid < 0 || pid == ::getpid()) continue;
    struct stat st {};
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    const bool gone = pid == 0 || pid > INT_MAX || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
    if (gone || now - st.st_mtime > STALE_SECONDS) removed += ::unlinkat(dfd, e->d_name, 0) == 0;
  }
  ::closedir(d);
  return removed;
}

namespace {

FileError failure(const char* call) { return file_error(last_error(call)); }

std::string dir_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Where the bytes for a name go: the name itself, or the end of its chain of
// symlinks, and what is there now.
struct Target {
  std::string path;
  bool exists = false;
  struct stat st {};
};

// A symlink is followed as the kernel's protected_symlinks rule would allow:
// not one in a sticky directory that others may write (such as /tmp) unless it
// belongs to this user or to the directory's owner.
bool may_follow(const std::string& link, const struct stat& link_st) {
  struct stat dir_st {};
  if (::stat(dir_of(link).c_str(), &dir_st) != 0) return false;
  const bool shared = (dir_st.st_mode & S_ISVTX) && (dir_st.st_mode & S_IWOTH);
  return !shared || link_st.st_uid == ::geteuid() || link_st.st_uid == dir_st.st_uid;
}

Result<void, FileError> resolve(const std::string& name, Target& t) {
  t.path = name;
  for (int hops = 0;; ++hops) {
    if (::lstat(t.path.c_str(), &t.st) != 0) {
      if (errno != ENOENT) return failure("lstat");
      t.exists = false;
      return {};
    }
    if (!S_ISLNK(t.st.st_mode)) break;
    if (hops >= 40) return file_error({ELOOP, "readlink"});
    if (!may_follow(t.path, t.st))
      return FileError{EACCES, std::string(TR_ORIGINAL("files:40", "ссылка в общем каталоге принадлежит другому")),
                       "a symlink in a shared sticky directory that belongs to another user", "lstat"};
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(t.path.c_str(), buf, sizeof buf);
    if (n < 0) return failure("readlink");
    if (static_cast<std::size_t>(n) >= sizeof buf) return file_error({ENAMETOOLONG, "readlink"});
    std::string next(buf, static_cast<std::size_t>(n));
    t.path = next.front() == '/' ? next : dir_of(t.path) + "/" + next;
  }
  if (!S_ISREG(t.st.st_mode)) return not_regular_file(t.st.st_mode);
  t.exists = true;
  return {};
}

// SIGXFSZ ignored while files are written, so that a file size limit fails
// the write (EFBIG) instead of ending the program.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    saved_ = ::sigaction(SIGXFSZ, &ignore, &old_) == 0;
  }
  ~FileSizeSignalIgnored() {
    if (saved_) ::sigaction(SIGXFSZ, &old_, nullptr);
  }
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction old_ {};
  bool saved_ = false;
};

// One file of a write in progress: its new contents in a temporary file that
// is unnamed (O_TMPFILE) until it is linked under a temporary name, or named
// from the start where the file system has no unnamed ones.
class Pending {
 public:
  Pending() = default;
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;
  ~Pending() { discard(); }

  // Resolves the target and writes the bytes to the temporary, flushed to the disk.
  Result<void, FileError> write(const std::string& name, std::span<const std::uint8_t> bytes) {
    if (name.empty()) return file_error({ENOENT, "open"});
    if (auto r = resolve(name, target_); !r) return r;
    const std::string dir = dir_of(target_.path);
    // Stale temporaries of earlier runs that were killed go first (an unnamed
    // one has a name too, between its link and its rename).
    sweep_temporaries(dir);
    if (g_unnamed.load()) fd_.reset(::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (!fd_) {
      // No unnamed temporary files here: a named one.
      if (g_unnamed.load() && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return failure("open");
      if (auto r = create_named(dir); !r) return r;
    }
    return fill(bytes);
  }

  // Gives the unnamed temporary a name beside the target: through /proc, else
  // by its descriptor (which needs CAP_DAC_READ_SEARCH). Where neither works
  // (no /proc mounted, no capability), the bytes go again into a named
  // temporary.
  Result<void, FileError> link(std::span<const std::uint8_t> bytes) {
    if (!named_.empty()) return {};
    const std::string dir = dir_of(target_.path);
    const std::string proc = "/proc/self/fd/" + std::to_string(fd_.get());
    auto linked = take_name(dir, [&](const std::string& name) {
      if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
      if (errno != ENOENT) return false;
      return ::linkat(fd_.get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
    }, "linkat");
    if (linked || (linked.error().code != ENOENT && linked.error().code != EPERM)) return linked;
    fd_.reset();
    if (auto r = create_named(dir); !r) return r;
    return fill(bytes);
  }

  // The temporary takes the target's name.
  Result<void, FileError> commit() {
    if (auto r = fd_.close(); !r) return file_error(r.error());
    if (::rename(named_.c_str(), target_.path.c_str()) != 0) return failure("rename");
    forget_temp(std::exchange(slot_, -1));
    named_.clear();
    return {};
  }

  const std::string& target() const { return target_.path; }

 private:
  // The temporary gets the old file's owner (where allowed) and mode, or a new
  // file's (the umask's), and the bytes, flushed to the disk.
  Result<void, FileError> fill(std::span<const std::uint8_t> bytes) {
    SysError error{};
    if (target_.exists) {
      // Only root may give a file away; anyone else keeps it as their own.
      [[maybe_unused]] const int owned = ::fchown(fd_.get(), target_.st.st_uid, target_.st.st_gid);
      if (::fchmod(fd_.get(), target_.st.st_mode & 0777) != 0) error = last_error("fchmod");
    } else if (!named_.empty()) {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      if (::fchmod(fd_.get(), 0666 & ~mask) != 0) error = last_error("fchmod");
    }
    if (error.code == 0) {
      if (auto r = write_all(fd_.get(), bytes.data(), bytes.size()); !r) error = r.error();
    }
    if (error.code == 0 && ::fsync(fd_.get()) != 0) error = last_error("fsync");
    if (error.code != 0) return file_error(error);
    return {};
  }

  Result<void, FileError> create_named(const std::string& dir) {
    return take_name(dir, [&](const std::string& name) {
      fd_.reset(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
      return fd_.is_open();
    }, "open");
  }

  // Makes a new temporary name in dir with make(name), which creates it and
  // fails with EEXIST when the name is taken; the name is known to the signal
  // path before it exists.
  template <typename Make>
  Result<void, FileError> take_name(const std::string& dir, Make make, const char* call) {
    for (int tries = 0; tries < 16; ++tries) {
      const std::string name = temp_name(dir);
      slot_ = remember_temp(name);
      if (make(name)) {
        named_ = name;
        return {};
      }
      const SysError error = last_error(call);
      forget_temp(std::exchange(slot_, -1));
      if (error.code != EEXIST) return file_error(error);
    }
    return file_error({EEXIST, call});
  }

  void discard() {
    fd_.reset();
    if (!named_.empty()) ::unlink(named_.c_str());
    named_.clear();
    forget_temp(std::exchange(slot_, -1));
  }

  Target target_;
  Fd fd_;
  std::string named_;  // the temporary's name, once it has one
  int slot_ = -1;
};

// fsync of a directory. One that cannot be opened for reading cannot be
// synced and is left as it is; a file system that cannot sync directories
// (EINVAL) is no failure.
Result<void, FileError> sync_directory(const std::string& dir) {
  const Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return {};
  if (::fsync(fd.get()) != 0 && errno != EINVAL) return failure("fsync");
  return {};
}

}  // namespace

std::vector<SetFailure> replace_files(std::span<const FileBytes> files) {
  const FileSizeSignalIgnored no_size_signal;
  std::vector<Pending> pending(files.size());
  std::vector<SetFailure> failed;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (auto r = pending[i].write(files[i].name, files[i].bytes); !r) failed.push_back({i, std::move(r.error())});
  if (!failed.empty()) return failed;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (auto r = pending[i].link(files[i].bytes); !r) failed.push_back({i, std::move(r.error())});
  if (!failed.empty()) return failed;
  // Every file is complete: they take their names one after the other.
  std::vector<std::size_t> renamed;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (auto r = pending[i].commit(); !r)
      failed.push_back({i, std::move(r.error())});
    else
      renamed.push_back(i);
  }
  // Each directory that took a name is synced, so that the names survive a
  // crash too; a sync that fails fails every file renamed into it.
  std::vector<std::string> synced;
  for (const std::size_t i : renamed) {
    const std::string dir = dir_of(pending[i].target());
    if (std::find(synced.begin(), synced.end(), dir) != synced.end()) continue;
    synced.push_back(dir);
    const auto done = sync_directory(dir);
    if (done) continue;
    for (const std::size_t j : renamed)
      if (dir_of(pending[j].target()) == dir) failed.push_back({j, done.error()});
  }
  std::sort(failed.begin(), failed.end(), [](const SetFailure& a, const SetFailure& b) { return a.index < b.index; });
  return failed;
}

Result<WriteTarget, FileError> write_target(const std::string& name) {
  Target t;
  if (auto r = resolve(name, t); !r) return r.error();
  return WriteTarget{t.path, t.exists};
}

Result<void, FileError> replace_file(const std::string& name, std::span<const std::uint8_t> bytes) {
  const FileBytes one{name, bytes};
  auto failed = replace_files({&one, 1});
  if (failed.empty()) return {};
  return std::move(failed.front().error);
}

bool write_file(const std::string& name, std::span<const std::uint8_t> bytes) {
  return replace_file(name, bytes).ok();
}

}  // namespace platform
