// SPDX-License-Identifier: MIT
// The loopback self-test: patterns on the outputs of a port with a loopback
// plug, every input checked, a result per line and a verdict in plain words.
//
// The plug's wiring (pins of the 25-pin connector, output → input):
//   1 nSTROBE → 13 SLCT,  14 nAUTOFD → 12 PE,  16 nINIT → 10 nACK,
//   17 nSELIN → 11 BUSY,  2 D0 → 15 nERROR.
// The nine printer lines are checked: each input must follow its output, and
// each control output must read back as written (the control lines of a PC
// port read back from the connector). The port is left as it was found.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "pins/connector.hpp"

namespace pins {

// register_map::loopback_status is this plug's status register.
struct Wire {
  int from;  // output pin
  int to;    // input pin
};
inline constexpr std::array<Wire, 5> LOOPBACK_WIRING{{{1, 13}, {14, 12}, {16, 10}, {17, 11}, {2, 15}}};

enum class LineOutcome { PASS, STUCK_0, STUCK_1, SHORTED, NOT_FOLLOWING };

struct LineResult {
  const Pin* line;         // the line checked
  const Pin* partner;      // the pin it is wired to by the plug
  LineOutcome outcome;
  const Pin* other;        // SHORTED: the line it is shorted to
};

enum class Verdict { PASS, FAIL, NO_PLUG };
// What the port looks like when the inputs do not follow the outputs.
enum class Likeness { NONE, PRINTER, NOTHING_PLUGGED, NO_PORT, OTHER };

struct SelftestReport {
  std::vector<LineResult> lines;  // the four control outputs, then the five inputs, in pin order
  Verdict verdict = Verdict::FAIL;
  Likeness likeness = Likeness::NONE;
  std::uint8_t status = 0;  // NO_PLUG: the status the port gave at rest
  int passed() const;
};

SelftestReport run_selftest(Port& port);

// The outcome of one line in words: "pass", "stuck at 0", "shorted to PE (pin 12)".
std::string outcome_text(const LineResult& r);
// "nSTROBE (pin 1)".
std::string pin_text(const Pin& p);
// One line of the per-line report: "nSTROBE (pin 1) -> SLCT (pin 13): pass".
std::string line_text(const LineResult& r);
// The verdict in one line: "loopback plug: all 9 lines pass", "no loopback plug: …",
// or the failing lines ("nACK (pin 10) stuck at 1; …").
std::string verdict_text(const SelftestReport& r);
// 0 pass, 1 fail.
inline int exit_code(const SelftestReport& r) { return r.verdict == Verdict::PASS ? 0 : 1; }

}  // namespace pins
