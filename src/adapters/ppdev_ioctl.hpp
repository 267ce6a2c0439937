// SPDX-License-Identifier: MIT
// The kernel's user-space parallel-port driver, one call per request. Each
// call returns its value or the error of the failed request; nothing else
// happens here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/system_call.hpp"

namespace platform::ppdev {

// open(path, O_RDWR | O_NONBLOCK): the device, owned.
Result<Fd> open_device(const char* path);
// close(fd) for the fatal-signal path, which cannot use an Fd. Async-signal-safe.
void close_device(int fd);

Result<> exclusive(int fd);   // PPEXCL: no other driver may share the port
Result<> claim(int fd);       // PPCLAIM
Result<> release(int fd);     // PPRELEASE (async-signal-safe)

Result<std::uint8_t> read_data(int fd);                 // PPRDATA
Result<> write_data(int fd, std::uint8_t value);        // PPWDATA
Result<std::uint8_t> read_status(int fd);               // PPRSTATUS
// n status reads back to back into out[0], out[stride], … (a sampling loop's
// requests with nothing between them); stops at the first that fails.
Result<> read_status_block(int fd, std::uint8_t* out, std::size_t n, std::size_t stride);
Result<std::uint8_t> read_control(int fd);              // PPRCONTROL (bits 0–3)
Result<> write_control(int fd, std::uint8_t value);     // PPWCONTROL (bits 0–3)
Result<> data_direction(int fd, bool reverse);          // PPDATADIR: true = data lines are inputs
// PPGETMODES: fails with ENODEV once the port is gone. The register requests
// cannot tell: the kernel then answers them with 00h, and success.
Result<> port_present(int fd);

// The device's group, its mode as ls shows it ("crw-rw----") and whether it is
// a character device; the stat's error if it cannot be looked at.
struct DeviceInfo {
  bool character_device = false;
  std::uint32_t gid = 0;
  char mode[11] = {};
};
Result<DeviceInfo> device_info(const char* path);

// What makes two paths one device: a character device's number (a udev link
// or a name of one's own reaches the same port), else the file itself.
struct DeviceId {
  bool character_device = false;
  std::uint64_t first = 0, second = 0;  // major and minor, or st_dev and st_ino
  bool operator==(const DeviceId&) const = default;
};
Result<DeviceId> device_id(const char* path);

}  // namespace platform::ppdev
