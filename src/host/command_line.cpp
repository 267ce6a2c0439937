// The host's command line: adapter names, host options and their environment fall-backs.
#include "host/command_line.hpp"

#include <cctype>

#include "adapters/ports.hpp"

namespace platform {

namespace {

constexpr const char* PROGRAM = "velkora";

bool starts_with(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// A printer target that looks like a port name but names none of LPT1 … LPT4
// (lpt0, lpt9, LPT5, lpt12) is refused, not taken as a file of that name.
std::string prn_problem(const std::string& target, const char* where) {
  if (target.size() < 4) return {};
  std::string name = target;
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (name.rfind("lpt", 0) != 0 || name.find_first_not_of("0123456789", 3) != std::string::npos) return {};
  if (name.size() == 4 && name[3] >= '1' && name[3] <= '4') return {};
  return std::string(where) + "=" + printable(target) +
         " names no port (lpt1 ... lpt4 are ports); for a file of that name write ./" + printable(target);
}

}  // namespace

Config default_config() {
  Config c;
  c.lpt[0] = *parse_adapter("sim-printer");
  c.lpt[1] = *parse_adapter("sim-loopback");
  c.lpt[2] = *parse_adapter("absent");
  c.lpt[3] = *parse_adapter("absent");
  return c;
}
ParseResult parse_command_line(int argc, const char* const* argv,
                               const std::function<const char*(const char*)>& getenv) {
  ParseResult result;
  Config& c = result.config;
  c = default_config();
  std::array<bool, 4> lpt_given{};
  bool prn_given = false;
  auto fail = [&](const std::string& message) {
    result.error = std::string(PROGRAM) + ": " + message;
    return result;
  };

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i] ? argv[i] : "";
    if (!starts_with(arg, "--")) {
      c.args.push_back(arg);
      continue;
    }
    if (arg == "--help") {
      c.help = true;
    } else if (arg == "--ports") {
      c.ports = true;
    } else if (arg == "--version") {
      c.version = true;
    } else if (arg == "--capture" || starts_with(arg, "--capture=")) {
      if (arg == "--capture=") return fail("--capture= needs a directory (see --help)");
      c.capture = arg.size() > 10 ? arg.substr(10) : std::string();
    } else if (arg.size() >= 7 && starts_with(arg, "--lpt") && arg[5] >= '1' && arg[5] <= '4' &&
               arg[6] == '=') {
      const std::size_t n = static_cast<std::size_t>(arg[5] - '1');
      const std::string name = arg.substr(7);
      const auto adapter = parse_adapter(name);
      if (!adapter)
        return fail("unknown adapter '" + printable(name) + "' for " + arg.substr(0, 6) +
                    " (see --help)");
      c.lpt[n] = *adapter;
      c.lpt[n].origin = PortOrigin::Option;
      lpt_given[n] = true;
    } else if (starts_with(arg, "--prn=")) {
      if (arg.size() == 6)
        return fail("--prn needs a target: lpt1 ... lpt4 or a file (see --help)");
      c.prn = arg.substr(6);
      if (const std::string problem = prn_problem(c.prn, "--prn"); !problem.empty()) return fail(problem);
      prn_given = true;
    } else if (starts_with(arg, "--port=")) {
      if (arg.size() != 8 || arg[7] < '1' || arg[7] > '4')
        return fail("--port takes 1, 2, 3 or 4, not '" + printable(arg.substr(7)) + "' (see --help)");
      c.port = static_cast<unsigned>(arg[7] - '0');
    } else {
      return fail("unknown option '" + printable(arg) + "' (see --help)");
    }
  }

  for (std::size_t n = 0; n < 4; ++n) {
    if (lpt_given[n]) continue;
    const std::string var = "VELKORA_LPT" + std::to_string(n + 1);
    const char* value = getenv(var.c_str());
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
      if (const std::string problem = prn_problem(c.prn, "VELKORA_PRN"); !problem.empty()) return fail(problem);
    }
  }
  // The tests point detection at a fixture tree (or at an empty one) with it.
  if (const char* root = getenv("VELKORA_DEVICE_ROOT"); root && *root) c.device_root = root;
  const char* no_color = getenv("NO_COLOR");
  c.no_color = no_color && *no_color;
  return result;
}

std::string usage() {
  std::string u =
      "Usage: velkora [/M|/m] [/2] [--port=N] [--lpt1=ADAPTER ... --lpt4=ADAPTER]\n"
      "               [--prn=TARGET] [--capture[=DIR]] [--ports] [--help] [--version]\n"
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
      "  --capture[=DIR]  take one strobe-response capture on the selected port, as\n"
      "                   the oscilloscope does, without the screen: writes demo-u.osc,\n"
      "                   demo-s.osc and demo.osc.txt (the sample period) into DIR\n"
      "                   (default: the current directory), prints one line and exits\n"
      "                   0; 2 with a message if there is no port or DIR cannot be\n"
      "                   written. osc2vcd turns the files into a waveform dump.\n"
      "  --ports          list the adapter of each entry, its address and whether it\n"
      "                   can be opened (and if not, why), then exit\n"
      "  --help           show this text and exit\n"
      "  --version        show the version and exit\n"
      "\n"
      "Adapters:\n";
  u += adapter_usage();
  u += "Simulated ports sit at 378h, 278h, 3BCh and 2BCh for entries 1 to 4 (one whose\n"
       "address a real port holds takes a free one of these); a ppdev port at the\n"
       "address in /proc/sys/dev/parport/parportN/base-addr.\n"
       "\n"
       "Port detection:\n"
       "  An entry that no option and no variable sets takes the parport device that\n"
       "  exists: /dev/parport0 ... /dev/parport3 become LPT1 ... LPT4 in order. Entries\n"
       "  without a device keep the defaults below; a device that an option or variable\n"
       "  gives to another entry is left to it. A device that exists but cannot be\n"
       "  opened is reported (and the default used); run 'velkora --ports' to see why.\n"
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
       "  NO_COLOR                        if set and not empty, draw without any colour:\n"
       "                                  reverse video, underline and bold tell the\n"
       "                                  current item, focus and selection apart\n";
  return u;
}

}  // namespace platform
