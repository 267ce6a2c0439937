// SPDX-License-Identifier: MIT
// The firmware's printer service: one character, initialise, status.
#include "machine/printer_service.hpp"

#include <chrono>
#include <thread>

#include "common/register_map.hpp"
#include "machine/machine_state.hpp"

namespace platform {

namespace {

using register_map::CONTROL, register_map::CONTROL_INIT, register_map::CONTROL_STROBE, register_map::DATA;
using register_map::STATUS, register_map::STATUS_ACK, register_map::STATUS_BUSY, register_map::STATUS_ERROR;
using register_map::STATUS_LINES;

// The printer service gives up on a busy printer after this many status reads
// (each read is one microsecond of bus time) or this much host time.
constexpr int PRINTER_WAIT_READS = 20000;
constexpr std::uint64_t PRINTER_WAIT_HOST_US = 50000;
constexpr int INIT_HOLD_READS = 8;
constexpr int ACCEPT_WAIT_READS = 32;
// On a real port the waits are in real time, on the monotonic clock: data set
// up before the strobe and the strobe itself last at least a microsecond, INIT
// is held low 100 µs; after the strobe the printer is given 10 µs to take the
// byte (BUSY or ACK). These are spun on the clock: a sleep lasts some fifty
// microseconds on Linux, which was most of the time a byte took. A busy printer
// is read back to back for 10 µs, then every 20 µs with sleeps in between, for
// about a second before the time-out bit is set.
using Clock = std::chrono::steady_clock;
constexpr auto REAL_SETUP = std::chrono::microseconds(1);
constexpr auto REAL_INIT_HOLD = std::chrono::microseconds(100);
constexpr auto REAL_ACCEPT_WAIT = std::chrono::microseconds(10);
constexpr auto REAL_BUSY_SPIN = std::chrono::microseconds(10);
constexpr auto REAL_BUSY_POLL = std::chrono::microseconds(20);
constexpr auto REAL_BUSY_WAIT = std::chrono::seconds(1);

// The entry (0 … 3) of printer number n (0 = LPT1), or -1 without an adapter
// there. A real port whose address is unknown has table word 0 and still prints.
int entry_of(int printer) {
  if (printer < 0 || printer > 3) return -1;
  return M->adapters[static_cast<std::size_t>(printer)] ? printer : -1;
}

// The service's status: the five status lines, with ACK and ERROR turned
// round so that every bit reads 1 for "yes" (PRINTER_ACK, PRINTER_IO_ERROR).
byte printer_status(byte raw) {
  return static_cast<byte>((raw & STATUS_LINES) ^ (STATUS_ACK | STATUS_ERROR));
}

// At least span on the monotonic clock, without giving up the processor.
void spin(Clock::duration span) {
  const auto until = Clock::now() + span;
  while (Clock::now() < until) {
  }
}

// One printer's three registers, reached by its entry: two ports whose
// address is unknown share table word 0, and each prints on its own.
struct Printer {
  std::size_t entry;
  bool real;
  byte status() const { return entry_in(entry, STATUS); }
  byte control() const { return entry_in(entry, CONTROL); }
  void data(byte v) const { entry_out(entry, DATA, v); }
  void control(byte v) const { entry_out(entry, CONTROL, v); }
};

// Waits on a real port until the printer is not busy: status read back to back
// for REAL_BUSY_SPIN, then every REAL_BUSY_POLL, for REAL_BUSY_WAIT at most.
// The last status read.
byte wait_not_busy_real(const Printer& p) {
  const auto started = Clock::now();
  byte raw = p.status();
  while ((raw & STATUS_BUSY) == 0) {
    const auto waited = Clock::now() - started;
    if (waited >= REAL_BUSY_WAIT) break;
    if (waited >= REAL_BUSY_SPIN) std::this_thread::sleep_for(REAL_BUSY_POLL);
    raw = p.status();
  }
  return raw;
}

// Until the printer takes the byte (BUSY or ACK goes low): a few reads on a
// simulated port, REAL_ACCEPT_WAIT on a real one. The last status read.
byte wait_accepted(const Printer& p) {
  const auto taken = [](byte raw) { return (raw & (STATUS_BUSY | STATUS_ACK)) != (STATUS_BUSY | STATUS_ACK); };
  byte raw = p.status();
  if (p.real) {
    const auto until = Clock::now() + REAL_ACCEPT_WAIT;
    while (!taken(raw) && Clock::now() < until) raw = p.status();
  } else {
    for (int reads = 1; reads < ACCEPT_WAIT_READS && !taken(raw); ++reads) raw = p.status();
  }
  return raw;
}

// The firmware's printer routine on the printer's registers.
byte print_char(const Printer& p, byte ch) {
  p.data(ch);
  byte raw = 0;
  if (p.real) {
    spin(REAL_SETUP);
    raw = wait_not_busy_real(p);
    if ((raw & STATUS_BUSY) == 0) return static_cast<byte>(printer_status(raw) | PRINTER_TIME_OUT);
  } else {
    const std::uint64_t started = M->host->micros();
    raw = p.status();
    for (int reads = 1; (raw & STATUS_BUSY) == 0; ++reads) {
      if (reads >= PRINTER_WAIT_READS || M->host->micros() - started > PRINTER_WAIT_HOST_US)
        return static_cast<byte>(printer_status(raw) | PRINTER_TIME_OUT);
      raw = p.status();
    }
  }
  const byte control = p.control();
  p.control(static_cast<byte>(control | CONTROL_STROBE));
  if (p.real) spin(REAL_SETUP);
  p.control(static_cast<byte>(control & ~CONTROL_STROBE));
  // A printer raises BUSY (or answers with ACK) a few microseconds after the
  // strobe; until it does, the next byte's busy test would see a ready printer
  // and strobe into a handshake that is still running.
  return printer_status(wait_accepted(p));
}

byte init_printer(const Printer& p) {
  const byte control = p.control();
  p.control(static_cast<byte>(control & ~CONTROL_INIT));
  if (p.real)
    spin(REAL_INIT_HOLD);
  else
    for (int i = 0; i < INIT_HOLD_READS; ++i) p.status();
  p.control(static_cast<byte>(control | CONTROL_INIT));
  return printer_status(p.status());
}

void printer_service(Regs& r) {
  const int entry = entry_of(r.DX);
  if (entry < 0) {
    r.setAH(PRINTER_TIME_OUT);
    return;
  }
  const auto index = static_cast<std::size_t>(entry);
  const Printer p{index, M->adapters[index]->real()};
  switch (r.AH()) {
    case 0:
      r.setAH(print_char(p, r.AL()));
      break;
    case 1:
      r.setAH(init_printer(p));
      break;
    case 2:
      r.setAH(printer_status(p.status()));
      break;
    default:
      break;
  }
}

}  // namespace

void PRINTER_BIOS(Regs& r) {
  Machine& mm = m();
  ++mm.printer_calls;
  mm.last_printer_call.given = r;
  printer_service(r);
  mm.last_printer_call.returned = r;
}

std::uint64_t printer_calls() {
  return m().printer_calls;
}

PrinterCall last_printer_call() {
  return m().last_printer_call;
}

}  // namespace platform
