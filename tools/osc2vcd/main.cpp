// SPDX-License-Identifier: MIT
// osc2vcd: turns the oscilloscope's two capture files into a value change dump
// for a waveform viewer, or into comma-separated values.
//
//   osc2vcd [--period-ns N] [--csv | --vectors | --wires-only] [--force] [-o OUT]
//           [DIR | CONTROL-FILE STATUS-FILE]
//
// Without files it reads demo-u.osc and demo-s.osc in DIR (default: the current
// directory). The sample period is N, else the time base of the capture kept
// in the period file beside the control file (demo.osc.txt for demo-u.osc),
// else 1000 ns. A period file of other samples (its capture_id), or of a
// capture whose port failed, is refused unless --force. Exit status: 0 done,
// 1 a file could not be read or written or does not belong, 2 a bad command line.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "capture/capture_dump.hpp"
#include "common/files.hpp"

#ifndef VELKORA_VERSION
// Used only when the build passes no version. It has to stay a string literal, because the code
// pastes it onto "osc2vcd " by literal concatenation.
#define VELKORA_VERSION "0"
#endif

namespace {

constexpr const char* USAGE =
    "Usage: osc2vcd [--period-ns N] [--csv | --vectors | --wires-only] [--force]\n"
    "               [-o OUT] [DIR | CONTROL-FILE STATUS-FILE]\n"
    "\n"
    "Converts a capture of the velkora oscilloscope (demo-u.osc, the control\n"
    "register, and demo-s.osc, the status register; 700 samples each) into a\n"
    "value change dump (IEEE 1364) for a waveform viewer, or into CSV.\n"
    "\n"
    "  DIR             where demo-u.osc and demo-s.osc are (default: .)\n"
    "  --period-ns N   nanoseconds per sample (whole or decimal); default: the\n"
    "                  time base of the capture (demo.osc.txt beside the control\n"
    "                  file: simulated bus time, or the host's clock in three\n"
    "                  stretches), else 1000\n"
    "  --csv           one row per sample: number, time, status and control in\n"
    "                  hex, and the nine lines' levels on the connector\n"
    "  The dump has the nine lines and each register bit as a 1-bit wire\n"
    "  (scopes status and control), which every common viewer imports.\n"
    "  --vectors       the two registers as 8-bit vectors as well\n"
    "  --wires-only    the nine lines alone\n"
    "  --force         convert a capture whose port failed, or whose period file\n"
    "                  belongs to other samples (that file is then not used)\n"
    "  -o OUT          write to OUT (replaced in one step; only a regular file or\n"
    "                  a new name); - or none: the standard output\n"
    "  --help, --version\n";

// Thrown by fail() and caught only in main(), which prints the message and returns status as the
// exit status: 2 for the command line, 1 for files.
struct Failure {
  int status;
  std::string message;
};

// Being [[noreturn]], it lets callers carry on after a check without an else branch or a dummy
// return value.
[[noreturn]] void fail(int status, const std::string& message) { throw Failure{status, message}; }

struct Options {
  // Empty means the option was not given, so an explicit 1000 still overrides the period file
  // while the default does not.
  std::optional<capture::SamplePeriod> period;
  bool csv = false;
  bool wires_only = false;
  bool vectors = false;
  bool force = false;
  // Empty, like "-", selects the standard output.
  std::string out;
  std::vector<std::string> files;
};

// Options and file names may come in any order; combinations are judged only after the loop, once
// every flag is known.
Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const std::string& name) -> std::string {
      // Handles the joined form: for "--period-ns=250" the name has 11 characters, the first 12
      // match "--period-ns=", and substr(12) gives "250".
      if (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0)
        return arg.substr(name.size() + 1);
      if (i + 1 >= argc) fail(2, name + " needs a value (see --help)");
      // Advances the loop's own index, so the value is not parsed again as an argument. It is
      // taken as it stands: "-o --csv" names a file "--csv".
      return argv[++i];
    };
    if (arg == "--help") {
      std::fputs(USAGE, stdout);
      std::exit(0);
    } else if (arg == "--version") {
      std::puts("osc2vcd " VELKORA_VERSION);
      std::exit(0);
    } else if (arg == "--csv") {
      o.csv = true;
    } else if (arg == "--wires-only") {
      o.wires_only = true;
    } else if (arg == "--vectors") {
      o.vectors = true;
    } else if (arg == "--force") {
      o.force = true;
    } else if (arg == "-o") {
      o.out = value("-o");
      // An empty name would otherwise be taken by write_out() for the standard output.
      if (o.out.empty()) fail(2, "-o needs a file name");
    } else if (arg.rfind("--period-ns", 0) == 0) {
      const std::string text = value("--period-ns");
      o.period = capture::parse_period_ns(text);
      if (!o.period) fail(2, "--period-ns: '" + text + "' is not a number of nanoseconds from 1 up");
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is too short for this test and counts as a file operand. A file whose name
      // starts with a dash needs a path in front, such as "./-x".
      fail(2, "unknown option '" + arg + "' (see --help)");
    } else {
      o.files.push_back(arg);
    }
  }
  if (o.csv && (o.wires_only || o.vectors))
    fail(2, std::string(o.wires_only ? "--wires-only" : "--vectors") + " is for the value change dump, not --csv");
  if (o.wires_only && o.vectors) fail(2, "--wires-only and --vectors exclude each other");
  if (o.files.size() > 2) fail(2, "give a directory or the control and the status file (see --help)");
  return o;
}

