// SPDX-License-Identifier: MIT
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

// Register offsets from the port's base address, and how many registers a
// port has (base + 0 … base + REGISTERS - 1).
inline constexpr int DATA = 0;
inline constexpr int STATUS = 1;
inline constexpr int CONTROL = 2;
inline constexpr int REGISTERS = 3;
// The highest base address whose registers all fit in the 16-bit I/O space.
inline constexpr unsigned LAST_BASE = 0x10000U - REGISTERS;

// The data lines D0 … D7: one per bit of the data register.
inline constexpr int DATA_LINES = 8;

// The bit numbers of the named bits, each written down once; the masks, the
// line table and the groups of bits below are derived from them.
namespace bit {
// Status register. Bits 2 … 0 have no line and read 1 on most ports.
inline constexpr int ERROR = 3;      // nERROR, pin 15
inline constexpr int SELECT = 4;     // SLCT, pin 13
inline constexpr int PAPER_END = 5;  // PE, pin 12
inline constexpr int ACK = 6;        // nACK, pin 10
inline constexpr int BUSY = 7;       // BUSY, pin 11; 1 = not busy
// Control register. Bits 7 and 6 have no line and read 1.
inline constexpr int STROBE = 0;     // nSTROBE, pin 1
inline constexpr int AUTO_FEED = 1;  // nAUTOFD, pin 14
inline constexpr int INIT = 2;       // nINIT, pin 16
inline constexpr int SELECT_IN = 3;  // nSELIN, pin 17
inline constexpr int IRQ = 4;        // interrupt on nACK
inline constexpr int REVERSE = 5;    // data lines read in, not driven
}  // namespace bit

constexpr std::uint8_t mask_of(int bit_number) { return static_cast<std::uint8_t>(1U << bit_number); }

inline constexpr std::uint8_t STATUS_ERROR = mask_of(bit::ERROR);
inline constexpr std::uint8_t STATUS_SELECT = mask_of(bit::SELECT);
inline constexpr std::uint8_t STATUS_PAPER_END = mask_of(bit::PAPER_END);
inline constexpr std::uint8_t STATUS_ACK = mask_of(bit::ACK);
inline constexpr std::uint8_t STATUS_BUSY = mask_of(bit::BUSY);
inline constexpr std::uint8_t STATUS_LINES = STATUS_ERROR | STATUS_SELECT | STATUS_PAPER_END | STATUS_ACK | STATUS_BUSY;
inline constexpr std::uint8_t STATUS_UNUSED = static_cast<std::uint8_t>(~STATUS_LINES);

inline constexpr std::uint8_t CONTROL_STROBE = mask_of(bit::STROBE);
inline constexpr std::uint8_t CONTROL_AUTO_FEED = mask_of(bit::AUTO_FEED);
inline constexpr std::uint8_t CONTROL_INIT = mask_of(bit::INIT);
inline constexpr std::uint8_t CONTROL_SELECT_IN = mask_of(bit::SELECT_IN);
inline constexpr std::uint8_t CONTROL_IRQ = mask_of(bit::IRQ);
inline constexpr std::uint8_t CONTROL_REVERSE = mask_of(bit::REVERSE);
inline constexpr std::uint8_t CONTROL_LINES = CONTROL_STROBE | CONTROL_AUTO_FEED | CONTROL_INIT | CONTROL_SELECT_IN;
inline constexpr std::uint8_t CONTROL_UNUSED =
    static_cast<std::uint8_t>(~(CONTROL_LINES | CONTROL_IRQ | CONTROL_REVERSE));

// The bits whose register value is the opposite of the connector level.
inline constexpr std::uint8_t STATUS_INVERTED = STATUS_BUSY;
inline constexpr std::uint8_t CONTROL_INVERTED = CONTROL_STROBE | CONTROL_AUTO_FEED | CONTROL_SELECT_IN;

// Data and control after a reset: data 00h, control with INIT high and the
// printer selected (0Ch).
inline constexpr std::uint8_t DATA_AT_RESET = 0x00;
inline constexpr std::uint8_t CONTROL_AT_RESET = CONTROL_INIT | CONTROL_SELECT_IN;

