// A stand-in for the kernel's parport driver, loaded into the program with
// LD_PRELOAD by the tests only. It answers open, stat, ioctl and close on one
// fake device (FAKE_PARPORT_DEVICE, e.g. /dev/parport0) as a port with a loopback
// plug, answers the port's base-addr file under /proc, and records every
// request. Everything else goes on to the C library.
//
// Behaviour, from the environment at start and from the test through the
// exported fake_parport_* functions:
//   FAKE_PARPORT_DEVICE      the device path (none: the stand-in does nothing,
//                            until a test in the process calls fake_parport_reset)
//   FAKE_PARPORT_BASE        base-addr's first number (default 888); "none": no file
//   FAKE_PARPORT_OPEN_ERRNO  open fails with this errno
//   FAKE_PARPORT_CLAIM_ERRNO PPCLAIM fails with this errno
//   FAKE_PARPORT_NOTTY       every request fails with ENOTTY (not a parport)
//   FAKE_PARPORT_OPEN_WAITS  an open without O_NONBLOCK waits (a minute), as a
//                            serial line does for its carrier
//   FAKE_PARPORT_FAIL_AFTER  after this many register requests, every request fails with ENODEV
// fake_parport_remove: the port goes away as the kernel has it (a USB adapter
// pulled out): register requests still succeed and read 00h; PPGETMODES fails.
//   FAKE_PARPORT_GID         the device's group (default 7)
//   FAKE_PARPORT_EUID        geteuid() answers this (real and effective ids differ)
//   FAKE_PARPORT_LOG         every request is also appended to this file
// ioperm always fails with EPERM: no test may reach real I/O ports.
//
// It also stands in for a printer device of the kernel's lp driver that is not
// ready (fake_printer_reset): every write fails with EAGAIN, and poll, which
// that driver does not support, answers "ready" at once.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct State {
  bool loaded = false;
  std::string device;
  std::string base = "888";
  int open_errno = 0, claim_errno = 0, gid = 7;
  bool notty = false, open_waits = false;
  long fail_after = -1;  // register requests left before ENODEV; -1: never
  long euid = -1;
  std::string log_path;
  int fd = -1;           // the open device, -1 if none
  bool claimed = false;
  unsigned char data = 0, control = 0x0C;
  bool reverse = false;
  bool removed = false;  // the port went away: requests succeed, read 00h, and only PPGETMODES fails
  std::string log;
};

State& state() {
  static State s;
  if (!s.loaded) {
    s.loaded = true;
    auto env = [](const char* name) { return std::getenv(name); };
    if (env("FAKE_PARPORT_DEVICE")) s.device = env("FAKE_PARPORT_DEVICE");
    if (env("FAKE_PARPORT_BASE")) s.base = env("FAKE_PARPORT_BASE");
    if (env("FAKE_PARPORT_OPEN_ERRNO")) s.open_errno = std::atoi(env("FAKE_PARPORT_OPEN_ERRNO"));
    if (env("FAKE_PARPORT_CLAIM_ERRNO")) s.claim_errno = std::atoi(env("FAKE_PARPORT_CLAIM_ERRNO"));
    if (env("FAKE_PARPORT_NOTTY")) s.notty = true;
    if (env("FAKE_PARPORT_OPEN_WAITS")) s.open_waits = true;
    if (env("FAKE_PARPORT_FAIL_AFTER")) s.fail_after = std::atol(env("FAKE_PARPORT_FAIL_AFTER"));
    if (env("FAKE_PARPORT_GID")) s.gid = std::atoi(env("FAKE_PARPORT_GID"));
    if (env("FAKE_PARPORT_EUID")) s.euid = std::atol(env("FAKE_PARPORT_EUID"));
    if (env("FAKE_PARPORT_LOG")) s.log_path = env("FAKE_PARPORT_LOG");
  }
  return s;
}

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// One line per request: its name, its byte (if any) and the monotonic time in ns.
void record(const char* what, int value = -1) {
  State& s = state();
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  char line[96];
  const unsigned long long ns =
      static_cast<unsigned long long>(ts.tv_sec) * 1000000000ULL + static_cast<unsigned long long>(ts.tv_nsec);
  const int n = value < 0 ? std::snprintf(line, sizeof line, "%s @%llu\n", what, ns)
                          : std::snprintf(line, sizeof line, "%s %02X @%llu\n", what, value, ns);
  s.log.append(line, static_cast<std::size_t>(n));
  if (!s.log_path.empty()) {
    static auto real_open = next<int (*)(const char*, int, ...)>("open");
    const int fd = real_open(s.log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      [[maybe_unused]] const auto w = ::write(fd, line, static_cast<std::size_t>(n));
      ::close(fd);
    }
  }
}

