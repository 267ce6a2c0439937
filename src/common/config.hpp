// SPDX-License-Identifier: MIT
// The host configuration: which adapter stands behind each port table entry,
// where the printer device writes, and the program's own arguments. The
// command line that fills it in is host/command_line.hpp.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Where a table entry's adapter came from.
enum class PortOrigin { Default, Option, Environment, Detected };

struct AdapterSpec {
  enum class Kind { SimPrinter, SimLoopback, SimUnplugged, SimPrintJob, Absent, Ppdev, Io };
  Kind kind = Kind::Absent;
  std::string path;            // spool file of sim-printer, job of sim-printjob, device of ppdev
  std::uint16_t address = 0;   // io:0xADDR
  // io:0xADDR:override=NAME: the device that /proc/ioports gives the range to,
  // which direct I/O may disturb all the same.
  std::string override_owner;
  std::string text;            // as the user wrote it
  PortOrigin origin = PortOrigin::Default;
  // Where the adapter looks up /proc and /sys (port resolution sets it; tests
  // give a fixture tree).
  std::string device_root = "/";
};

// --record and its options: the selected port's lines into a value change dump.
struct RecordOptions {
  std::string file;                 // "" = velkora-YYYYMMDD-HHMMSS.vcd, "-" = standard output
  std::uint32_t rate_hz = 1000;     // samples a second; 0 = as fast as the port allows
  std::uint64_t duration_ns = 0;    // 0 = until stopped
  std::uint64_t changes = 0;        // 0 = no limit
  std::string trigger;              // "LINE:EDGE" as given ("" = none); checked by the recorder
  std::uint64_t pre = 0;            // samples kept from before the trigger
};
inline constexpr std::uint32_t MAX_RECORD_RATE = 1'000'000;
inline constexpr std::uint64_t MAX_RECORD_PRE = 1'000'000;

// --get, --set, --pulse and --wait: the pin commands, run in the order given
// on one claim of the watched port.
struct PinStep {
  enum class Kind { Get, Set, Pulse, Wait };
  Kind kind = Kind::Get;
  std::string item;            // --set's ITEM[,ITEM…], --pulse's LINE, --wait's LINE:EDGE (checked by the pin commands)
  std::uint64_t width_ns = 0;  // --pulse's WIDTH
  std::string text;            // the option as given, for messages: "--pulse=nSTROBE"
};
struct PinOptions {
  std::vector<PinStep> steps;
  bool json = false;             // --json: --get and --wait print JSON objects
  std::uint64_t timeout_ns = 0;  // --timeout: 0 = a wait lasts until its edge
  std::uint32_t rate_hz = 1000;  // --rate: a wait's samples a second; 0 = as fast as the port answers
};
inline constexpr std::uint64_t DEFAULT_PULSE_NS = 1000;
inline constexpr std::uint64_t MAX_PULSE_NS = 1'000'000'000;

struct Config {
  // Table entries 1 … 4 (index 0 … 3).
  std::array<AdapterSpec, 4> lpt;
  // "lpt1" … "lpt4": through the printer service of that port (the default,
  // "lpt1"); anything else is a file path that the bytes are appended to.
  std::string prn = "lpt1";
  // --port=N: the watched port, 1 … 4; 0 = as the switches say (/2, else 1).
  unsigned port = 0;
  bool help = false;
  bool version = false;
  // --capture[=DIR]: one strobe-response capture into DIR ("" = the current
  // directory) instead of the full-screen program.
  std::optional<std::string> capture;
  std::optional<RecordOptions> record;  // --record[=FILE]: a recording instead of the program
  bool selftest = false;  // --selftest: the loopback self-test on the selected port, then exit
  std::optional<PinOptions> pin_commands;  // --get, --set, --pulse, --wait: pin commands instead of the program
  // --osc-dir=DIR: where the oscilloscope writes its capture files ("" = the
  // current directory); also --capture's directory when it names none.
  std::string osc_dir;
  bool ports = false;  // --ports: list what each entry would use, then exit
  // --lang=LANG: the language of the screens (ru, en, …); "" = as VELKORA_LANG
  // and the locale say.
  std::string lang;
  // Entries that no option or variable sets take the parport devices that
  // exist (the program turns this on; tests leave it off).
  bool detect_ports = false;
  // Where the device, /proc and /sys trees are looked up (VELKORA_DEVICE_ROOT;
  // tests give a fixture tree).
  std::string device_root = "/";
  bool no_color = false;          // NO_COLOR: the terminal draws without colours
  std::vector<std::string> args;  // the program's own arguments, in order
};

// Base address of a simulated adapter in table entry n (1 … 4): 378h, 278h, 3BCh, 2BCh.
std::uint16_t sim_base(unsigned n);

// A value from the command line or the environment as a message may show it:
// control characters, backslashes and bytes that are not UTF-8 written as
// \xHH (a backslash as \\), and at most max_chars characters, then "…".
std::string printable(std::string_view value, std::size_t max_chars = 60);

// Writes text to standard output and closes it: 0, or 1 after a one-line
// message on standard error when writing or closing fails.
int print_and_close(const std::string& text);
// The same without closing it, for results that come one by one.
int print_and_flush(const std::string& text);

// An adapter that was named correctly but cannot be used (no such device, no
// permission, not built in).
struct ConfigError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace platform
