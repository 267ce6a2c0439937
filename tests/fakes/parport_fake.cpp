// SPDX-License-Identifier: MIT
// A stand-in for the kernel's parport driver, loaded into the program with
// LD_PRELOAD by the tests only. It answers open, stat, ioctl and close on its
// fake devices as ports with a data loopback plug (data bits 0 … 4 on the
// status lines 3 … 7, so a test sets any status through the data), answers each port's base-addr
// file under /proc, and records every request. Everything else goes on to the
// C library.
//
// It answers as the kernel's ppdev does: open succeeds on any node (the port
// is looked up only later); PPGETMODES needs no claim and fails with ENODEV
// when no port is behind the node; PPCLAIM after PPEXCL fails with ENXIO both
// when another driver (lp, another program) has the port and when no port is
// behind the node; register requests without a claim fail with EINVAL; the
// claim enables the port's interrupt (control bit 4 on the chip), while
// PPRCONTROL gives the driver's copy of the four control lines only.
//
// Behaviour, from the environment at start and from the test through the
// exported fake_parport_* functions:
//   FAKE_PARPORT_DEVICE      the device path, or several separated by ':' (the
//                            device number is 99:N for a name ending in
//                            parportN, else 99:n-1 for the n-th); none: the
//                            stand-in does nothing, until a test in the process
//                            calls fake_parport_reset. The base-addr file of a
//                            device R/dev/parportN is R/proc/sys/dev/parport/parportN/base-addr.
//   FAKE_PARPORT_BASE        base-addr's first number, one per device separated
//                            by ':' (default 888 for the first, none for the
//                            others); "none": no file
//   FAKE_PARPORT_ALIAS       another path to the first device (as a udev link)
//   FAKE_PARPORT_OPEN_ERRNO  open fails with this errno
//   FAKE_PARPORT_HELD        another driver holds the port: the exclusive claim fails (ENXIO)
//   FAKE_PARPORT_NO_PORT     no port behind the node (driver unloaded, a static
//                            /dev, a container's node): PPGETMODES ENODEV, PPCLAIM ENXIO
//   FAKE_PARPORT_NOTTY       every request fails with ENOTTY (not a parport)
//   FAKE_PARPORT_OPEN_WAITS  an open without O_NONBLOCK waits (a minute), as a
//                            serial line does for its carrier
//   FAKE_PARPORT_FAIL_AFTER  after this many register requests, every request fails with ENODEV
//   FAKE_PARPORT_DATA_TICK_US the data lines count up once every this many
//                            microseconds of the monotonic clock (a source that
//                            changes in real time; the loopback status follows)
//   FAKE_PARPORT_REMOVE_AFTER after this many register requests the ports are
//                            removed, as fake_parport_remove does (0: once claimed)
// fake_parport_remove: the port goes away as the kernel has it (a USB adapter
// pulled out): register requests still succeed and read 00h; PPGETMODES fails.
//   FAKE_PARPORT_GID         the device's group (default 7)
//   FAKE_PARPORT_EUID        geteuid() answers this (real and effective ids differ)
//   FAKE_PARPORT_LOG         every request is also appended to this file
// Requests to the second and later devices are logged with "N:" before them.
// ioperm always fails, with EPERM unless fake_ioperm_errno says otherwise: no
// test may reach real I/O ports.
//
// fsync of a directory is counted per directory (fake_fsync_count), and one
// directory may be made to fail it with EIO (fake_fsync_fail). A race of
// names can be staged: stat may answer ENOENT for one path that exists
// (fake_stat_missing), and the next fstat may fail (fake_fstat_fail).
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

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/register_map.hpp"

