// SPDX-License-Identifier: MIT
// The printer device (PRN): its target is a port's printer service or a file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Where the bytes sent to the printer device go; see config.hpp.
// Each call returns 0 or the error code of its cause. A write after a failed
// open reports the open's error; a write without any open, PRN_NOT_OPEN.
enum : int {
  PRN_OK = 0,
  PRN_FILE_FAULT = 101,   // the file target failed; prn_file_errno says why
  PRN_NOT_OPEN = 103,
  PRN_PAPER_OUT = 159,
  PRN_WRITE_FAULT = 160,  // the printer reported an I/O error, or its port failed
  PRN_NOT_READY = 162,    // the printer timed out (off line, or no printer there)
};
// The system's error number behind the last PRN_FILE_FAULT.
int prn_file_errno();
int prn_open();
int prn_write(std::string_view bytes);
int prn_close();
// The bytes written to the printer device since start, for tests: the newest
// prn_log_kept at least, 2 × prn_log_kept at most.
inline constexpr std::size_t prn_log_kept = std::size_t{64} * 1024;
const std::string& prn_log();

}  // namespace platform
