// SPDX-License-Identifier: MIT
// The host's command line: which adapter stands behind each port table entry,
// where the printer device writes, and the program's own arguments.
//
//   velkora [/M|/m] [/2] [--port=N] [--lpt1=ADAPTER … --lpt4=ADAPTER] [--prn=TARGET]
//           [--capture[=DIR]] [--record[=FILE] [--rate=HZ|max] [--duration=TIME]
//           [--changes=N] [--trigger=LINE:EDGE] [--pre=N]] [--get [--json]] [--set=ITEM[,ITEM…]]
//           [--pulse=LINE[:WIDTH]] [--wait=LINE:EDGE [--timeout=TIME] [--rate=HZ|max]]
//           [--ports] [--lang=ru|en] [--help] [--version]
//
// Host options are the arguments that begin with "--"; they are taken out before
// the program sees its arguments. VELKORA_LPT1 … VELKORA_LPT4 and VELKORA_PRN
// stand in for options that were not given; NO_COLOR (non-empty) makes the
// terminal host draw without any colour.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/config.hpp"

namespace platform {

// The defaults: LPT1 sim-printer at 378h, LPT2 sim-loopback at 278h, LPT3 and LPT4 absent.
Config default_config();

struct ParseResult {
  Config config;
  std::string error;  // empty on success; otherwise a one-line message
};

// argv[0] is skipped. getenv looks up an environment variable (nullptr if unset).
ParseResult parse_command_line(int argc, const char* const* argv,
                               const std::function<const char*(const char*)>& getenv);

// "90s", "15m", "8h", "1d", "500ms", "10us" or a plain number of seconds, as
// nanoseconds; nullopt for anything else, for 0 and for more than 100 days.
std::optional<std::uint64_t> parse_duration(std::string_view text);

// The text of --help.
std::string usage();

}  // namespace platform
