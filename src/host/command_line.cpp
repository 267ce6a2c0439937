// SPDX-License-Identifier: MIT
// The host's command line: adapter names, host options and their environment fall-backs.
#include "host/command_line.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include "adapters/adapter_table.hpp"
#include "common/numbers.hpp"

namespace platform {

namespace {

// Turns the arguments and the environment into one Config, or into a message about the first
// problem found. parse_command_line scans the arguments once and gathers recording settings and
// pin steps in local variables, through record_option and pin_option, because options may come in
// any order. After the scan it checks which options go together and moves the gathered settings
// into the Config. The environment is read last and gives way to options already seen. The help
// text is written by hand beside these rules.
constexpr const char* PROGRAM = "velkora";

// A printer target that looks like a port name but names none of LPT1 … LPT4
// (lpt0, lpt9, LPT5, lpt12) is refused, not taken as a file of that name.
std::string prn_problem(const std::string& target, const char* where) {
  // A bare "lpt" has no digits and counts as a file name.
  if (target.size() < 4) return {};
  std::string name = target;
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // Only "lpt" followed by nothing but digits looks like a port. "lpt1.txt" and "./lpt9" are
  // therefore files, the second because it does not begin with "lpt".
  if (name.rfind("lpt", 0) != 0 || name.find_first_not_of("0123456789", 3) != std::string::npos) return {};
  // The length test keeps "lpt12" out, although its first digit would pass.
  if (name.size() == 4 && name[3] >= '1' && name[3] <= '4') return {};
  return std::string(where) + "=" + printable(target) +
         " names no port (lpt1 ... lpt4 are ports); for a file of that name write ./" + printable(target);
}

// Whole digits only, 1 … max; nullopt otherwise.
std::optional<std::uint64_t> count(std::string_view text, std::uint64_t max) {
  // Zero is turned away here, so a caller that accepts 0 has to test for it before calling, as
  // --pre does.
  const auto v = decimal_number(text, max);
  if (v && *v == 0) return std::nullopt;
  return v;
}

// One option of --record's group ("--rate=…" and the others); an empty
// string when it was taken, else the message.
std::string record_option(const std::string& arg, RecordOptions& r, bool& given) {
  // Splits at the first '=', so a value may itself contain more of them. Without '=' find gives
  // npos and substr returns the whole argument as the name.
  const std::size_t eq = arg.find('=');
  const std::string name = arg.substr(0, eq);
  const std::string value = eq == std::string::npos ? std::string() : arg.substr(eq + 1);
  if (eq == std::string::npos || value.empty()) return name + " needs a value (see --help)";
  // The caller chooses which flag this sets: one for --rate, another for the rest of the group,
  // because the later check treats them differently.
  given = true;
  const auto bad = [&](const char* what) { return "bad " + name + " '" + printable(value) + "': " + what; };
  if (name == "--rate") {
    if (value == "max") {
      // 0 stands for "as fast as possible". It cannot clash with a typed rate, since count refuses
      // 0.
      r.rate_hz = 0;
    } else if (const auto hz = count(value, MAX_RECORD_RATE)) {
      r.rate_hz = static_cast<std::uint32_t>(*hz);
    } else {
      return bad("give samples a second, 1 to 1000000, or max");
    }
  } else if (name == "--duration") {
    const auto d = parse_duration(value);
    if (!d) return bad("give a time such as 90s, 15m or 8h (at most 100 days)");
    r.duration_ns = *d;
  } else if (name == "--changes") {
    const auto n = count(value, UINT64_C(1'000'000'000'000));
    if (!n) return bad("give a number of changes, 1 or more");
    r.changes = *n;
  } else if (name == "--trigger") {
    // Kept as text; the line and edge names are not checked at this point.
    r.trigger = value;
  } else {
    // The last name the caller lets through is --pre. "0" is handled apart because count would
    // refuse it, and 0 is a valid number of samples here.
    const auto n = value == "0" ? std::optional<std::uint64_t>(0) : count(value, MAX_RECORD_PRE);
    if (!n) return bad("give a number of samples, 0 to 1000000");
    r.pre = *n;
  }
  return {};
}

// One pin command (--get, --json, --set=…, --pulse=…, --wait=…, --timeout=…);
// an empty string when it was taken, else the message.
std::string pin_option(const std::string& arg, PinOptions& p) {
  const std::size_t eq = arg.find('=');
  const std::string name = arg.substr(0, eq);
  const std::string value = eq == std::string::npos ? std::string() : arg.substr(eq + 1);
  if (name == "--get" || name == "--json") {
    if (eq != std::string::npos) return name + " takes no value (see --help)";
    // --json only changes how results are printed, so it sets a flag and adds no step. --get does
    // add one, and its place among the other steps is kept.
    if (name == "--json") p.json = true;
    else p.steps.push_back({PinStep::Kind::Get, {}, 0, arg});
    return {};
  }
  // Catches both "--set" and "--set=", since value is empty in either case.
  if (value.empty()) return name + " needs a value (see --help)";
  if (name == "--timeout") {
    const auto t = parse_duration(value);
    if (!t) return "bad --timeout '" + printable(value) + "': give a time such as 500ms, 2s or 1m";
    p.timeout_ns = *t;
  } else if (name == "--pulse") {
    // The width is optional: "nSTROBE:10us" gives line nSTROBE and 10000 ns, "nSTROBE" alone gives
    // DEFAULT_PULSE_NS.
    const std::size_t colon = value.find(':');
    std::uint64_t width = DEFAULT_PULSE_NS;
    if (colon != std::string::npos) {
      // parse_duration already refuses 0 and has 1us as its smallest result, so only the upper
      // bound needs a test here.
      const auto w = parse_duration(value.substr(colon + 1));
      if (!w || *w > MAX_PULSE_NS)
        return "bad width in --pulse=" + printable(value) + ": give 1us to 1s, such as 10us, 5ms or 1s";
      width = *w;
    }
    // For a value without a colon, substr(0, npos) yields the whole value as the line name. The
    // step also carries the argument as it was typed.
    p.steps.push_back({PinStep::Kind::Pulse, value.substr(0, colon), width, arg});
  } else {
    // Only --set and --wait are left, given the names the caller admits; a new pin option needs
    // its own branch above, or it would be stored as a wait.
    p.steps.push_back({name == "--set" ? PinStep::Kind::Set : PinStep::Kind::Wait, value, 0, arg});
  }
  return {};
}

}  // namespace

// Splits the text into leading digits and a unit, then multiplies. "15m" gives 15 and
// 60'000'000'000, so 900'000'000'000 ns. A sign, a fraction or a space ends up in the unit and
// matches none: "1.5s" leaves the unit ".5s".
std::optional<std::uint64_t> parse_duration(std::string_view text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  const std::string_view unit = text.substr(digits);
  std::uint64_t scale = 0;
  // The unit is compared whole, so "m" and "ms" do not get mixed up. No unit means seconds.
  if (unit.empty() || unit == "s") scale = 1'000'000'000ULL;
  else if (unit == "ms") scale = 1'000'000ULL;
  else if (unit == "us" || unit == "\u00b5s") scale = 1'000ULL;
  else if (unit == "m") scale = 60'000'000'000ULL;
  else if (unit == "h") scale = 3'600'000'000'000ULL;
  else if (unit == "d") scale = 86'400'000'000'000ULL;
  else return std::nullopt;
  // 100 days in nanoseconds. Dividing it by the scale bounds the number before the multiplication:
  // for "h" the bound is 2400, so 2400h passes and 2401h does not. The product stays at or below
  // LIMIT and cannot overflow 64 bits.
  constexpr std::uint64_t LIMIT = 100 * 86'400'000'000'000ULL;
  const auto n = count(text.substr(0, digits), LIMIT / scale);
  if (!n) return std::nullopt;
  return *n * scale;
}

// The results are dereferenced without a test, so each name used here must be one that
// parse_adapter accepts. The Defaults paragraph in usage repeats these choices and has to change
// with them.
Config default_config() {
  Config c;
  c.lpt[0] = *parse_adapter("sim-printer");
  c.lpt[1] = *parse_adapter("sim-loopback");
  c.lpt[2] = *parse_adapter("absent");
  c.lpt[3] = *parse_adapter("absent");
  return c;
}
// Works in three stages: scan the arguments, check the combinations, then read the environment.
// The first problem ends the call, so with a bad option the environment is not read at all. When
// an option that sets a single value is repeated, the last one wins, while pin steps add up in the
// order given.
ParseResult parse_command_line(int argc, const char* const* argv,
                               const std::function<const char*(const char*)>& getenv) {
  ParseResult result;
  Config& c = result.config;
  c = default_config();
  // Notes which entries an option has set, so the environment leaves them alone further down.
  std::array<bool, 4> lpt_given{};
  RecordOptions record;
  bool record_given = false, rate_given = false;
  PinOptions pins;
  bool prn_given = false, osc_dir_given = false;
  // Returns a copy of result with the message filled in. The Config in it is only partly set, so a
  // caller must look at error first.
  auto fail = [&](const std::string& message) {
    result.error = std::string(PROGRAM) + ": " + message;
    return result;
  };

  for (int i = 1; i < argc; ++i) {
    // A null entry is read as an empty string and passed on with the program's own arguments.
    const std::string arg = argv[i] ? argv[i] : "";
    // Anything without the two dashes, such as /M, goes to the program in its original order.
    if (!arg.starts_with("--")) {
      c.args.push_back(arg);
      continue;
    }
    if (arg == "--help") {
      // Only sets a flag; the scan goes on, so a wrong option after --help still gives an error.
      c.help = true;
    } else if (arg == "--ports") {
      c.ports = true;
    } else if (arg == "--version") {
      c.version = true;
    } else if (arg == "--selftest") {
      c.selftest = true;
    } else if (arg.starts_with("--lang=")) {
      if (arg == "--lang=") return fail("--lang= needs a language: ru or en (see --help)");
      c.lang = arg.substr(7);
    } else if (arg == "--capture" || arg.starts_with("--capture=")) {
      if (arg == "--capture=") return fail("--capture= needs a directory (see --help)");
      // An empty string means that capture was asked for without a directory. That differs from an
      // unset capture, which means it was not asked for.
      c.capture = arg.size() > 10 ? arg.substr(10) : std::string();
    } else if (arg == "--record" || arg.starts_with("--record=")) {
      if (arg == "--record=") return fail("--record= needs a file name, or - for standard output (see --help)");
      record.file = arg.size() > 9 ? arg.substr(9) : std::string();
      // Marks that recording was asked for. Settings that come later on the line are not in this
      // copy yet; it is refreshed after the scan.
      c.record = record;
    } else if (arg.starts_with("--rate") || arg.starts_with("--duration") || arg.starts_with("--changes") ||
               arg.starts_with("--trigger") || arg.starts_with("--pre")) {
      // The tests above match prefixes only, so "--ratex=5" gets this far. Comparing the exact
      // name turns it away before record_option, whose last branch would take any unknown name as
      // --pre.
      const std::string name = arg.substr(0, arg.find('='));
      if (name != "--rate" && name != "--duration" && name != "--changes" && name != "--trigger" && name != "--pre")
        return fail("unknown option '" + printable(arg) + "' (see --help)");
      // --rate serves --wait too; the others only --record.
      if (const std::string problem = record_option(arg, record, name == "--rate" ? rate_given : record_given);
          !problem.empty())
        return fail(problem);
    } else if (arg.starts_with("--get") || arg.starts_with("--json") || arg.starts_with("--set") ||
               arg.starts_with("--pulse") || arg.starts_with("--wait") || arg.starts_with("--timeout")) {
      // Same exact-name check for the pin commands, needed because pin_option treats a name it
      // does not know as --wait.
      const std::string name = arg.substr(0, arg.find('='));
      if (name != "--get" && name != "--json" && name != "--set" && name != "--pulse" && name != "--wait" &&
          name != "--timeout")
        return fail("unknown option '" + printable(arg) + "' (see --help)");
      if (const std::string problem = pin_option(arg, pins); !problem.empty()) return fail(problem);
    } else if (arg.starts_with("--osc-dir=")) {
      if (arg.size() == 10) return fail("--osc-dir= needs a directory (see --help)");
      c.osc_dir = arg.substr(10);
      osc_dir_given = true;
    } else if (arg.size() >= 7 && arg.starts_with("--lpt") && arg[5] >= '1' && arg[5] <= '4' &&
               arg[6] == '=') {
      // '1' to '4' become indexes 0 to 3.
      const std::size_t n = static_cast<std::size_t>(arg[5] - '1');
      const std::string name = arg.substr(7);
      const auto adapter = parse_adapter(name);
      if (!adapter)
        return fail("unknown adapter '" + printable(name) + "' for " + arg.substr(0, 6) +
                    " (see --help)");
      // The assignment replaces the whole entry, so origin has to be set after it.
      c.lpt[n] = *adapter;
      c.lpt[n].origin = PortOrigin::Option;
      lpt_given[n] = true;
    } else if (arg.starts_with("--prn=")) {
      if (arg.size() == 6)
        return fail("--prn needs a target: lpt1 ... lpt4 or a file (see --help)");
      c.prn = arg.substr(6);
      if (const std::string problem = prn_problem(c.prn, "--prn"); !problem.empty()) return fail(problem);
      prn_given = true;
    } else if (arg.starts_with("--port=")) {
      // Exactly one digit is taken: "--port=3" is 8 characters long, while "--port=12" and
      // "--port=" fail on length.
      if (arg.size() != 8 || arg[7] < '1' || arg[7] > '4')
        return fail("--port takes 1, 2, 3 or 4, not '" + printable(arg.substr(7)) + "' (see --help)");
      c.port = static_cast<unsigned>(arg[7] - '0');
    } else {
      return fail("unknown option '" + printable(arg) + "' (see --help)");
    }
  }

  // Needed by two checks below: --rate without --record and --timeout both require at least one
  // wait.
  const auto waits = std::count_if(pins.steps.begin(), pins.steps.end(),
                                   [](const PinStep& s) { return s.kind == PinStep::Kind::Wait; });
  // Takes over the settings gathered from the whole line, so "--rate=10 --record" and "--record
  // --rate=10" give the same result.
  if (c.record) {
    const std::string file = c.record->file;
    c.record = record;
    c.record->file = file;
  } else if (record_given || (rate_given && waits == 0)) {
    return fail("--rate, --duration, --changes, --trigger and --pre go with --record, --rate also with --wait "
                "(see --help)");
  }
  if (!pins.steps.empty()) {
    // Pin commands and the other modes that run without the screen exclude each other.
    if (c.record || c.capture || c.selftest)
      return fail("--get, --set, --pulse and --wait cannot be used with --record, --capture or --selftest");
    // 0 can mean "not given" because parse_duration never returns 0.
    if (pins.timeout_ns != 0 && waits == 0) return fail("--timeout goes with --wait (see --help)");
    // Set and pulse steps print no result, so --json with nothing else would have no effect to
    // show.
    const bool prints = std::any_of(pins.steps.begin(), pins.steps.end(),
                                    [](const PinStep& s) { return s.kind != PinStep::Kind::Set && s.kind != PinStep::Kind::Pulse; });
    if (pins.json && !prints) return fail("--json goes with --get or --wait (see --help)");
    // Without --rate the default in PinOptions stands. A rate of 0, from "max", is copied like any
    // other.
    if (rate_given) pins.rate_hz = record.rate_hz;
    c.pin_commands = pins;
  } else if (pins.json || pins.timeout_ns != 0) {
    return fail(std::string(pins.json ? "--json goes with --get or --wait" : "--timeout goes with --wait") +
                " (see --help)");
  }
  if (c.record && c.capture) return fail("--record and --capture cannot be used together");
  if (c.selftest && (c.record || c.capture)) return fail("--selftest goes with neither --record nor --capture");
  // --pre=0 passes without a trigger, as it asks for no earlier samples.
  if (c.record && c.record->pre > 0 && c.record->trigger.empty()) return fail("--pre needs --trigger (see --help)");

  for (std::size_t n = 0; n < 4; ++n) {
    // An entry set by an option skips its variable altogether, so a bad value there does no harm.
    if (lpt_given[n]) continue;
    // Index 0 reads VELKORA_LPT1.
    const std::string var = "VELKORA_LPT" + std::to_string(n + 1);
    const char* value = getenv(var.c_str());
    // An empty variable counts as unset. One that is set but names no adapter is an error; it does
    // not fall back to the default.
    if (!value || !*value) continue;
    const auto adapter = parse_adapter(value);
    if (!adapter)
      return fail("unknown adapter '" + printable(value) + "' in " + var + " (see --help)");
    c.lpt[n] = *adapter;
    c.lpt[n].origin = PortOrigin::Environment;
  }
  if (!prn_given) {
    const char* value = getenv("VELKORA_PRN");
    if (value && *value) {
      c.prn = value;
      // The same port-name rule as for --prn, with the variable named in the message.
      if (const std::string problem = prn_problem(c.prn, "VELKORA_PRN"); !problem.empty()) return fail(problem);
    }
  }
  // The tests point detection at a fixture tree (or at an empty one) with it.
  if (const char* root = getenv("VELKORA_DEVICE_ROOT"); root && *root) c.device_root = root;
  if (!osc_dir_given) {
    const char* value = getenv("VELKORA_OSC_DIR");
    if (value && *value) c.osc_dir = value;
  }
  const char* no_color = getenv("NO_COLOR");
  // Any non-empty value turns colours off, even "0".
  c.no_color = no_color && *no_color;
  return result;
}

std::string usage() {
  std::string u =
      "Usage: velkora [/M|/m] [/2] [--port=N] [--lpt1=ADAPTER ... --lpt4=ADAPTER]\n"
      "               [--prn=TARGET] [--osc-dir=DIR] [--capture[=DIR]] [--selftest]\n"
      "               [--ports]\n"
      "               [--record[=FILE] [--rate=HZ|max] [--duration=TIME]\n"
      "                [--changes=N] [--trigger=LINE:EDGE [--pre=N]]]\n"
      "               [--get [--json]] [--set=ITEM[,ITEM...]] [--pulse=LINE[:WIDTH]]\n"
      "               [--wait=LINE:EDGE [--timeout=TIME] [--rate=HZ|max]]\n"
      "               [--lang=ru|en] [--help] [--version]\n"
      "\n"
      "Watch and drive the parallel ports in a full-screen text display.\n"
      "\n"
      "Program switches:\n"
      "  /M, /m           monochrome colours (first argument)\n"
      "  /2               work with port 2 instead of port 1 (first or second argument)\n"
      "\n"
      "Host options:\n"
      "  --port=N         watch port N (1 to 4), as /2 does for port 2\n"
      "  --lptN=ADAPTER   what stands behind port table entry N (1 to 4)\n"
      "  --prn=TARGET     where the printer device writes: lpt1 ... lpt4 (through the\n"
      "                   printer service of that port), or a file or a character\n"
      "                   device such as /dev/usb/lp0 that is appended to (a file\n"
      "                   named like a port, lpt9 say, is written ./lpt9)\n"
      "  --osc-dir=DIR    where the oscilloscope (F4) writes its capture files\n"
      "                   demo-u.osc, demo-s.osc and demo.osc.txt (the time base);\n"
      "                   default: the current directory\n"
      "  --capture[=DIR]  take one strobe-response capture on the selected port, as\n"
      "                   the oscilloscope does, without the screen: writes the three\n"
      "                   files into DIR (default: the --osc-dir directory), prints\n"
      "                   one line and exits 0; 2 with a message if there is no port,\n"
      "                   the port fails or DIR cannot be written. osc2vcd turns the\n"
      "                   files into a waveform dump.\n"
      "  --selftest       test the selected port with a loopback plug wired 1-13,\n"
      "                   14-12, 16-10, 17-11, 2-15 (nSTROBE-SLCT, nAUTOFD-PE,\n"
      "                   nINIT-nACK, nSELIN-BUSY, D0-nERROR): prints each line's\n"
      "                   result and the verdict; exits 0 if all 9 lines pass, 1 if\n"
      "                   one fails or no plug answers, 2 if the test cannot run\n"
      "  --record[=FILE]  record the selected port's 17 lines, without the screen,\n"
      "                   into a value change dump (only the changes): FILE, - for\n"
      "                   standard output, default velkora-YYYYMMDD-HHMMSS.vcd. Ends\n"
      "                   at --duration, --changes, Ctrl+C or SIGTERM with a summary\n"
      "                   line; 1 if the port or the disk fails (the file is kept)\n"
      "  --rate=HZ|max    samples a second (default 1000), or as fast as the port\n"
      "                   answers; missed deadlines are counted, never caught up\n"
      "  --duration=TIME  90s, 15m, 8h, 2d    --changes=N  stop after N changes\n"
      "  --trigger=LINE:EDGE  start writing at the first such edge: LINE is nSTROBE,\n"
      "                   nACK, BUSY, PE, SLCT, nAUTOFD, nERROR, nINIT, nSELIN or\n"
      "                   D0 ... D7, EDGE rise, fall or any; --pre=N keeps the N\n"
      "                   samples before it. Overnight, then open it in PulseView\n"
      "                   or GTKWave:\n"
      "                   velkora --record --trigger=nACK:fall --pre=1000 --duration=8h\n"
      "  --get            print the selected port's registers and the level of every\n"
      "                   line on the connector, in one line: data=0x55 status=0xDF\n"
      "                   control=0x0C D0=1 ... nSTROBE=1 ...; --json: as JSON\n"
      "  --set=ITEM[,ITEM...]  data=VALUE or control=VALUE (85, 0x55, $55, 55h or\n"
      "                   01010101/), Dn=0|1, or nSTROBE, nAUTOFD, nINIT or nSELIN\n"
      "                   =0|1 (the level on the connector); bits not named are\n"
      "                   kept, data is written before control. Status lines are\n"
      "                   inputs and refused\n"
      "  --pulse=LINE[:WIDTH]  drive an output line to its active level (low for a\n"
      "                   name with n) for WIDTH (default 1us, at most 1s), then to\n"
      "                   the other level\n"
      "  --wait=LINE:EDGE  wait for an edge (rise, fall, any) of any line, sampled\n"
      "                   at --rate (default 1000, or max); prints the seconds\n"
      "                   waited. --timeout=TIME (500ms, 2s) gives up with status 1.\n"
      "                   After a --set or --pulse it watches from that step's start.\n"
      "                   These run in the order given on one claim of the port and\n"
      "                   exit 0 done, 1 a wait timed out or the port failed, 2 bad\n"
      "                   usage or no port. The lines keep their state after the\n"
      "                   program ends. A byte to a printer by hand:\n"
      "                   velkora --set=data=0x41 --pulse=nSTROBE --wait=nACK:fall\n"
      "                           --timeout=1s --rate=max\n"
      "  --ports          list the adapter of each entry, its address and whether it\n"
      "                   can be opened (and if not, why), then exit\n"
      "  --lang=ru|en     the language of the screens and the help: ru, the original\n"
      "                   (the default), or en; over VELKORA_LANG and the locale\n"
      "  --help           show this text and exit\n"
      "  --version        show the version and exit\n"
      "\n"
      "Adapters:\n";
  // The adapter list is spliced in under its heading. The text after it starts without a line
  // break, so the list has to end its own last line.
  u += adapter_usage();
  u += "Simulated ports sit at 378h, 278h, 3BCh and 2BCh for entries 1 to 4 (one whose\n"
       "address a real port holds takes a free one of these); a ppdev port at the\n"
       "address in /proc/sys/dev/parport/parportN/base-addr. Under ppdev the control\n"
       "lines (nSTROBE, nAUTOFD, nINIT, nSELIN) read back what this program wrote,\n"
       "not what another program drives; io: reads the chip itself.\n"
       "\n"
       "Port detection:\n"
       "  An entry that no option and no variable sets takes the parport device that\n"
       "  exists: /dev/parport0 ... /dev/parport3 become LPT1 ... LPT4 in order. Entries\n"
       "  without a device keep the defaults below; a device that an option or variable\n"
       "  gives to another entry is left to it. A device that exists but cannot be\n"
       "  opened is shown at start, with why, and its entry simulated (the splash,\n"
       "  the title and the information window say so); --record and --capture\n"
       "  refuse it instead. 'velkora --ports' says why too.\n"
       "  Using /dev/parportN needs membership of its group (often lp):\n"
       "    sudo usermod -aG lp $USER   (then log in again)\n"
       "\n"
       "Defaults (no device found):\n"
       "  --lpt1=sim-printer --lpt2=sim-loopback --lpt3=absent --lpt4=absent --prn=lpt1\n"
       "\n"
       "Environment:\n"
       "  VELKORA_LPT1 ... VELKORA_LPT4   adapters for options not given\n"
       "  VELKORA_PRN                     printer target if --prn is not given\n"
       "  VELKORA_DEVICE_ROOT=DIR         look for /dev/parportN, their /proc and /sys\n"
       "                                  files and /proc/ioports under DIR, not /\n"
      "  VELKORA_OSC_DIR                 capture directory if --osc-dir is not given\n"
       "  VELKORA_LANG=ru|en              language if --lang is not given; without\n"
       "                                  either, LANGUAGE, LC_ALL, LC_MESSAGES and\n"
       "                                  LANG choose as gettext does (en_* English,\n"
       "                                  any other Russian), generated or not\n"
       "  NO_COLOR                        if set and not empty, draw without any colour:\n"
       "                                  reverse video, underline and bold tell the\n"
       "                                  current item, focus and selection apart\n";
  return u;
}

}  // namespace platform
