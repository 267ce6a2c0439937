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
// On a real port the waits are in real time: data set up before the strobe and
// the strobe itself last at least a microsecond, INIT is held low 100 µs, and a
// busy printer is given about a second (status read every 20 µs) before the
// time-out bit is set.
constexpr auto REAL_SETUP = std::chrono::microseconds(1);
constexpr auto REAL_INIT_HOLD = std::chrono::microseconds(100);
constexpr auto REAL_BUSY_WAIT = std::chrono::seconds(1);
constexpr auto REAL_BUSY_POLL = std::chrono::microseconds(20);
constexpr int ACCEPT_WAIT_READS = 32;
int table_index(int printer) {
  if (printer < 0 || printer > 3) return -1;
  return M->table[static_cast<std::size_t>(printer)] == 0 ? -1 : printer;
}

// The service's status: the five status lines, with ACK and ERROR turned
// round so that every bit reads 1 for "yes" (PRINTER_ACK, PRINTER_IO_ERROR).
byte printer_status(byte raw) {
  return static_cast<byte>((raw & STATUS_LINES) ^ (STATUS_ACK | STATUS_ERROR));
}

void hold(std::chrono::microseconds span) { std::this_thread::sleep_for(span); }

// Waits on a real port until the printer is not busy: status read every
// REAL_BUSY_POLL, for REAL_BUSY_WAIT at most. The last status read.
byte wait_not_busy_real(word base) {
  const auto give_up = std::chrono::steady_clock::now() + REAL_BUSY_WAIT;
  byte raw = PORT_IN(static_cast<word>(base + STATUS));
  while ((raw & STATUS_BUSY) == 0 && std::chrono::steady_clock::now() < give_up) {
    hold(REAL_BUSY_POLL);
    raw = PORT_IN(static_cast<word>(base + STATUS));
  }
  return raw;
}

// The firmware's printer routine on the registers at base.
byte print_char(word base, byte ch) {
  const Adapter* a = adapter_at(base);
  const bool real = a && a->real();
  PORT_OUT(static_cast<word>(base + DATA), ch);
  byte raw = 0;
  if (real) {
    hold(REAL_SETUP);
    raw = wait_not_busy_real(base);
    if ((raw & STATUS_BUSY) == 0) return static_cast<byte>(printer_status(raw) | PRINTER_TIME_OUT);
  } else {
    const std::uint64_t started = M->host->micros();
    raw = PORT_IN(static_cast<word>(base + STATUS));
    for (int reads = 1; (raw & STATUS_BUSY) == 0; ++reads) {
      if (reads >= PRINTER_WAIT_READS || M->host->micros() - started > PRINTER_WAIT_HOST_US)
        return static_cast<byte>(printer_status(raw) | PRINTER_TIME_OUT);
      raw = PORT_IN(static_cast<word>(base + STATUS));
    }
  }
  const byte control = PORT_IN(static_cast<word>(base + CONTROL));
  PORT_OUT(static_cast<word>(base + CONTROL), static_cast<byte>(control | CONTROL_STROBE));
  if (real) hold(REAL_SETUP);
  PORT_OUT(static_cast<word>(base + CONTROL), static_cast<byte>(control & ~CONTROL_STROBE));
  // A printer raises BUSY (or answers with ACK) a few microseconds after the
  // strobe; until it does, the next byte's busy test would see a ready printer
  // and strobe into a handshake that is still running.
  raw = PORT_IN(static_cast<word>(base + STATUS));
  for (int reads = 1; reads < ACCEPT_WAIT_READS && (raw & (STATUS_BUSY | STATUS_ACK)) == (STATUS_BUSY | STATUS_ACK); ++reads)
    raw = PORT_IN(static_cast<word>(base + STATUS));
  return printer_status(raw);
}

byte init_printer(word base) {
  const Adapter* a = adapter_at(base);
  const byte control = PORT_IN(static_cast<word>(base + CONTROL));
  PORT_OUT(static_cast<word>(base + CONTROL), static_cast<byte>(control & ~CONTROL_INIT));
  if (a && a->real())
    hold(REAL_INIT_HOLD);
  else
    for (int i = 0; i < INIT_HOLD_READS; ++i) PORT_IN(static_cast<word>(base + STATUS));
  PORT_OUT(static_cast<word>(base + CONTROL), static_cast<byte>(control | CONTROL_INIT));
  return printer_status(PORT_IN(static_cast<word>(base + STATUS)));
}

}  // namespace

namespace {

void printer_service(Regs& r) {
  const int index = table_index(r.DX);
  if (index < 0) {
    r.setAH(PRINTER_TIME_OUT);
    return;
  }
  const word base = M->table[static_cast<std::size_t>(index)];
  switch (r.AH()) {
    case 0:
      r.setAH(print_char(base, r.AL()));
      break;
    case 1:
      r.setAH(init_printer(base));
      break;
    case 2:
      r.setAH(printer_status(PORT_IN(static_cast<word>(base + STATUS))));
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

std::uint64_t PRINTER_CALLS() {
  return m().printer_calls;
}

PrinterCall LAST_PRINTER_CALL() {
  return m().last_printer_call;
}

}  // namespace platform
