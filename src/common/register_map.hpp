// The parallel port's three registers, bit by bit, written down once: the
// offsets from the base address, the bit of each named line, the lines that
// the PC's port inverts between register and connector, and the nine named
// lines with their connector pins and the names the screens give them.
//
// The program reads and writes raw register bytes; what a line's level on the
// connector is, only the capture dump and the adapters need to know.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace register_map {

// Register offsets from the port's base address.
inline constexpr int DATA = 0;
inline constexpr int STATUS = 1;
inline constexpr int CONTROL = 2;

// Status register (base + 1). Bits 2 … 0 have no line and read 1 on most ports.
inline constexpr std::uint8_t STATUS_ERROR = 1U << 3;      // nERROR, pin 15
inline constexpr std::uint8_t STATUS_SELECT = 1U << 4;     // SLCT, pin 13
inline constexpr std::uint8_t STATUS_PAPER_END = 1U << 5;  // PE, pin 12
inline constexpr std::uint8_t STATUS_ACK = 1U << 6;        // nACK, pin 10
inline constexpr std::uint8_t STATUS_BUSY = 1U << 7;       // BUSY, pin 11; 1 = not busy
inline constexpr std::uint8_t STATUS_LINES = 0xF8;         // bits 7 … 3
inline constexpr std::uint8_t STATUS_UNUSED = 0x07;

// Control register (base + 2). Bits 7 and 6 have no line and read 1.
inline constexpr std::uint8_t CONTROL_STROBE = 1U << 0;     // nSTROBE, pin 1
inline constexpr std::uint8_t CONTROL_AUTO_FEED = 1U << 1;  // nAUTOFD, pin 14
inline constexpr std::uint8_t CONTROL_INIT = 1U << 2;       // nINIT, pin 16
inline constexpr std::uint8_t CONTROL_SELECT_IN = 1U << 3;  // nSELIN, pin 17
inline constexpr std::uint8_t CONTROL_IRQ = 1U << 4;        // interrupt on nACK
inline constexpr std::uint8_t CONTROL_REVERSE = 1U << 5;    // data lines read in, not driven
inline constexpr std::uint8_t CONTROL_LINES = 0x0F;         // bits 0 … 3
inline constexpr std::uint8_t CONTROL_UNUSED = 0xC0;

// The bits whose register value is the opposite of the connector level.
inline constexpr std::uint8_t STATUS_INVERTED = STATUS_BUSY;
inline constexpr std::uint8_t CONTROL_INVERTED = CONTROL_STROBE | CONTROL_AUTO_FEED | CONTROL_SELECT_IN;

// Data and control after a reset: data 00h, control with INIT high and the
// printer selected (0Ch).
inline constexpr std::uint8_t DATA_AT_RESET = 0x00;
inline constexpr std::uint8_t CONTROL_AT_RESET = CONTROL_INIT | CONTROL_SELECT_IN;

// One named line of the port as it is on the 25-pin connector.
struct Line {
  std::string_view name;    // printer-port name; a leading 'n' marks an active-low line
  std::string_view screen;  // what the program's screens call the bit
  int pin;                  // pin of the 25-pin connector
  bool in_status;           // true: status register, false: control register
  int bit;                  // bit of that register
  bool inverted;            // the adapter inverts the bit: connector level = not bit

  constexpr std::uint8_t mask() const { return static_cast<std::uint8_t>(1U << bit); }
};

namespace detail {
constexpr Line line(std::string_view name, std::string_view screen, int pin, bool in_status, int bit) {
  const auto mask = static_cast<std::uint8_t>(1U << bit);
  return {name, screen, pin, in_status, bit, ((in_status ? STATUS_INVERTED : CONTROL_INVERTED) & mask) != 0};
}
}  // namespace detail