namespace {

// The status of the stand-in's plug: data bits 0 … 4 wired to the lines of
// status bits 3 … 7 (BUSY inverted by the port), bits 2 … 0 reading 1.
unsigned char data_loopback_status(unsigned char data) {
  return static_cast<unsigned char>((((data & 0x1F) << 3) ^ register_map::STATUS_INVERTED) | register_map::STATUS_UNUSED);
}

// One port behind one device node.
struct Device {
  std::string path;
  std::string base = "none";  // base-addr's first number; "none": no file
  int fd = -1;                // the open node, -1 if none
  bool excl = false, claimed = false;
  unsigned char data = register_map::DATA_AT_RESET;
  unsigned char control = register_map::CONTROL_AT_RESET;       // the driver's copy of the four lines
  unsigned char chip_control = register_map::CONTROL_AT_RESET;  // the chip's register (bit 4: interrupt enable)
  bool reverse = false;
  bool removed = false;  // no port behind the node (gone, or never there)
  bool held = false;     // another driver has the port
};

struct State {
  bool loaded = false;
  std::vector<Device> devices;
  std::string alias;  // another path to devices[0]
  int open_errno = 0, gid = 7;
  bool notty = false, open_waits = false;
  long fail_after = -1;  // register requests left before ENODEV; -1: never
  long data_tick_us = 0;  // > 0: the data byte is the monotonic clock in these units
  long remove_after = -1;  // register requests left before the ports are removed; -1: never
  long euid = -1;
  std::string log_path;
  std::string log;
};

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(':', from)) != std::string::npos; from = at + 1)
    out.push_back(text.substr(from, at - from));
  out.push_back(text.substr(from));
  return out;
}

// The devices named by a ':'-separated list, with the first one's usual base address.
void set_devices(State& s, const std::string& list) {
  s.devices.clear();
  if (list.empty()) return;
  for (const std::string& path : split(list)) s.devices.push_back(Device{path});
  s.devices[0].base = "888";
}

State& state() {
  static State s;
  if (!s.loaded) {
    s.loaded = true;
    auto env = [](const char* name) { return std::getenv(name); };
    if (env("FAKE_PARPORT_DEVICE")) set_devices(s, env("FAKE_PARPORT_DEVICE"));
    if (env("FAKE_PARPORT_BASE")) {
      const auto bases = split(env("FAKE_PARPORT_BASE"));
      for (std::size_t i = 0; i < bases.size() && i < s.devices.size(); ++i) s.devices[i].base = bases[i];
    }
    if (env("FAKE_PARPORT_ALIAS")) s.alias = env("FAKE_PARPORT_ALIAS");
    if (env("FAKE_PARPORT_OPEN_ERRNO")) s.open_errno = std::atoi(env("FAKE_PARPORT_OPEN_ERRNO"));
    for (Device& d : s.devices) {
      d.held = env("FAKE_PARPORT_HELD") != nullptr;
      d.removed = env("FAKE_PARPORT_NO_PORT") != nullptr;
    }
    if (env("FAKE_PARPORT_NOTTY")) s.notty = true;
    if (env("FAKE_PARPORT_OPEN_WAITS")) s.open_waits = true;
    if (env("FAKE_PARPORT_FAIL_AFTER")) s.fail_after = std::atol(env("FAKE_PARPORT_FAIL_AFTER"));
    if (env("FAKE_PARPORT_DATA_TICK_US")) s.data_tick_us = std::atol(env("FAKE_PARPORT_DATA_TICK_US"));
    if (env("FAKE_PARPORT_REMOVE_AFTER")) s.remove_after = std::atol(env("FAKE_PARPORT_REMOVE_AFTER"));
    if (env("FAKE_PARPORT_GID")) s.gid = std::atoi(env("FAKE_PARPORT_GID"));
    if (env("FAKE_PARPORT_EUID")) s.euid = std::atol(env("FAKE_PARPORT_EUID"));
    if (env("FAKE_PARPORT_LOG")) s.log_path = env("FAKE_PARPORT_LOG");
  }
  return s;
}

// The device at path (its alias included), or nullptr.
Device* device_at(const char* path) {
  State& s = state();
  if (!path || s.devices.empty()) return nullptr;
  if (!s.alias.empty() && s.alias == path) return &s.devices[0];
  for (Device& d : s.devices)
    if (d.path == path) return &d;
  return nullptr;
}