bool is_base_file(const char* path) {
  const State& s = state();
  const char* slash = std::strrchr(s.device.c_str(), '/');
  const std::string name = slash ? slash + 1 : s.device;
  return !s.device.empty() && s.base != "none" && path &&
         std::string(path) == "/proc/sys/dev/parport/" + name + "/base-addr";
}

int base_file() {
  const std::string text = state().base + "\t1912\n";
  const int fd = ::memfd_create("fake-base-addr", MFD_CLOEXEC);
  if (fd < 0) return -1;
  [[maybe_unused]] const auto w = ::write(fd, text.data(), text.size());
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

// The printer device that is never ready: its path, its descriptor and the writes tried.
struct Printer {
  std::string path;
  int fd = -1;
  long writes = 0;
};
Printer& printer() {
  static Printer p;
  return p;
}

// The fake's answer to an open of path, or -2 when the path is not the fake's.
int fake_open(const char* path, int flags) {
  State& s = state();
  if (is_base_file(path)) return base_file();
  if (path && !printer().path.empty() && printer().path == path) {
    printer().fd = ::memfd_create("fake-printer", MFD_CLOEXEC);
    return printer().fd;
  }
  if (!path || s.device.empty() || s.device != path) return -2;
  if (s.open_waits && (flags & O_NONBLOCK) == 0) ::sleep(60);
  if (s.open_errno != 0) {
    record("open-refused", s.open_errno);
    errno = s.open_errno;
    return -1;
  }
  const int fd = ::memfd_create("fake-parport", MFD_CLOEXEC);
  if (fd < 0) return -1;
  s.fd = fd;
  s.claimed = false;
  record("open");
  return fd;
}

int fail(int error) {
  errno = error;
  return -1;
}

int fake_ioctl(unsigned long request, void* arg) {
  State& s = state();
  auto* byte = static_cast<unsigned char*>(arg);
  if (s.notty) {
    record("refused-notty");
    return fail(ENOTTY);
  }
  const bool reg = request == PPRDATA || request == PPWDATA || request == PPRSTATUS ||
                   request == PPRCONTROL || request == PPWCONTROL || request == PPDATADIR;
  if (reg && s.fail_after == 0) {
    record("ENODEV");
    return fail(ENODEV);
  }
  if (reg && s.fail_after > 0) --s.fail_after;
  if (reg && !s.claimed) {
    record("unclaimed");
    return fail(EINVAL);
  }
  // The kernel's stand-in operations for a port that is gone.
  if (s.removed && request == PPGETMODES) {
    record("ENODEV");
    return fail(ENODEV);
  }
  if (s.removed && reg) {
    if (request == PPRDATA || request == PPRSTATUS || request == PPRCONTROL) *byte = 0;
    record("dead");
    return 0;
  }
  switch (request) {
    case PPEXCL: record("PPEXCL"); return 0;
    case PPCLAIM:
      if (s.claim_errno != 0) {
        record("PPCLAIM-refused", s.claim_errno);
        return fail(s.claim_errno);
      }
      s.claimed = true;
      record("PPCLAIM");
      return 0;
    case PPRELEASE: s.claimed = false; record("PPRELEASE"); return 0;
    case PPRDATA: *byte = s.data; record("PPRDATA", *byte); return 0;
    case PPWDATA: s.data = *byte; record("PPWDATA", *byte); return 0;
    case PPRSTATUS:
      *byte = static_cast<unsigned char>((((s.data & 0x1F) << 3) ^ 0x80) | 0x07);
      record("PPRSTATUS", *byte);
      return 0;
    case PPRCONTROL: *byte = static_cast<unsigned char>(s.control & 0x0F); record("PPRCONTROL", *byte); return 0;
    case PPWCONTROL: s.control = static_cast<unsigned char>(*byte & 0x0F); record("PPWCONTROL", *byte); return 0;
    case PPGETMODES:
      *static_cast<unsigned*>(arg) = PARPORT_MODE_PCSPP | PARPORT_MODE_TRISTATE;
      record("PPGETMODES");
      return 0;
    case PPDATADIR:
      s.reverse = *static_cast<int*>(arg) != 0;
      record("PPDATADIR", s.reverse ? 1 : 0);
      return 0;
    default: record("unknown"); return fail(ENOTTY);
  }
}

void fake_stat(struct stat* st) {
  std::memset(st, 0, sizeof *st);
  st->st_mode = S_IFCHR | 0660;
  st->st_gid = static_cast<gid_t>(state().gid);
  st->st_rdev = makedev(99, 0);
}

}  // namespace

