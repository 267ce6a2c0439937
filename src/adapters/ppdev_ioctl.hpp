// The kernel's user-space parallel-port driver, one call per request. Each
// call returns 0 or the errno of the failed request; nothing else happens here.
#pragma once

#include <cstdint>

namespace platform::ppdev {

// open(path, O_RDWR | O_NONBLOCK): the descriptor, or -errno.
int open_device(const char* path);
void close_device(int fd);

int exclusive(int fd);   // PPEXCL: no other driver may share the port
int claim(int fd);       // PPCLAIM
int release(int fd);     // PPRELEASE

int read_data(int fd, std::uint8_t& value);      // PPRDATA
int write_data(int fd, std::uint8_t value);      // PPWDATA
int read_status(int fd, std::uint8_t& value);    // PPRSTATUS
int read_control(int fd, std::uint8_t& value);   // PPRCONTROL (bits 0–3)
int write_control(int fd, std::uint8_t value);   // PPWCONTROL (bits 0–3)
int data_direction(int fd, bool reverse);        // PPDATADIR: true = data lines are inputs
// PPGETMODES: fails with ENODEV once the port is gone. The register requests
// cannot tell: the kernel then answers them with 00h, and success.
int port_present(int fd);

// The device's group, its mode as ls shows it ("crw-rw----") and whether it is
// a character device; false if it cannot be looked at.
struct DeviceInfo {
  bool character_device = false;
  std::uint32_t gid = 0;
  char mode[11] = {};
};
bool device_info(const char* path, DeviceInfo& info);

// What makes two paths one device: a character device's number (a udev link
// or a name of one's own reaches the same port), else the file itself.
struct DeviceId {
  bool character_device = false;
  std::uint64_t first = 0, second = 0;  // major and minor, or st_dev and st_ino
  bool operator==(const DeviceId&) const = default;
};
bool device_id(const char* path, DeviceId& id);

}  // namespace platform::ppdev
