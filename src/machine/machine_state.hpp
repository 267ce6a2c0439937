// SPDX-License-Identifier: MIT
// The machine's state, shared by the files of this folder and by nothing else:
// one object holding the I/O space, the firmware data, the video memories, the
// input buffers and the printer device, created by start() and destroyed by
// stop().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adapters/ports.hpp"
#include "adapters/printer_file.hpp"
#include "adapters/simulated.hpp"
#include "machine/machine.hpp"

namespace platform {

constexpr std::size_t DEFAULT_MAXAVAIL = std::size_t{1} << 30;

struct Machine {
  Host* host = nullptr;
  Config config;
  std::array<std::unique_ptr<Adapter>, 4> adapters;
  std::array<word, 4> table{};
  Ports ports;
  std::array<std::string, 4> failed_device;  // a detected device that could not be opened
  std::array<std::string, 4> failed_reason;  // why it could not be opened
  std::vector<std::string> notices;   // the replaced devices and the warnings, as they came
  std::vector<std::string> warnings;  // the warnings alone
  VideoBuffer buffer1, buffer2;
  byte equipment = 0x20;
  byte speaker = 0;
  CursorState cursor;
  std::deque<byte> keys;
  bool mouse_present = true;
  int show_count = -1;  // the driver's counter: 0 = shown, below 0 = hidden
  int mouse_column = 1, mouse_row = 1;
  unsigned mouse_buttons = 0;
  std::optional<std::uint64_t> idle_until;  // host µs the next idle sleeps to at most (none: until input)
  bool pointer_dirty = false;
  bool hold_ended_by_key = false;  // a key let go of the buttons (mouse_service.hpp)
  // Bus time: one microsecond per register access, and the host's time that
  // passed, added only where the program waits (idle and the console's waits),
  // so that a stretch of work between two waits is the same on every run.
  std::uint64_t bus_us = 0;
  std::uint64_t bus_host_us = 0;  // host time already added to bus_us
  std::array<std::uint64_t, 4> writes{};  // register writes to each entry, for PortSampler
  std::size_t watched = 0;  // the entry (0 … 3) that answers where two share an address
  std::size_t maxavail = DEFAULT_MAXAVAIL;
  // The printer device.
  bool prn_open = false;
  int prn_open_error = PRN_NOT_OPEN;  // what prn_write reports while the device is closed
  int prn_errno = 0;
  int prn_port = -1;  // table index for "lptN", -1 for a file
  PrinterFile prn_file;
  std::string prn_log;
  std::uint64_t printer_calls = 0;
  PrinterCall last_printer_call;
};

// The running machine; throws std::logic_error when none runs.
Machine& m();
// Null when no machine runs.
extern std::unique_ptr<Machine> M;

// The tick of TIMER at host time us.
std::uint32_t tick_of(std::uint64_t us);
// The host's wait (until input, or until deadline_us), then the bus moved on.
void wait_for_input(Machine& mm, std::uint64_t deadline_us);
// The host time that passed since the last wait moves the bus on.
void sync_bus(Machine& mm);
// One register access to the adapter of entry index (0 … 3), which must have
// one: a bus cycle, as PORT_IN and PORT_OUT make.
byte entry_in(std::size_t index, int reg);
void entry_out(std::size_t index, int reg, byte value);

}  // namespace platform
