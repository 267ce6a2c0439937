// SPDX-License-Identifier: MIT
// The ppdev requests, each a single system call.
#include "adapters/ppdev_ioctl.hpp"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

namespace platform::ppdev {

namespace {

// Turns each port request into a plain system call and returns its value or the errno of the
// failure. No state is kept here: the caller holds the descriptor and the order, which is
// open_device, exclusive, claim, the register calls, then release and close. The driver refuses
// register requests on a port that is not claimed.
Result<> request(int fd, unsigned long what, void* arg, const char* call) {
  if (::ioctl(fd, what, arg) < 0) return last_error(call);
  return {};
}

Result<std::uint8_t> read_byte(int fd, unsigned long what, const char* call) {
  unsigned char v = 0;
  if (::ioctl(fd, what, &v) < 0) return last_error(call);
  return std::uint8_t{v};
}

Result<> write_byte(int fd, unsigned long what, std::uint8_t value, const char* call) {
  unsigned char v = value;
  return request(fd, what, &v, call);
}

}  // namespace

// O_NONBLOCK: a wrong device such as a serial line would otherwise wait in
// open for its carrier; the parport driver's requests do not look at it.
Result<Fd> open_device(const char* path) {
  Fd fd(::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return last_error("open");
  return fd;
}

void close_device(int fd) { ::close(fd); }

// Must come before claim: the driver only notes the wish here, applies it at the first claim and
// refuses it afterwards.
Result<> exclusive(int fd) { return request(fd, PPEXCL, nullptr, "ioctl(PPEXCL)"); }
Result<> claim(int fd) { return request(fd, PPCLAIM, nullptr, "ioctl(PPCLAIM)"); }
Result<> release(int fd) { return request(fd, PPRELEASE, nullptr, "ioctl(PPRELEASE)"); }

Result<std::uint8_t> read_data(int fd) { return read_byte(fd, PPRDATA, "ioctl(PPRDATA)"); }
Result<> write_data(int fd, std::uint8_t value) { return write_byte(fd, PPWDATA, value, "ioctl(PPWDATA)"); }
Result<std::uint8_t> read_status(int fd) { return read_byte(fd, PPRSTATUS, "ioctl(PPRSTATUS)"); }
Result<> read_status_block(int fd, std::uint8_t* out, std::size_t n, std::size_t stride) {
  // The kernel stores each byte straight into the caller's array: n = 3 and stride = 3 fill
  // out[0], out[3] and out[6] and leave the bytes between alone. After a failure the samples
  // already read stay in place.
  for (std::size_t i = 0; i < n; ++i)
    if (::ioctl(fd, PPRSTATUS, out + i * stride) < 0) return last_error("ioctl(PPRSTATUS)");
  return {};
}

Result<std::uint8_t> read_control(int fd) { return read_byte(fd, PPRCONTROL, "ioctl(PPRCONTROL)"); }
Result<> write_control(int fd, std::uint8_t value) { return write_byte(fd, PPWCONTROL, value, "ioctl(PPWCONTROL)"); }

Result<> data_direction(int fd, bool reverse) {
  int mode = reverse ? 1 : 0;
  return request(fd, PPDATADIR, &mode, "ioctl(PPDATADIR)");
}

Result<> port_present(int fd) {
  unsigned int modes = 0;
  return request(fd, PPGETMODES, &modes, "ioctl(PPGETMODES)");
}

Result<DeviceInfo> device_info(const char* path) {
  struct stat st {};
  if (::stat(path, &st) != 0) return last_error("stat");
  DeviceInfo info;
  info.character_device = S_ISCHR(st.st_mode);
  info.gid = st.st_gid;
  const char* type = S_ISCHR(st.st_mode) ? "c" : S_ISBLK(st.st_mode) ? "b" : S_ISDIR(st.st_mode) ? "d" : "-";
  info.mode[0] = type[0];
  static constexpr char LETTERS[] = "rwxrwxrwx";
  // 0400 shifted right by i tests the owner's read bit first and the others' execute bit last, so
  // mode 0660 gives rw-rw----.
  for (int i = 0; i < 9; ++i) info.mode[1 + i] = (st.st_mode & (0400 >> i)) ? LETTERS[i] : '-';
  info.mode[10] = '\0';
  return info;
}

Result<DeviceId> device_id(const char* path) {
  struct stat st {};
  if (::stat(path, &st) != 0) return last_error("stat");
  DeviceId id;
  id.character_device = S_ISCHR(st.st_mode);
  // stat follows links, so a link yields its target's numbers. character_device takes part in the
  // comparison, which keeps a device's major and minor from matching a file's st_dev and st_ino.
  id.first = id.character_device ? major(st.st_rdev) : st.st_dev;
  id.second = id.character_device ? minor(st.st_rdev) : st.st_ino;
  return id;
}

}  // namespace platform::ppdev
