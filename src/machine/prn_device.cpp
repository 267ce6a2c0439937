// SPDX-License-Identifier: MIT
// The printer device (PRN): bytes to a port's printer service or to a file.
#include "machine/prn_device.hpp"

#include <cerrno>

#include "machine/machine_state.hpp"

namespace platform {

namespace {

// A failed operation on the file target: its error number kept for prn_file_errno.
int file_fault(Machine& mm, int code) {
  mm.prn_errno = code != 0 ? code : EIO;
  return PRN_FILE_FAULT;
}

// The record of printed bytes keeps the newest prn_log_kept of them (a long
// run prints without end).
void log_printed(Machine& mm, std::string_view bytes) {
  mm.prn_log += bytes;
  if (mm.prn_log.size() > 2 * prn_log_kept) mm.prn_log.erase(0, mm.prn_log.size() - prn_log_kept);
}

}  // namespace

int prn_open() {
  Machine& mm = m();
  if (mm.prn_open) prn_close();
  const std::string& target = mm.config.prn;
  if (target.size() == 4 && (target[0] == 'l' || target[0] == 'L') &&
      (target[1] == 'p' || target[1] == 'P') && (target[2] == 't' || target[2] == 'T') &&
      target[3] >= '1' && target[3] <= '4') {
    mm.prn_port = target[3] - '1';
  } else {
    mm.prn_port = -1;
    if (auto r = mm.prn_file.open(target); !r) {
      mm.prn_open_error = file_fault(mm, r.error().code);
      return mm.prn_open_error;
    }
  }
  mm.prn_open = true;
  return PRN_OK;
}

int prn_write(std::string_view bytes) {
  Machine& mm = m();
  if (!mm.prn_open) return mm.prn_open_error;
  if (mm.prn_port < 0) {
    if (auto r = mm.prn_file.write(bytes); !r)
      return r.error().code == ETIMEDOUT ? PRN_NOT_READY : file_fault(mm, r.error().code);
    log_printed(mm, bytes);
    return PRN_OK;
  }
  for (char ch : bytes) {
    // Asked first as well: a port the kernel removed reads BUSY, and would be waited on.
    if (port_failed(static_cast<unsigned>(mm.prn_port) + 1)) return PRN_WRITE_FAULT;
    Regs r;
    r.setAH(0);
    r.setAL(static_cast<byte>(ch));
    r.DX = static_cast<word>(mm.prn_port);
    PRINTER_BIOS(r);
    // A port whose device has failed reads FFh, which the status bits would
    // report as out of paper.
    if (port_failed(static_cast<unsigned>(mm.prn_port) + 1)) return PRN_WRITE_FAULT;
    const byte st = r.AH();
    if (st & PRINTER_OUT_OF_PAPER) return PRN_PAPER_OUT;
    if (st & PRINTER_TIME_OUT) return PRN_NOT_READY;    // time-out
    if (st & PRINTER_IO_ERROR) return PRN_WRITE_FAULT;  // I/O error
    log_printed(mm, std::string_view(&ch, 1));
  }
  return PRN_OK;
}

int prn_close() {
  Machine& mm = m();
  int result = 0;
  if (auto r = mm.prn_file.close(); !r) result = file_fault(mm, r.error().code);
  mm.prn_open = false;
  mm.prn_open_error = PRN_NOT_OPEN;
  return result;
}

int prn_file_errno() {
  return m().prn_errno;
}

const std::string& prn_log() {
  return m().prn_log;
}

}  // namespace platform
