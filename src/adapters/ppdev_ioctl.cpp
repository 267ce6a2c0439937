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

// Gives 0 for success, else the positive errno. The system call is passed in as the argument, so
// nothing runs between it and the reading of errno.
int result(int rc) { return rc < 0 ? errno : 0; }

int read_byte(int fd, unsigned long request, std::uint8_t& value) {
  unsigned char v = 0;
  const int rc = result(::ioctl(fd, request, &v));
  // Assigned on failure too, when v is normally still 0, so callers must go by the return code.
  value = v;
  return rc;
}

int write_byte(int fd, unsigned long request, std::uint8_t value) {
  unsigned char v = value;
  return result(::ioctl(fd, request, &v));
}

}  // namespace

// O_NONBLOCK: a wrong device such as a serial line would otherwise wait in
// open for its carrier; the parport driver's requests do not look at it.
int open_device(const char* path) {
  const int fd = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  // One int carries both outcomes: a descriptor is 0 or more, an error is the negated errno, which
  // the PpdevAdapter constructor negates back.
  return fd < 0 ? -errno : fd;
}

void close_device(int fd) { ::close(fd); }

// Must precede claim(): it only marks the descriptor, and the claim then asks for exclusive use.
int exclusive(int fd) { return result(::ioctl(fd, PPEXCL)); }
int claim(int fd) { return result(::ioctl(fd, PPCLAIM)); }
int release(int fd) { return result(::ioctl(fd, PPRELEASE)); }

int read_data(int fd, std::uint8_t& value) { return read_byte(fd, PPRDATA, value); }
int write_data(int fd, std::uint8_t value) { return write_byte(fd, PPWDATA, value); }
int read_status(int fd, std::uint8_t& value) { return read_byte(fd, PPRSTATUS, value); }
int read_control(int fd, std::uint8_t& value) { return read_byte(fd, PPRCONTROL, value); }
int write_control(int fd, std::uint8_t value) { return write_byte(fd, PPWCONTROL, value); }

int data_direction(int fd, bool reverse) {
  int mode = reverse ? 1 : 0;
  return result(::ioctl(fd, PPDATADIR, &mode));
}

int port_present(int fd) {
  unsigned int modes = 0;
  // The modes are dropped; only whether the driver answers counts, and no claim is needed.
  return result(::ioctl(fd, PPGETMODES, &modes));
}

bool device_info(const char* path, DeviceInfo& info) {
  struct stat st {};
  if (::stat(path, &st) != 0) return false;
  info.character_device = S_ISCHR(st.st_mode);
  info.gid = st.st_gid;
  const char* type = S_ISCHR(st.st_mode) ? "c" : S_ISBLK(st.st_mode) ? "b" : S_ISDIR(st.st_mode) ? "d" : "-";
  info.mode[0] = type[0];
  static constexpr char LETTERS[] = "rwxrwxrwx";
  // 0400 >> i goes from the owner's read bit to the others' execute bit: 0660 gives "rw-rw----",
  // putting the group's r and w at mode[4] and mode[5], which ppdev_problem tests.
  for (int i = 0; i < 9; ++i) info.mode[1 + i] = (st.st_mode & (0400 >> i)) ? LETTERS[i] : '-';
  info.mode[10] = '\0';
  return true;
}

bool device_id(const char* path, DeviceId& id) {
  struct stat st {};
  if (::stat(path, &st) != 0) return false;
  id.character_device = S_ISCHR(st.st_mode);
  // A character device is identified by its own number, so two nodes for 99:0 compare equal;
  // anything else by filesystem and inode.
  id.first = id.character_device ? major(st.st_rdev) : st.st_dev;
  id.second = id.character_device ? minor(st.st_rdev) : st.st_ino;
  return true;
}

}  // namespace platform::ppdev
