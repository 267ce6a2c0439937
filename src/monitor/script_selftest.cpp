// SPDX-License-Identifier: MIT
// The loopback self-test from a script.
#include "monitor/script_selftest.hpp"

#include <string>

#include "monitor/pins_port.hpp"
#include "monitor/velkora.hpp"
#include "machine/machine.hpp"
#include "pins/selftest.hpp"
#include "port/lpt.hpp"

namespace monitor {

// Tests the selected port and turns the report into an exit status and text. The port is selected
// first, and a missing or replaced one ends the run with status 2 before the test touches it.
// Otherwise the status comes from the report.
ScriptResult script_selftest() {
  select_watched_port();
  const std::string port = "LPT" + std::to_string(lpt::PORT_NOMER);
  const auto fail = [](const std::string& text) { return ScriptResult{2, "velkora: " + text}; };
  if (!platform::port_present(lpt::PORT_NOMER)) return fail(port + " has no port");
  if (const std::string refusal = replaced_port_refusal("the port was not tested"); !refusal.empty()) return fail(refusal);
  WatchedPort access(lpt::PORT_ADRES);
  const pins::SelftestReport report = pins::run_selftest(access);
  // Checked after the test because the device can fail while it runs; the report is then dropped,
  // and no line results are shown.
  if (platform::port_failed(lpt::PORT_NOMER)) return fail(port + ": the device failed during the test");
  std::string text = port + ": " + platform::adapter_name(lpt::PORT_NOMER) + "\n";
  for (const pins::LineResult& line : report.lines) text += "  " + pins::line_text(line) + "\n";
  return {pins::exit_code(report), text + pins::verdict_text(report)};
}

}  // namespace monitor
