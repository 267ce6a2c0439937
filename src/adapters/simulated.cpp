// SPDX-License-Identifier: MIT
// The simulated parallel adapters.
#include "adapters/simulated.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string_view>

#include "common/register_map.hpp"

namespace platform {

// Answers port accesses from simulated devices. Each read or write first calls advance, so that
// status and control_written see the device's time up to date. The printer keeps its own clock_: a
// STROBE edge stores the time in strobe_at_, an INIT edge sets init_until_, and status works out
// BUSY and ACK from these. The data byte must be written before the strobe, which takes whatever
// data_ holds.
std::uint8_t SimAdapter::read(int reg, std::uint64_t now) {
  advance(now);
  switch (reg) {
    case register_map::DATA:
      return data_input() ? data_in(now) : data_;
    case register_map::STATUS:
      return status(now);
    case register_map::CONTROL:
      return control_;
    default:
      return register_map::FLOATING;
  }
}

void SimAdapter::write(int reg, std::uint8_t value, std::uint64_t now) {
  advance(now);
  if (reg == register_map::DATA) {
    data_ = value;
  } else if (reg == register_map::CONTROL) {
    const std::uint8_t old = control_;
    control_ = value;
    control_written(old, value, now);
  }
}

std::uint8_t SimLoopback::status(std::uint64_t) {
  return register_map::loopback_status(data_, control_);
}

SimPrinter::SimPrinter(std::string spool_path) : spool_path_(std::move(spool_path)) {
  // An error that carries no errno is shown as EIO, since strerror(0) would report success.
  if (auto r = open_spool(); !r)
    throw ConfigError("cannot open the spool file " + printable(spool_path_) + ": " +
                      std::strerror(r.error().code != 0 ? r.error().code : EIO));
}

Result<void, FileError> SimPrinter::open_spool() {
  if (spool_path_.empty()) return {};
  // A device (a FIFO) is opened without waiting: with nobody reading, the open fails at once.
  return spool_.open(spool_path_);
}

void SimPrinter::advance(std::uint64_t now) {
  // The first access, or a time that does not move forward, adds nothing, so the unsigned
  // difference cannot wrap.
  std::uint64_t delta = seen_ && now > last_now_ ? now - last_now_ : 0;
  seen_ = true;
  last_now_ = now;
  // With a strobe just taken, a pause of 1000 µs is cut to the 10 µs left before BUSY. An idle
  // printer has no phase end, so the whole pause counts.
  if (delta > IDLE_GAP) delta = std::min(delta, phase_left());
  clock_ += delta;
}

std::uint64_t SimPrinter::phase_left() const {
  std::uint64_t left = std::numeric_limits<std::uint64_t>::max();
  if (clock_ < init_until_) left = init_until_ - clock_;
  if (strobed_) {
    const std::uint64_t t = clock_ - strobe_at_;
    // The ends are 10, 160 and 165 µs after the strobe, in rising order, so the first one beyond t
    // closes the current phase: t = 50 leaves 110.
    for (const std::uint64_t end : {BUSY_DELAY, BUSY_DELAY + BUSY_TIME, BUSY_DELAY + BUSY_TIME + ACK_TIME})
      if (t < end) {
        left = std::min(left, end - t);
        break;
      }
  }
  return left;
}

std::uint8_t SimPrinter::status(std::uint64_t) {
  const std::uint64_t now = clock_;
  using register_map::STATUS_ACK, register_map::STATUS_ERROR, register_map::STATUS_SELECT;
  constexpr std::uint8_t BUSY = register_map::STATUS_BUSY, ACK = STATUS_ACK, PE = register_map::STATUS_PAPER_END,
                         SLCT = STATUS_SELECT, ERROR = STATUS_ERROR;
  // Ready: not busy (BUSY low reads 1), no ACK, paper, selected, no error.
  std::uint8_t s = BUSY | ACK | SLCT | ERROR | register_map::STATUS_UNUSED;
  // Out of paper turns the ready value DFh into 77h. The later steps only clear bits, so several
  // conditions can show at once.
  if (paper_out_) s = static_cast<std::uint8_t>((s | PE) & ~(BUSY | ERROR));
  if (offline_) s = static_cast<std::uint8_t>(s & ~(SLCT | BUSY | ERROR));
  if (error_ || spool_failed_) s = static_cast<std::uint8_t>(s & ~ERROR);
  if (now < init_until_) s = static_cast<std::uint8_t>(s & ~BUSY);
  if (strobed_) {
    const std::uint64_t t = now - strobe_at_;
    // BUSY shows for t from 10 to 159 and ACK is low from 160 to 164. From 165 on, this read ends
    // the handshake by clearing strobed_.
    if (t >= BUSY_DELAY && t < BUSY_DELAY + BUSY_TIME)
      s = static_cast<std::uint8_t>(s & ~BUSY);
    else if (t >= BUSY_DELAY + BUSY_TIME && t < BUSY_DELAY + BUSY_TIME + ACK_TIME)
      s = static_cast<std::uint8_t>(s & ~ACK);
    else if (t >= BUSY_DELAY + BUSY_TIME + ACK_TIME)
      strobed_ = false;
  }
  return s;
}

void SimPrinter::control_written(std::uint8_t old_value, std::uint8_t new_value,
                                 std::uint64_t) {
  const std::uint64_t now = clock_;
  constexpr std::uint8_t INIT = register_map::CONTROL_INIT, STROBE = register_map::CONTROL_STROBE;
  // Only the falling edge counts: holding INIT low does not extend the 2000 µs.
  if ((old_value & INIT) && !(new_value & INIT)) {
    init_until_ = now + INIT_TIME;
    if (spool_failed_) spool_failed_ = !open_spool().ok();
  }
  // Only a rising edge latches, so writing STROBE high twice takes one byte. INIT was handled
  // first, so a write that also drops INIT finds the printer initialising and the byte is refused.
  if (!(old_value & STROBE) && (new_value & STROBE)) {
    // A printer that is still busy with the last byte, initialising or in a
    // fault state does not take the byte; during the ACK pulse it is ready again.
    const bool handshaking = strobed_ && now - strobe_at_ < BUSY_DELAY + BUSY_TIME;
    if (handshaking || now < init_until_ || paper_out_ || offline_ || error_ || spool_failed_) return;
    const char byte = static_cast<char>(data_);
    // Without a spool path the byte goes to received_ alone. A failed write returns before
    // strobed_ is set, so the program sees the error but no BUSY or ACK for that byte.
    if (spool_.is_open() && !spool_.write(std::string_view(&byte, 1)).ok()) {
      spool_failed_ = true;  // not latched: the printer shows a fault
      return;
    }
    received_ += byte;
    strobed_ = true;
    strobe_at_ = now;
  }
}

std::unique_ptr<Adapter> make_sim_printer(const AdapterSpec& wanted) {
  return std::make_unique<SimPrinter>(wanted.path);
}

std::unique_ptr<Adapter> make_sim_loopback(const AdapterSpec&) {
  return std::make_unique<SimLoopback>();
}

std::unique_ptr<Adapter> make_sim_unplugged(const AdapterSpec&) {
  return std::make_unique<SimUnplugged>();
}

}  // namespace platform