// The nine named lines, in connector pin order.
inline constexpr std::array<Line, 9> LINES{{
    detail::line("nSTROBE", "STROBE", 1, false, 0),
    detail::line("nACK", "ASC", 10, true, 6),
    detail::line("BUSY", "BUSY", 11, true, 7),
    detail::line("PE", "PE", 12, true, 5),
    detail::line("SLCT", "SLCT OUT", 13, true, 4),
    detail::line("nAUTOFD", "AUTO FEED", 14, false, 1),
    detail::line("nERROR", "Error", 15, true, 3),
    detail::line("nINIT", "INIT", 16, false, 2),
    detail::line("nSELIN", "SLCT IN", 17, false, 3),
}};

// The line of that printer-port name ("BUSY", "nSTROBE" …).
constexpr const Line& line(std::string_view name) {
  for (const Line& l : LINES)
    if (l.name == name) return l;
  throw std::logic_error("register_map: no such line");  // fails a constant expression
}

// The level (0 or 1) of the line on the connector for the two register bytes.
constexpr int line_level(const Line& line, std::uint8_t status, std::uint8_t control) {
  const int bit = ((line.in_status ? status : control) >> line.bit) & 1;
  return line.inverted ? bit ^ 1 : bit;
}

// Any line a user can name: the nine lines (index 0 … 8, as LINES) and the
// data lines D0 … D7 (index 9 … 16, pins 2 … 9), with the register each is in.
struct PortLine {
  std::string_view name;  // "nACK", "D3"
  int pin;
  int reg;                // DATA, STATUS or CONTROL
  int bit;
  bool inverted;          // connector level = not bit

  constexpr std::uint8_t mask() const { return static_cast<std::uint8_t>(1U << bit); }
  // The status lines are inputs; data and control lines are driven by the port.
  constexpr bool input() const { return reg == STATUS; }
  // An 'n' line is active low; the others are active high.
  constexpr int active_level() const { return name[0] == 'n' ? 0 : 1; }
  // The line's level (0 or 1) on the connector for the three register bytes.
  constexpr int level(std::uint8_t data, std::uint8_t status, std::uint8_t control) const {
    const std::uint8_t value = reg == DATA ? data : reg == STATUS ? status : control;
    return ((value >> bit) & 1) ^ (inverted ? 1 : 0);
  }
  // The register byte with this line set to level (0 or 1) on the connector.
  constexpr std::uint8_t with_level(std::uint8_t value, int level) const {
    const bool set = (level != 0) != inverted;
    return static_cast<std::uint8_t>(set ? value | mask() : value & ~mask());
  }
};

inline constexpr std::array<PortLine, 17> PORT_LINES = [] {
  constexpr std::array<std::string_view, 8> DATA_NAMES{"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"};
  std::array<PortLine, 17> all{};
  for (std::size_t i = 0; i < LINES.size(); ++i)
    all[i] = {LINES[i].name, LINES[i].pin, LINES[i].in_status ? STATUS : CONTROL, LINES[i].bit, LINES[i].inverted};
  for (int d = 0; d < 8; ++d)
    all[LINES.size() + static_cast<std::size_t>(d)] = {DATA_NAMES[static_cast<std::size_t>(d)], 2 + d, DATA, d, false};
  return all;
}();

// The index in PORT_LINES of the line a user names, in any letter case
// ("nack", "BUSY", "d3"); nullopt for any other name.
constexpr std::optional<std::size_t> find_line(std::string_view name) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < PORT_LINES.size(); ++i) {
    const std::string_view known = PORT_LINES[i].name;
    if (known.size() != name.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < name.size() && same; ++k) same = lower(known[k]) == lower(name[k]);
    if (same) return i;
  }
  return std::nullopt;
}

// The status that a loopback plug gives back: data bits 0 … 4 wired to the
// lines of status bits 3 … 7 (BUSY inverted by the port), bits 2 … 0 reading 1.
constexpr std::uint8_t loopback_status(std::uint8_t data) {
  return static_cast<std::uint8_t>((((data & 0x1F) << 3) ^ STATUS_INVERTED) | STATUS_UNUSED);
}

}  // namespace register_map
