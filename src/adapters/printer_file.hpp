// The printer device's target when it is a path: a file or a character device
// (/dev/usb/lp0, /dev/lp0), opened for appending and never truncated.
#pragma once

#include <string>
#include <string_view>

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
  ~PrinterFile() { close(); }
  PrinterFile(const PrinterFile&) = delete;
  PrinterFile& operator=(const PrinterFile&) = delete;

  // A missing plain file is created (but nothing is created under /dev/).
  bool open(const std::string& path);
  // All the bytes, or false. A device that takes nothing for about a second
  // counts as not ready (sets *not_ready).
  bool write(std::string_view bytes, bool* not_ready = nullptr);
  bool close();
  bool is_open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  bool device_ = false;
};

}  // namespace platform
