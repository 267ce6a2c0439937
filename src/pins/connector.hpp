// SPDX-License-Identifier: MIT
// The 25 pins of the port's connector: which register bit each one is, which
// way it points, its level for a set of register bytes, and the register byte
// that turns an output pin over.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/register_map.hpp"

namespace pins {

// The register a pin belongs to; NONE for the ground pins 18 … 25.
enum class Reg { DATA, STATUS, CONTROL, NONE };

struct Pin {
  int number;             // 1 … 25
  std::string_view name;  // D0 … D7, nSTROBE …, GND
  Reg reg;
  int bit;                // bit of its register (unused for GND)
  bool inverted;          // the port inverts the bit: connector level = not bit

  constexpr std::uint8_t mask() const { return reg == Reg::NONE ? 0 : static_cast<std::uint8_t>(1U << bit); }
  constexpr int reg_offset() const {
    return reg == Reg::DATA ? register_map::DATA : reg == Reg::STATUS ? register_map::STATUS : register_map::CONTROL;
  }
};

namespace detail {
// Pins 1 … 17 are the register map's lines; 18 … 25 are ground.
constexpr std::array<Pin, 25> table() {
  std::array<Pin, 25> t{};
  for (int n = 1; n <= 25; ++n) t[static_cast<std::size_t>(n - 1)] = {n, "GND", Reg::NONE, 0, false};
  for (const register_map::PortLine& l : register_map::PORT_LINES) {
    const Reg reg = l.reg == register_map::DATA ? Reg::DATA : l.reg == register_map::STATUS ? Reg::STATUS : Reg::CONTROL;
    t[static_cast<std::size_t>(l.pin - 1)] = {l.pin, l.name, reg, l.bit, l.inverted};
  }
  return t;
}
}  // namespace detail

// PINS[n - 1] is pin n.
inline constexpr std::array<Pin, 25> PINS = detail::table();

constexpr const Pin& pin(int number) { return PINS.at(static_cast<std::size_t>(number - 1)); }
// The pin of that name in any letter case (D0, nack …; register_map::find_line), or nullptr.
const Pin* pin_named(std::string_view name);

// The three registers as read.
struct Registers {
  std::uint8_t data = register_map::DATA_AT_RESET;
  std::uint8_t status = 0;
  std::uint8_t control = register_map::CONTROL_AT_RESET;

  bool data_input() const { return (control & register_map::CONTROL_REVERSE) != 0; }
  std::uint8_t byte(Reg r) const { return r == Reg::DATA ? data : r == Reg::STATUS ? status : control; }
};

// OUT: driven by the port; IN: read by the port; IN_OUT: a data pin while the
// data lines read in; NONE: ground.
enum class Direction { OUT, IN, IN_OUT, NONE };
Direction direction(const Pin& p, bool data_input);

// The pin's level (0 or 1) on the connector. A data pin reads the data
// register: what the port drives, or in the input direction what the device drives.
int level(const Pin& p, const Registers& r);

// Why a pin does not toggle; OK when it does.
enum class Refusal { OK, INPUT, DATA_INPUT, GROUND };
Refusal toggle_refusal(const Pin& p, bool data_input);

// One register write.
struct Write {
  int reg;  // register_map::DATA or CONTROL
  std::uint8_t value;
  bool operator==(const Write&) const = default;
};
// The write that turns the pin over at the connector, from the registers as
// read; none for a pin that does not toggle.
std::optional<Write> toggle(const Pin& p, const Registers& r);
// The write that sets the data direction (true: the data lines read in).
Write set_data_input(const Registers& r, bool input);

// Access to one port's registers (data, status, control by register_map offset).
class Port {
 public:
  virtual ~Port() = default;
  virtual std::uint8_t read(int reg) = 0;
  virtual void write(int reg, std::uint8_t value) = 0;
  Registers read_all() { return {read(register_map::DATA), read(register_map::STATUS), read(register_map::CONTROL)}; }
  void write(const Write& w) { write(w.reg, w.value); }
};

}  // namespace pins
