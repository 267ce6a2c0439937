// SPDX-License-Identifier: MIT
// The I/O space: the parallel adapters behind the port table and the speaker
// port, the bus time their accesses take, and what the table holds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/regs.hpp"

namespace platform {

// One 8-bit read or write. An address in base+0 … base+2 of a port in the table
// reaches that adapter's register; 61h is the speaker port; anything else reads
// FFh and ignores writes.
byte PORT_IN(word address);
void PORT_OUT(word address, byte value);

// The entry (1 … 4) that the program works with. Where two entries answer at
// one address (two real ports whose address is unknown both sit at 0), the
// program's own register accesses reach this one; the printer service goes by
// its printer number. Entry 1 until the program says otherwise.
void watch_port(unsigned n);

// Entry N (1 … 4) of the port base table; entry 4 is the word after the three
// port entries. 0 = no such port. Other N read 0.
word LPT_BASE_TABLE(unsigned n);

// Microseconds of bus time: one per register access, plus the host time that
// passed while the program waited (idle, the console's waits). Between two
// waits it moves only with the accesses, so a capture on a simulated adapter
// is the same on every run. The simulated adapters run on it; it is no measure
// of how long anything took.
std::uint64_t bus_micros();
// Bus time of one register access, in nanoseconds.
inline constexpr std::uint64_t BUS_ACCESS_NS = 1000;

class Adapter;
// The adapter behind table entry n (1 … 4), or nullptr.
Adapter* adapter(unsigned n);
// Puts another adapter behind the port of table entry n, which keeps its base
// address, and hands back the one that was there (tests wrap an adapter this
// way). Nothing changes for an empty entry or a null adapter: the argument
// comes back.
std::unique_ptr<Adapter> swap_adapter(unsigned n, std::unique_ptr<Adapter> replacement);

// Entry n's three registers for a sampling loop, read straight from its
// adapter (resolved once, past PORT_IN's routing and its table scan), each
// read one bus cycle as by PORT_IN. Only the registers that can change by
// themselves are read at every sample (a ppdev port's status, and its data
// when reversed; all three elsewhere); the others are read at the start and
// again after any register write of this program to the entry.
class PortSampler {
 public:
  explicit PortSampler(unsigned n);
  void read(byte& data, byte& status, byte& control);
  // n samples back to back, each indexed by register (one call into the adapter).
  void read_block(byte (*out)[3], std::size_t n);
  // Which registers a sample holds, for a recording's header.
  std::string registers_text() const;

 private:
  void refresh();
  Adapter* adapter_ = nullptr;
  std::size_t index_;
  bool live_data_ = true, live_status_ = true, live_control_ = true;
  std::uint64_t writes_seen_ = 0;
  byte regs_[3] = {0xFF, 0xFF, 0xFF};
};

// The entry (1 … 4) whose port has its base at address, the one the program's
// accesses there reach (the watched one where two answer); 0 if none.
unsigned entry_at(word address);
// An adapter stands behind entry n (its table word may still be 0: a real port
// whose address was not found).
bool port_present(unsigned n);
// Entry n's device failed while the program ran (it reads FFh from then on).
bool port_failed(unsigned n);
// Entry n's adapter is a real port: its time is the host's clock, not bus time.
bool port_real(unsigned n);
// The name of entry n's adapter as the command line gives it ("sim-printer",
// "ppdev:/dev/parport0"); "" for an empty entry.
std::string adapter_name(unsigned n);
// How the screen names entry n's adapter (CP866; "" for an empty entry):
// "имитация принтера", "/dev/parport0" (at most max_chars of the path),
// "прямой доступ".
std::string port_adapter_text(unsigned n, std::size_t max_chars);
// One line about entry n's adapter (CP866), e.g. "LPT1: /dev/parport0 (378h)";
// a detected device that failed is said in at most max_chars characters.
std::string entry_caption(unsigned n, std::size_t max_chars);
// Detected devices that could not be opened, and what the user should know
// about an opened port (one line each: why, what to do).
const std::vector<std::string>& port_notices();
// Why entry n's detected device could not be opened, naming the device ("" when
// entry n has the adapter it was meant to have); the entry then has its default.
std::string replaced_device(unsigned n);
// The same, as the screen says it (CP866) in at most max_chars characters:
// "имитация, /dev/parport0 недоступен"; "" when entry n has its own adapter.
std::string replaced_device_text(unsigned n, std::size_t max_chars);
// What the user should know about the opened ports (Adapter::warning), one
// line each; the replaced devices are not among them.
const std::vector<std::string>& port_warnings();

}  // namespace platform