Device* device_of(int fd) {
  if (fd < 0) return nullptr;
  for (Device& d : state().devices)
    if (d.fd == fd) return &d;
  return nullptr;
}

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// One line per request: the device ("N:" for the second and later ones), its
// name, its byte (if any) and the monotonic time in ns.
void record(const Device* d, const char* what, int value = -1) {
  State& s = state();
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  char line[128];
  const unsigned long long ns =
      static_cast<unsigned long long>(ts.tv_sec) * 1000000000ULL + static_cast<unsigned long long>(ts.tv_nsec);
  char prefix[16] = "";
  if (d && d != &s.devices[0]) std::snprintf(prefix, sizeof prefix, "%d:", static_cast<int>(d - &s.devices[0]));
  const int n = value < 0 ? std::snprintf(line, sizeof line, "%s%s @%llu\n", prefix, what, ns)
                          : std::snprintf(line, sizeof line, "%s%s %02X @%llu\n", prefix, what, value, ns);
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

// The device whose base-addr file path is: R/proc/sys/dev/parport/NAME/base-addr
// for the device R/dev/NAME.
const Device* base_file_of(const char* path) {
  if (!path) return nullptr;
  for (const Device& d : state().devices) {
    const std::size_t at = d.path.rfind("/dev/");
    if (at == std::string::npos) continue;
    const std::string file =
        d.path.substr(0, at) + "/proc/sys/dev/parport/" + d.path.substr(at + 5) + "/base-addr";
    if (file == path) return &d;
  }
  return nullptr;
}

int base_file(const Device& d) {
  const std::string text = d.base + "\t1912\n";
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

int fail(int error) {
  errno = error;
  return -1;
}

// The fake's answer to an open of path, or -2 when the path is not the fake's.
int fake_open(const char* path, int flags) {
  State& s = state();
  // A port without base-addr: the file is not there, whatever the machine has.
  if (const Device* d = base_file_of(path)) return d->base == "none" ? fail(ENOENT) : base_file(*d);
  if (path && !printer().path.empty() && printer().path == path) {
    printer().fd = ::memfd_create("fake-printer", MFD_CLOEXEC);
    return printer().fd;
  }
  Device* d = device_at(path);
  if (!d) return -2;
  if (s.open_waits && (flags & O_NONBLOCK) == 0) ::sleep(60);
  if (s.open_errno != 0) {
    record(d, "open-refused", s.open_errno);
    errno = s.open_errno;
    return -1;
  }
  const int fd = ::memfd_create("fake-parport", MFD_CLOEXEC);
  if (fd < 0) return -1;
  d->fd = fd;
  d->excl = d->claimed = false;
  record(d, "open");
  return fd;
}

int fake_ioctl(Device& d, unsigned long request, void* arg) {
  State& s = state();
  auto* byte = static_cast<unsigned char*>(arg);
  if (s.notty) {
    record(&d, "refused-notty");
    return fail(ENOTTY);
  }
  const bool reg = request == PPRDATA || request == PPWDATA || request == PPRSTATUS ||
                   request == PPRCONTROL || request == PPWCONTROL || request == PPDATADIR;
  if (reg && s.fail_after == 0) {
    record(&d, "ENODEV");
    return fail(ENODEV);
  }
  if (reg && s.fail_after > 0) --s.fail_after;
  if (reg && s.remove_after == 0)
    for (Device& each : s.devices) each.removed = true;
  if (reg && s.remove_after > 0) --s.remove_after;
  if (reg && !d.claimed) {
    record(&d, "unclaimed");
    return fail(EINVAL);
  }
  // The kernel's stand-in operations for a port that is gone.
  if (d.removed && request == PPGETMODES) {
    record(&d, "ENODEV");
    return fail(ENODEV);
  }
  if (d.removed && reg) {
    if (request == PPRDATA || request == PPRSTATUS || request == PPRCONTROL) *byte = 0;
    record(&d, "dead");
    return 0;
  }
  if (s.data_tick_us > 0 && (request == PPRDATA || request == PPRSTATUS)) {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const long long us = static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
    d.data = static_cast<unsigned char>(us / s.data_tick_us);
  }
  switch (request) {
    case PPEXCL: d.excl = true; record(&d, "PPEXCL"); return 0;
    case PPCLAIM:
      if (d.claimed) {
        record(&d, "PPCLAIM-again");
        return fail(EINVAL);
      }
      // The device is registered with the port at the first claim: no port,
      // or an exclusive registration that another driver's presence refuses.
      if (d.removed || (d.held && d.excl)) {
        record(&d, d.removed ? "PPCLAIM-no-port" : "PPCLAIM-held");
        return fail(ENXIO);
      }
      d.claimed = true;
      d.chip_control = static_cast<unsigned char>(d.chip_control | register_map::CONTROL_IRQ);
      record(&d, "PPCLAIM");
      if (s.remove_after == 0) d.removed = true;
      return 0;
    case PPRELEASE: d.claimed = false; record(&d, "PPRELEASE"); return 0;
    case PPRDATA: *byte = d.data; record(&d, "PPRDATA", *byte); return 0;
    case PPWDATA: d.data = *byte; record(&d, "PPWDATA", *byte); return 0;
    case PPRSTATUS:
      *byte = data_loopback_status(d.data);
      record(&d, "PPRSTATUS", *byte);
      return 0;
    case PPRCONTROL: *byte = static_cast<unsigned char>(d.control & register_map::CONTROL_LINES); record(&d, "PPRCONTROL", *byte); return 0;
    case PPWCONTROL:
      d.control = static_cast<unsigned char>(*byte & register_map::CONTROL_LINES);
      d.chip_control = static_cast<unsigned char>((d.chip_control & ~register_map::CONTROL_LINES) | d.control);
      record(&d, "PPWCONTROL", *byte);
      return 0;
    case PPGETMODES:
      *static_cast<unsigned*>(arg) = PARPORT_MODE_PCSPP | PARPORT_MODE_TRISTATE;
      record(&d, "PPGETMODES");
      return 0;
    case PPDATADIR:
      d.reverse = *static_cast<int*>(arg) != 0;
      d.chip_control = static_cast<unsigned char>(d.reverse ? d.chip_control | register_map::CONTROL_REVERSE : d.chip_control & ~register_map::CONTROL_REVERSE);
      record(&d, "PPDATADIR", d.reverse ? 1 : 0);
      return 0;
    default: record(&d, "unknown"); return fail(ENOTTY);
  }
}

void fake_stat(const Device& d, struct stat* st) {
  std::memset(st, 0, sizeof *st);
  st->st_mode = S_IFCHR | 0660;
  st->st_gid = static_cast<gid_t>(state().gid);
  // The kernel's port number: the one the name ends in, else the device's place in the list.
  const std::size_t at = d.path.rfind("parport");
  const bool named = at != std::string::npos && at + 8 == d.path.size() && std::isdigit(static_cast<unsigned char>(d.path.back()));
  const auto minor = named ? static_cast<unsigned>(d.path.back() - '0') : static_cast<unsigned>(&d - &state().devices[0]);
  st->st_rdev = makedev(99, minor);
}

// The errno of every ioperm (0: EPERM, the default).
int g_ioperm_errno = 0;

// Directories' fsyncs: counted by the directory's device and inode.
struct DirSyncs {
  struct Count {
    dev_t dev;
    ino_t ino;
    int syncs;
  };
  std::vector<Count> counts;
  dev_t fail_dev = 0;
  ino_t fail_ino = 0;
  bool failing = false;
};
DirSyncs& dir_syncs() {
  static DirSyncs d;
  return d;
}

// The path that stat answers as missing, and the errno of the next fstat (0: none).
std::string g_stat_missing;
int g_fstat_errno = 0;

}  // namespace

extern "C" {

// ---- control from a test in the same process ----

// The devices (a ':'-separated list, or none) afresh, with every fault cleared.
void fake_parport_reset(const char* devices) {
  State& s = state();
  // A device that stays keeps its open descriptor and claim: the program's adapter holds them.
  const std::vector<Device> before = s.devices;
  set_devices(s, devices ? devices : "");
  for (Device& d : s.devices)
    for (const Device& old : before)
      if (old.path == d.path && old.fd >= 0) {
        d.fd = old.fd;
        d.excl = old.excl;
        d.claimed = old.claimed;
        d.chip_control = static_cast<unsigned char>(d.chip_control | (old.chip_control & register_map::CONTROL_IRQ));
      }
  s.alias.clear();
  s.open_errno = 0;
  s.notty = false;
  s.fail_after = -1;
  s.remove_after = -1;
  s.log.clear();
  g_ioperm_errno = 0;
  g_stat_missing.clear();
  g_fstat_errno = 0;
}
void fake_parport_fail_after(long requests) { state().fail_after = requests; }
void fake_parport_remove() {
  for (Device& d : state().devices) d.removed = true;
}
void fake_parport_hold(int held) {
  for (Device& d : state().devices) d.held = held != 0;
}
// Base addresses, one per device separated by ':'.
void fake_parport_base(const char* bases) {
  const auto list = split(bases);
  for (std::size_t i = 0; i < list.size() && i < state().devices.size(); ++i) state().devices[i].base = list[i];
}
void fake_parport_alias(const char* path) { state().alias = path ? path : ""; }
void fake_parport_open_errno(int error) { state().open_errno = error; }
void fake_parport_euid(long euid) { state().euid = euid; }
void fake_printer_reset(const char* path) { printer() = Printer{path ? path : "", -1, 0}; }
long fake_printer_writes() { return printer().writes; }
const char* fake_parport_log() { return state().log.c_str(); }
int fake_parport_claimed() {
  for (const Device& d : state().devices)
    if (d.claimed) return 1;
  return 0;
}
int fake_parport_open() {
  for (const Device& d : state().devices)
    if (d.fd >= 0) return 1;
  return 0;
}
// The first device's control register as the chip holds it.
int fake_parport_chip_control() { return state().devices.empty() ? -1 : state().devices[0].chip_control; }

void fake_ioperm_errno(int error) { g_ioperm_errno = error; }
// stat answers ENOENT for path from now on (nullptr: for none), as if the
// name appeared only after the stat.
void fake_stat_missing(const char* path) { g_stat_missing = path ? path : ""; }
// The next fstat fails with error (0: none does).
void fake_fstat_fail(int error) { g_fstat_errno = error; }

// From now on, fsync of the directory at path fails with EIO (nullptr: none
// fails); the counts start again.
void fake_fsync_fail(const char* path) {
  DirSyncs& d = dir_syncs();
  d.counts.clear();
  struct stat st {};
  d.failing = path && ::stat(path, &st) == 0;
  d.fail_dev = d.failing ? st.st_dev : 0;
  d.fail_ino = d.failing ? st.st_ino : 0;
}
// How often the directory at path was fsynced since the last fake_fsync_fail.
int fake_fsync_count(const char* path) {
  struct stat st {};
  if (!path || ::stat(path, &st) != 0) return -1;
  for (const auto& c : dir_syncs().counts)
    if (c.dev == st.st_dev && c.ino == st.st_ino) return c.syncs;
  return 0;
}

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
  if (!g_stat_missing.empty() && g_stat_missing == path) return fail(ENOENT);
  if (const Device* d = device_at(path)) {
    fake_stat(*d, st);
    return 0;
  }
  static auto real = next<int (*)(const char*, struct stat*)>("stat");
  return real(path, st);
}

int stat64(const char* path, struct stat64* st) {
  if (const Device* d = device_at(path)) {
    fake_stat(*d, reinterpret_cast<struct stat*>(st));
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
  if (Device* d = device_of(fd)) return fake_ioctl(*d, request, arg);
  static auto real = next<int (*)(int, unsigned long, ...)>("ioctl");
  return real(fd, request, arg);
}

int close(int fd) {
  if (fd >= 0 && fd == printer().fd) printer().fd = -1;
  if (Device* d = device_of(fd)) {
    record(d, d->claimed ? "close-claimed" : "close");
    d->fd = -1;
    d->excl = d->claimed = false;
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
  record(nullptr, what);
  errno = g_ioperm_errno != 0 ? g_ioperm_errno : EPERM;
  return -1;
}

int fstat(int fd, struct stat* st) {
  if (g_fstat_errno != 0) return fail(std::exchange(g_fstat_errno, 0));
  static auto real = next<int (*)(int, struct stat*)>("fstat");
  return real(fd, st);
}

int fsync(int fd) {
  static auto real_fstat = next<int (*)(int, struct stat*)>("fstat");
  struct stat st {};
  if (real_fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    DirSyncs& d = dir_syncs();
    bool counted = false;
    for (auto& c : d.counts)
      if (c.dev == st.st_dev && c.ino == st.st_ino) counted = (++c.syncs, true);
    if (!counted) d.counts.push_back({st.st_dev, st.st_ino, 1});
    if (d.failing && st.st_dev == d.fail_dev && st.st_ino == d.fail_ino) return fail(EIO);
  }
  static auto real = next<int (*)(int)>("fsync");
  return real(fd);
}

}  // extern "C"