// What a register reads where no adapter answers, or from a device that failed.
inline constexpr std::uint8_t FLOATING = 0xFF;

// One named line of the port as it is on the 25-pin connector.
struct Line {
  std::string_view name;    // printer-port name; a leading 'n' marks an active-low line
  std::string_view screen;  // what the program's screens call the bit
  int pin;                  // pin of the 25-pin connector
  bool in_status;           // true: status register, false: control register
  int bit;                  // bit of that register
  bool inverted;            // the adapter inverts the bit: connector level = not bit

  constexpr int reg() const { return in_status ? STATUS : CONTROL; }
  constexpr std::uint8_t mask() const { return mask_of(bit); }
};

namespace detail {
constexpr Line line(std::string_view name, std::string_view screen, int pin, int reg, int bit) {
  const bool in_status = reg == STATUS;
  return {name, screen, pin, in_status, bit, ((in_status ? STATUS_INVERTED : CONTROL_INVERTED) & mask_of(bit)) != 0};
}
}  // namespace detail

// The nine named lines, in connector pin order.
inline constexpr std::array<Line, 9> LINES{{
    detail::line("nSTROBE", "STROBE", 1, CONTROL, bit::STROBE),
    detail::line("nACK", "ASC", 10, STATUS, bit::ACK),
    detail::line("BUSY", "BUSY", 11, STATUS, bit::BUSY),
    detail::line("PE", "PE", 12, STATUS, bit::PAPER_END),
    detail::line("SLCT", "SLCT OUT", 13, STATUS, bit::SELECT),
    detail::line("nAUTOFD", "AUTO FEED", 14, CONTROL, bit::AUTO_FEED),
    detail::line("nERROR", "Error", 15, STATUS, bit::ERROR),
    detail::line("nINIT", "INIT", 16, CONTROL, bit::INIT),
    detail::line("nSELIN", "SLCT IN", 17, CONTROL, bit::SELECT_IN),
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

  constexpr std::uint8_t mask() const { return mask_of(bit); }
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

inline constexpr std::size_t PORT_LINE_COUNT = LINES.size() + DATA_LINES;
inline constexpr std::array<PortLine, PORT_LINE_COUNT> PORT_LINES = [] {
  constexpr std::array<std::string_view, DATA_LINES> DATA_NAMES{"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"};
  constexpr int D0_PIN = 2;
  std::array<PortLine, PORT_LINE_COUNT> all{};
  for (std::size_t i = 0; i < LINES.size(); ++i)
    all[i] = {LINES[i].name, LINES[i].pin, LINES[i].reg(), LINES[i].bit, LINES[i].inverted};
  for (int d = 0; d < DATA_LINES; ++d)
    all[LINES.size() + static_cast<std::size_t>(d)] = {DATA_NAMES[static_cast<std::size_t>(d)], D0_PIN + d, DATA, d,
                                                        false};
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

// The status that a loopback plug gives back for the data and control bytes.
// Its wires, connector pin to pin: 1 nSTROBE - 13 SLCT, 14 nAUTOFD - 12 PE,
// 16 nINIT - 10 nACK, 17 nSELIN - 11 BUSY, 2 D0 - 15 nERROR. With the data
// lines reading in (control bit 5) nothing drives D0, which floats high.
constexpr std::uint8_t loopback_status(std::uint8_t data, std::uint8_t control) {
  const unsigned d0 = (control & CONTROL_REVERSE) != 0 ? 1U : data & 1U;
  const auto c = [control](int b) { return (control >> b) & 1U; };
  // SLCT and PE take the inverted lines' level, nACK's is INIT's own; BUSY,
  // inverted by the port, reads SELECT IN's bit.
  return static_cast<std::uint8_t>(STATUS_UNUSED | d0 << bit::ERROR | (c(bit::STROBE) ^ 1U) << bit::SELECT |
                                   (c(bit::AUTO_FEED) ^ 1U) << bit::PAPER_END | c(bit::INIT) << bit::ACK |
                                   c(bit::SELECT_IN) << bit::BUSY);
}

}  // namespace register_map
