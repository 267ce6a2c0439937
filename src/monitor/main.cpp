// The program's entry point: host options, the start-up check, then the
// program in the terminal.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "monitor/script_capture.hpp"
#include "monitor/velkora.hpp"
#include "platform/config.hpp"
#include "platform/headless.hpp"
#include "platform/terminal.hpp"

#ifndef VELKORA_VERSION
// Parses the options and takes one route: print an error, the help or the version, run a scripted
// capture without a screen, or run the program in the terminal. A bad command line or a failed
// start-up check exits with 2 before either run begins.
#define VELKORA_VERSION "0"
#endif

int main(int argc, char** argv) {
  const platform::ParseResult parsed =
      platform::parse_command_line(argc, argv, [](const char* name) { return std::getenv(name); });
  if (!parsed.error.empty()) {
    // The message names the program and points to --help.
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return 2;
  }
  const platform::Config& config = parsed.config;
  if (config.help) {
    std::fputs(platform::usage().c_str(), stdout);
    return 0;
  }
  if (config.version) {
    std::puts("velkora " VELKORA_VERSION);
    return 0;
  }
  // Checked after help and version, so those two answer even where the program could not start.
  if (const std::string problem = monitor::START_CHECK(config); !problem.empty()) {
    std::fprintf(stderr, "velkora: %s\n", problem.c_str());
    return 2;
  }
  if (config.capture) {
    // Declared outside the lambda because that hands back only a number; the message is printed
    // once run_headless has returned.
    monitor::SCRIPT_RESULT result;
    const int status = platform::run_headless(config, [&] {
      result = monitor::SCRIPT_CAPTURE(*config.capture);
      return result.status;
    });
    if (!result.message.empty()) std::fprintf(result.status == 0 ? stdout : stderr, "%s\n", result.message.c_str());
    return status;
  }
  return platform::run_in_terminal(config, [] {
    monitor::initialise_units();
    monitor::VELKORA();
  });
}
