// SPDX-License-Identifier: MIT
#include "pins/connector.hpp"

namespace pins {

const Pin* pin_named(std::string_view name) {
  const auto i = register_map::find_line(name);
  return i ? &pin(register_map::PORT_LINES[*i].pin) : nullptr;
}

Direction direction(const Pin& p, bool data_input) {
  switch (p.reg) {
    case Reg::DATA: return data_input ? Direction::IN_OUT : Direction::OUT;
    case Reg::STATUS: return Direction::IN;
    case Reg::CONTROL: return Direction::OUT;
    case Reg::NONE: break;
  }
  return Direction::NONE;
}

// Ground pins stop here at 0, since Registers::byte would hand back the control byte for
// Reg::NONE. An inverted pin on bit 0 with control 0x0C has a 0 bit, so its level is 1.
int level(const Pin& p, const Registers& r) {
  if (p.reg == Reg::NONE) return 0;
  const int bit = (r.byte(p.reg) >> p.bit) & 1;
  return p.inverted ? bit ^ 1 : bit;
}

Refusal toggle_refusal(const Pin& p, bool data_input) {
  switch (p.reg) {
    case Reg::DATA: return data_input ? Refusal::DATA_INPUT : Refusal::OK;
    case Reg::STATUS: return Refusal::INPUT;
    case Reg::CONTROL: return Refusal::OK;
    case Reg::NONE: break;
  }
  return Refusal::GROUND;
}

std::optional<Write> toggle(const Pin& p, const Registers& r) {
  if (toggle_refusal(p, r.data_input()) != Refusal::OK) return std::nullopt;
  // Flipping the register bit flips the connector level whether or not the pin is inverted; the
  // register's other bits stay as read.
  return Write{p.reg_offset(), static_cast<std::uint8_t>(r.byte(p.reg) ^ p.mask())};
}

// The write carries the whole control byte, so a stale r would put old values back into the other
// bits.
Write set_data_input(const Registers& r, bool input) {
  const auto bit = register_map::CONTROL_REVERSE;
  return {register_map::CONTROL, static_cast<std::uint8_t>(input ? r.control | bit : r.control & ~bit)};
}

}  // namespace pins
