// SPDX-License-Identifier: MIT
// The program's entry point: host options, the start-up check, then the
// program in the terminal.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "catalogue/catalogue.hpp"
#include "catalogue/language.hpp"
#include "common/files.hpp"
#include "monitor/script_capture.hpp"
#include "monitor/script_selftest.hpp"
#include "pin_commands/pin_commands.hpp"
#include "monitor/velkora.hpp"
#include "host/command_line.hpp"
#include "host/headless.hpp"
#include "adapters/ports.hpp"
#include "host/terminal.hpp"
#include "host/terminal_signals.hpp"
#include "recorder/recorder.hpp"

#include "program/version_text.hpp"  // VELKORA_VERSION_TEXT, written into the build tree at every build

namespace {

// A headless run's one line: on standard output (a result a script reads,
// whose failed write fails the run) or on standard error.
int report(int status, const std::string& message, bool to_stdout) {
  if (to_stdout) {
    const int written = platform::print_and_close(message.empty() ? "" : message + "\n");
    return status == 0 ? written : status;
  }
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  return status;
}

// What a headless job leaves for its one line.
struct JobResult {
  int status = 0;
  std::string message;
  bool to_stdout = false;
};

// Runs job on the headless machine with the given signal mode and reports its line.
int run_job(const platform::Config& config, platform::HeadlessSignals signals,
            const std::function<JobResult()>& job) {
  JobResult result;
  const int status = platform::run_headless(
      config,
      [&] {
        result = job();
        return result.status;
      },
      signals);
  return report(status, result.message, result.to_stdout);
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Chooses the language of the screens (--lang, VELKORA_LANG, the locale) and
// makes its catalogue current; a message when it names no language or its
// catalogue cannot be read.
std::string use_language(const platform::Config& config) {
  const catalogue::LocaleVariables vars{env("VELKORA_LANG"), env("LANGUAGE"), env("LC_ALL"), env("LC_MESSAGES"),
                                        env("LANG")};
  constexpr std::size_t MO_LIMIT = 4u << 20;
  const auto find = [](std::string_view language) {
    return platform::read_first_usable(platform::catalogue_places(std::string(language)), MO_LIMIT);
  };
  const catalogue::Choice choice = catalogue::choose_language(
      config.lang, vars, [&](std::string_view language) { return find(language).fault == platform::FileFault::NONE; });
  if (!choice.error.empty()) return choice.error;
  if (choice.language == catalogue::ORIGINAL) return {};
  const platform::DataFile mo = find(choice.language);
  std::string why;
  auto c = catalogue::load_mo(mo.bytes, choice.language, &why);
  if (!c) return mo.path + ": " + why;
  catalogue::use(std::move(*c));
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that has gone (a --prn pipe, `| head`) makes a write fail, not the program end.
  platform::signals::ignore_broken_pipe();
  platform::ParseResult parsed =
      platform::parse_command_line(argc, argv, [](const char* name) { return std::getenv(name); });
  if (!parsed.error.empty()) {
    // The message names the program and points to --help.
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return 2;
  }
  platform::Config& config = parsed.config;
  if (config.help) return platform::print_and_close(platform::usage());
  if (config.version) return platform::print_and_close("velkora " VELKORA_VERSION_TEXT "\n");
  // The pin commands' items are checked before anything is opened; they show no
  // text of the catalogue, so a script's call does not load it.
  if (config.pin_commands) {
    if (const std::string problem = pin_commands::check(*config.pin_commands); !problem.empty()) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      return 2;
    }
  } else if (const std::string problem = use_language(config); !problem.empty()) {
    std::fprintf(stderr, "velkora: %s\n", problem.c_str());
    return 2;
  }
  if (const std::string problem = platform::identity_problem(); !problem.empty()) {
    std::fprintf(stderr, "velkora: %s\n", problem.c_str());
    return 2;
  }
  config.detect_ports = true;
  const platform::Ports ports = platform::resolve_ports(config, platform::SystemProbe(config.device_root));
  if (config.ports) return platform::print_and_close(platform::ports_report(ports));
  if (const std::string problem = monitor::start_check(config, ports); !problem.empty()) {
    std::fprintf(stderr, "velkora: %s\n", problem.c_str());
    return 2;
  }
  if (config.pin_commands) {
    // A signal ends the step under way cleanly (a pulse goes back) and the run with it.
    const int status = run_job(config, platform::HeadlessSignals::StopRequest, [&] {
      const pin_commands::Outcome outcome = pin_commands::run(
          *config.pin_commands, [](const std::string& line) { return platform::print_and_flush(line + "\n") == 0; });
      return JobResult{outcome.status, outcome.message, false};
    });
    // A run that a signal stopped ends by it, the step under way ended and the port released.
    platform::end_by_stop_signal();
    // Standard output is closed (and a late write error found) only when something was printed on it.
    const bool printed = std::any_of(config.pin_commands->steps.begin(), config.pin_commands->steps.end(),
                                     [](const platform::PinStep& s) {
                                       return s.kind == platform::PinStep::Kind::Get ||
                                              s.kind == platform::PinStep::Kind::Wait;
                                     });
    return status != 0 || !printed ? status : platform::print_and_close("");
  }
  if (config.record) {
    if (const std::string problem = recorder::trigger_problem(config.record->trigger); !problem.empty()) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      return 2;
    }
    const int status = run_job(config, platform::HeadlessSignals::StopRequest, [&] {
      const recorder::Outcome outcome = recorder::record_port(*config.record);
      return JobResult{outcome.status, outcome.message, outcome.to_stdout};
    });
    // A recording that a signal stopped ends by it, its file and summary done.
    platform::end_by_stop_signal();
    return status;
  }
  // An ending signal releases the claimed port before it ends the run.
  if (config.selftest) {
    return run_job(config, platform::HeadlessSignals::Cleanup, [] {
      const monitor::ScriptResult result = monitor::script_selftest();
      return JobResult{result.status, result.message, result.status != 2};
    });
  }
  // An ending signal removes the capture's temporary files before it ends the run.
  if (config.capture) {
    return run_job(config, platform::HeadlessSignals::Cleanup, [&] {
      const monitor::ScriptResult result = monitor::script_capture(*config.capture);
      return JobResult{result.status, result.message, result.status == 0};
    });
  }
  return platform::run_in_terminal(config, [] {
    monitor::initialise_units();
    monitor::velkora();
  });
}
