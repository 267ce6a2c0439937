// SPDX-License-Identifier: MIT
// velkora --record: the watched port checked, the file named, the session run.
#include "recorder/recorder.hpp"

#include <cstdio>

#include "machine/clock.hpp"
#include "machine/machine.hpp"
#include "monitor/velkora.hpp"
#include "port/lpt.hpp"
#include "recorder/record_session.hpp"

namespace recorder {

Outcome record_port(const platform::RecordOptions& options) {
  const auto fail = [](const std::string& text) { return Outcome{2, "velkora: " + text, false}; };
  if (const std::string problem = trigger_problem(options.trigger); !problem.empty()) return {2, problem, false};
  std::optional<Trigger> trigger;
  if (!options.trigger.empty()) trigger = parse_trigger(options.trigger);
  monitor::select_watched_port();
  const unsigned port = lpt::PORT_NOMER;
  const std::string name = "LPT" + std::to_string(port);
  if (!platform::port_present(port)) return fail(name + " has no port");
  if (lpt::PORT_ADRES == 0) return fail(name + " has no address in the port table");
  if (platform::port_failed(port)) return fail(name + " does not answer");
  if (const std::string refusal = monitor::replaced_port_refusal("nothing was recorded"); !refusal.empty())
    return fail(refusal);
  const std::string warning =
      trigger ? trigger_warning(*trigger, port, platform::adapter_name(port).starts_with("ppdev:"), lpt::PORT_ADRES)
              : std::string();
  if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str());
  const std::int64_t start_ms = platform::utc_millis();
  const std::string file =
      options.file.empty() ? "velkora-" + platform::local_file_stamp(start_ms) + ".vcd" : options.file;
  Session session(options, trigger, port, lpt::PORT_ADRES, file, start_ms);
  Outcome outcome = session.run();
  // A trigger that could not be seen says why where it is reported missing.
  const std::string never = trigger ? trigger->text + " never came" : std::string();
  if (const std::size_t at = outcome.message.find(never); !warning.empty() && at != std::string::npos)
    outcome.message.insert(at + never.size(), " (through ppdev a control line shows only this program's writes)");
  return outcome;
}

}  // namespace recorder