extern "C" {

// ---- control from a test in the same process ----

void fake_parport_reset(const char* device) {
  State& s = state();
  s.device = device ? device : "";
  s.base = "888";
  s.open_errno = s.claim_errno = 0;
  s.notty = false;
  s.fail_after = -1;
  s.data = 0;
  s.control = 0x0C;
  s.reverse = false;
  s.removed = false;
  s.log.clear();
}
void fake_parport_fail_after(long requests) { state().fail_after = requests; }
void fake_parport_remove() { state().removed = true; }
void fake_parport_base(const char* base) { state().base = base; }
void fake_parport_open_errno(int error) { state().open_errno = error; }
void fake_parport_claim_errno(int error) { state().claim_errno = error; }
void fake_printer_reset(const char* path) { printer() = Printer{path ? path : "", -1, 0}; }
long fake_printer_writes() { return printer().writes; }
const char* fake_parport_log() { return state().log.c_str(); }
int fake_parport_claimed() { return state().claimed ? 1 : 0; }
int fake_parport_open() { return state().fd >= 0 ? 1 : 0; }

// ---- the interposed calls ----

// open and open64 alike: the fake's answer, or the C library's.
#define FAKE_OPEN(NAME)                                                   \
  int NAME(const char* path, int flags, ...) {                            \
    const int fd = fake_open(path, flags);                                       \
    if (fd != -2) return fd;                                              \
    va_list ap;                                                           \
    va_start(ap, flags);                                                  \
    const auto mode = static_cast<mode_t>(va_arg(ap, int));               \
    va_end(ap);                                                           \
    static auto real = next<int (*)(const char*, int, ...)>(#NAME);       \
    return real(path, flags, mode);                                       \
  }
FAKE_OPEN(open)
FAKE_OPEN(open64)

int __open_2(const char* path, int flags) {
  const int fd = fake_open(path, flags);
  if (fd != -2) return fd;
  static auto real = next<int (*)(const char*, int)>("__open_2");
  return real(path, flags);
}

int stat(const char* path, struct stat* st) {
  if (!state().device.empty() && state().device == path) {
    fake_stat(st);
    return 0;
  }
  static auto real = next<int (*)(const char*, struct stat*)>("stat");
  return real(path, st);
}

int stat64(const char* path, struct stat64* st) {
  if (!state().device.empty() && state().device == path) {
    fake_stat(reinterpret_cast<struct stat*>(st));
    return 0;
  }
  static auto real = next<int (*)(const char*, struct stat64*)>("stat64");
  return real(path, st);
}

int ioctl(int fd, unsigned long request, ...) {
  va_list ap;
  va_start(ap, request);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  if (fd >= 0 && fd == state().fd) return fake_ioctl(request, arg);
  static auto real = next<int (*)(int, unsigned long, ...)>("ioctl");
  return real(fd, request, arg);
}

int close(int fd) {
  State& s = state();
  if (fd >= 0 && fd == printer().fd) printer().fd = -1;
  if (fd >= 0 && fd == s.fd) {
    record(s.claimed ? "close-claimed" : "close");
    s.fd = -1;
    s.claimed = false;
  }
  static auto real = next<int (*)(int)>("close");
  return real(fd);
}

ssize_t write(int fd, const void* data, size_t size) {
  if (fd >= 0 && fd == printer().fd) {
    ++printer().writes;
    errno = EAGAIN;
    return -1;
  }
  static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  return real(fd, data, size);
}

// The C library declares poll's array write-only, so g++ takes reading it for
// a read of uninitialised memory.
#ifndef __clang__
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
int poll(struct pollfd* fds, nfds_t count, int timeout) {
  if (count == 1 && fds[0].fd >= 0 && fds[0].fd == printer().fd) {
    fds[0].revents = static_cast<short>(fds[0].events & POLLOUT);
    return 1;
  }
  static auto real = next<int (*)(struct pollfd*, nfds_t, int)>("poll");
  return real(fds, count, timeout);
}
#ifndef __clang__
#pragma GCC diagnostic pop
#endif

uid_t geteuid() {
  if (state().euid >= 0) return static_cast<uid_t>(state().euid);
  static auto real = next<uid_t (*)()>("geteuid");
  return real();
}

int ioperm(unsigned long from, unsigned long count, int on) {
  char what[48];
  std::snprintf(what, sizeof what, "ioperm %lX %lu %d", from, count, on);
  record(what);
  errno = EPERM;
  return -1;
}

}  // extern "C"