// Why a file could not be read, in a message's words.
std::string read_cause(const platform::DataFile& f) {
  // The named faults have fixed wording; any other falls back to the system's error text, if a
  // code was recorded.
  switch (f.fault) {
    case platform::FileFault::MISSING: return "no such file";
    case platform::FileFault::DIRECTORY: return "it is a directory";
    case platform::FileFault::SPECIAL: return "it is not a regular file";
    default: return f.code != 0 ? std::strerror(f.code) : "read error";
  }
}

// A regular file's bytes, at most max_bytes; anything else fails with its cause.
std::vector<std::uint8_t> read_regular(const std::string& name, std::size_t max_bytes) {
  platform::DataFile f = platform::read_first_usable({name}, max_bytes);
  if (f.fault != platform::FileFault::NONE) fail(1, "cannot read " + name + ": " + read_cause(f));
  return std::move(f.bytes);
}

// One capture file: exactly 700 bytes, into the series.
void read_capture(const std::string& name, std::array<std::uint8_t, capture::OSC_SAMPLES>& series) {
  // Asking for one byte more than a capture holds is what exposes a file that is too long; with a
  // limit of 700 it would look exact.
  const auto data = read_regular(name, capture::OSC_SAMPLES + 1);
  if (data.size() != capture::OSC_SAMPLES) {
    std::error_code ec;
    // The read stops at 701 bytes, so for a 5000-byte file the message takes the real size from
    // the file system, and the count read only if that query fails.
    const auto size = std::filesystem::file_size(name, ec);
    fail(1, name + " is " + (ec ? std::to_string(data.size()) : std::to_string(size)) +
                " bytes; a capture file has 700");
  }
  // The size check above keeps this copy within the fixed array.
  std::copy(data.begin(), data.end(), series.begin());
}

// The period file of a control file "NAME-u.osc" is "NAME.osc.txt" beside it.
std::string period_file_of(const std::string& control) {
  const std::string suffix = "-u.osc";
  // A name without the suffix yields an empty string, which run() takes as having no period file.
  // "run/demo-u.osc" gives "run/demo.osc.txt".
  if (control.size() < suffix.size() || control.compare(control.size() - suffix.size(), suffix.size(), suffix) != 0)
    return {};
  return control.substr(0, control.size() - suffix.size()) + ".osc.txt";
}

std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  char text[32] = "";
  // gmtime may return null, in which case the zeroed tm is formatted instead; otherwise the result
  // is copied out of the library's shared buffer.
  if (const std::tm* t = std::gmtime(&now)) tm = *t;
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

