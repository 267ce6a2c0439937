// SPDX-License-Identifier: MIT
// velkora --get, --set, --pulse and --wait: the watched port's lines read,
// set, pulsed and waited for from a script, in the order given, on one claim
// of the port.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/config.hpp"

namespace pin_commands {

// One --set item: a register written whole, or one line set to a connector level.
struct SetItem {
  int reg = 0;                        // register_map::DATA or CONTROL
  std::optional<std::uint8_t> value;  // data=VALUE, control=VALUE
  std::uint8_t mask = 0;              // a line: its bit, and the register byte …
  std::uint8_t bits = 0;              // … with that bit as the level asks
};

// --set=ITEM[,ITEM…]: the items in order, or the one-line refusal of the first
// bad one (naming the item and why).
struct ParsedSet {
  std::vector<SetItem> items;
  std::string problem;
};
ParsedSet parse_set(std::string_view items);

// Empty when every step can run; otherwise the refusal of the first bad one,
// naming the option and item and why ("velkora: --set=nACK=1: …").
std::string check(const platform::PinOptions& options);

struct Outcome {
  int status = 0;       // 0 done; 1 a wait timed out, a write failed or a signal stopped it; 2 no port
                        // (the program then ends by that signal)
  std::string message;  // why it did not finish (one line, for standard error); "" when done
};

// Prints one result line ("\n" added by the caller's line), true when it was written.
using Print = std::function<bool(const std::string& line)>;

// On a running machine: runs the steps on the port the program's arguments
// select. --get and --wait print their results through print as they come; a
// failing print ends the run with status 1 (print reports why).
Outcome run(const platform::PinOptions& options, const Print& print);

// --get's line: "data=0x55 status=0xDF control=0x0C D0=1 … nSTROBE=1 …", or
// the same as one JSON object.
std::string registers_text(std::uint8_t data, std::uint8_t status, std::uint8_t control, bool json);

}  // namespace pin_commands
