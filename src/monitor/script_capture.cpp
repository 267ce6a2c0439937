// SPDX-License-Identifier: MIT
// One strobe-response capture from a script.
#include "monitor/script_capture.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "capture/capture_dump.hpp"
#include "monitor/oscilloscope.hpp"
#include "monitor/velkora.hpp"
#include "common/config.hpp"
#include "machine/machine.hpp"
#include "port/lpt.hpp"

namespace monitor {

namespace {

// "demo-u.osc, demo-s.osc: cause; demo.osc.txt: cause": the failed files by cause.
std::string failures_by_cause(const std::vector<capture::OscFileError>& failed) {
  // Takes one capture without a window and returns an exit status with a line of text.
  // script_capture checks the directory, then the port, then captures and writes the files, and
  // stops at the first step that fails. Write failures are grouped by cause into a single line
  // here. Every failure gives status 2, including a capture whose files were written but which
  // recorded a fault.
  std::string text;
  for (const auto& [files, cause] : failures_by_reason(failed, true)) {
    if (!text.empty()) text += "; ";
    text += files;
    text += ": ";
    text += cause;
  }
  return text;
}

}  // namespace

ScriptResult script_capture(const std::string& dir_given) {
  const auto fail = [](const std::string& text) { return ScriptResult{2, "velkora: " + text}; };
  // An empty argument falls back to the configured directory, and if that is empty too, the checks
  // below are skipped and the current directory is meant.
  const std::string dir = dir_given.empty() ? platform::capture_directory() : dir_given;
  const std::string shown = platform::printable(dir);
  if (!dir.empty()) {
    // With an error_code these calls report failure by returning false instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
      return fail("cannot write the capture into " + shown + ": " +
                  (std::filesystem::exists(dir, ec) ? "not a directory" : "no such directory"));
  }
  // Has to come first: the port number and address used below are read after the selection.
  select_watched_port();
  const std::string port = "LPT" + std::to_string(lpt::PORT_NOMER);
  if (!platform::port_present(lpt::PORT_NOMER)) return fail(port + " has no port");
  if (const std::string refusal = replaced_port_refusal("no capture was taken"); !refusal.empty()) return fail(refusal);

  capture::Capture c;
  SAVE_OSC(lpt::PORT_ADRES, c);
  // Without a taken capture there is nothing to write, so fault is the whole message. A capture
  // that was taken can also carry a fault; that one is tested only after the files are written.
  if (!c.taken) return fail(c.fault);
  const auto failed = write_osc_files(dir, c);
  if (!failed.empty())
    return fail("cannot write the capture into " + (dir.empty() ? std::string("the current directory") : shown) +
                ": " + failures_by_cause(failed));
  if (!c.fault.empty())
    return fail(c.fault + "; the files record the fault, and osc2vcd converts them only with --force");
  std::string files;
  for (const char* name : {capture::OSC_FILE_U, capture::OSC_FILE_S, capture::OSC_FILE_INFO})
    files += " " + (dir.empty() ? std::string(name) : shown + "/" + name);
  return {0, port + ":" + files + ", " + std::to_string(capture::OSC_SAMPLES) + " samples at " +
                 capture::ns_per_sample_text(c.duration_ns) + " ns per sample (" +
                 (c.simulated ? "simulated bus time" : "host clock") + ")"};
}

}  // namespace monitor