void write_out(const std::string& out, const std::string& text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  if (!out.empty() && out != "-") {
    if (const auto written = platform::replace_file(out, {bytes, text.size()}); !written)
      fail(1, "cannot write " + out + ": " + written.error().cause);
    return;
  }
  // fwrite may only fill the buffer, so a full disk or closed pipe can first show up in the flush;
  // both results count.
  const bool ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (!(std::fflush(stdout) == 0 && ok)) fail(1, "cannot write the standard output");
}

int run(int argc, char** argv) {
  const Options o = parse(argc, argv);
  std::string control, status;
  if (o.files.size() == 2) {
    control = o.files[0];
    status = o.files[1];
  } else {
    const std::string dir = o.files.empty() ? "." : o.files[0];
    std::error_code ec;
    // The error_code overloads report trouble as false instead of throwing, so it ends in one of
    // the two messages below.
    if (!std::filesystem::is_directory(dir, ec)) {
      // An existing non-directory is a usage mistake (status 2); a path that is not there is a
      // file error (status 1).
      if (std::filesystem::exists(dir, ec)) fail(2, dir + " is not a directory; give a directory or two files");
      fail(1, "cannot read " + dir + ": no such directory");
    }
    control = dir + "/demo-u.osc";
    status = dir + "/demo-s.osc";
  }
  capture::Capture capture;
  read_capture(control, capture.U);
  read_capture(status, capture.S);

  // The date and the empty scope are defaults, replaced below when a matching period file supplies
  // them.
  capture::DumpHeader header{utc_now(), "osc2vcd " VELKORA_VERSION, ""};
  capture::SamplePeriod period;  // 1000 ns
  const std::string info_name = period_file_of(control);
  std::error_code ec;
  if (!info_name.empty() && std::filesystem::exists(info_name, ec)) {
    const auto text = read_regular(info_name, std::size_t{64} * 1024);
    auto info = capture::parse_capture_info({reinterpret_cast<const char*>(text.data()), text.size()});
    // The id is recomputed from the samples just read, so both files must be loaded first. A
    // period file without an id skips this comparison.
    if (info && !info->info.id.empty() && info->info.id != capture::capture_id(capture)) {
      const std::string what = info_name + " belongs to another capture (its capture_id " + info->info.id +
                               ", the files' " + capture::capture_id(capture) + ")";
      if (!o.force) fail(1, what + ": the set is mixed; --force converts the files without it");
      std::fprintf(stderr, "osc2vcd: %s; converting the files without it\n", what.c_str());
      // Dropping info skips the block that applies it: period, port and date keep their defaults,
      // so without --period-ns the dump uses 1000 ns.
      info.reset();
    } else {
      // An unparsable period file is tolerated only when the command line supplies the period.
      if (!info && !o.period) fail(1, info_name + " holds no sample period; give one with --period-ns");
      if (info && !info->info.fault.empty()) {
        if (!o.force)
          fail(1, info_name + ": the capture cannot be trusted: " + info->info.fault + "; --force converts it anyway");
        std::fprintf(stderr, "osc2vcd: %s: %s; converting it anyway\n", info_name.c_str(), info->info.fault.c_str());
      }
    }
    if (info) {
      period = info->period;
      header.scope = info->info.port;
      if (!info->info.captured.empty()) header.date = info->info.captured;
    }
  }
  // Applied last so that the command line wins over the period file, whose port and date still
  // reach the header.
  if (o.period) period = *o.period;

  // parse() has already refused both flags together, so the order of these tests does not matter.
  const auto vars = o.wires_only ? capture::DumpVars::LINES_ONLY
                    : o.vectors  ? capture::DumpVars::LINES_AND_REGISTERS
                                 : capture::DumpVars::LINES_AND_BITS;
  // The whole text is built before write_out() runs, so any earlier failure leaves OUT untouched.
  // CSV uses neither the header nor vars.
  write_out(o.out, o.csv ? capture::csv_text(capture, period) : capture::vcd_text(capture, header, period, vars));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const Failure& f) {
    // Messages go to standard error, since standard output may be carrying the dump.
    std::fprintf(stderr, "osc2vcd: %s\n", f.message.c_str());
    return f.status;
  }
}
