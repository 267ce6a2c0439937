// SPDX-License-Identifier: MIT
// The printer device's target when it is a path: a file or a character device
// (/dev/usb/lp0, /dev/lp0), opened for appending and never truncated.
#pragma once

#include <string>
#include <string_view>

#include "common/files.hpp"
#include "common/system_call.hpp"

namespace platform {

// A printer driver's character device (/dev/usb/lpN, /dev/lpN): the only kind
// of path the program ever suggests as a --prn target.
bool printer_device_path(const std::string& path);

// The path names the program's own terminal (/dev/tty, or the terminal on its
// standard input, output or error): printer bytes there would land on the screen.
bool own_terminal_path(const std::string& path);

class PrinterFile {
 public:
  PrinterFile() = default;
  ~PrinterFile() = default;
  PrinterFile(const PrinterFile&) = delete;
  PrinterFile& operator=(const PrinterFile&) = delete;

  // A missing plain file is created (but nothing is created under /dev/); a
  // directory is refused as replace_file refuses it.
  Result<void, FileError> open(const std::string& path);
  // All the bytes, or the failure. A device that takes nothing for about a
  // second is not ready: ETIMEDOUT.
  Result<> write(std::string_view bytes);
  Result<> close();
  bool is_open() const { return fd_.is_open(); }

 private:
  Fd fd_;
  bool device_ = false;
};

}  // namespace platform
