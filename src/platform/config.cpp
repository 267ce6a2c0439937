// The host configuration: adapter names, host options and their environment fall-backs.
#include "platform/config.hpp"

#include <cctype>

namespace platform {

namespace {

// Builds a Config in layers: the built-in adapters first, then the command line from left to
// right, then environment variables for the ports and printer target that no option set. Adapter
// names from all three layers go through one parser, so a name means the same wherever it was
// given. Arguments without a leading "--" are kept in order for the program's own switches. An
// option or adapter name that cannot be understood ends the parse with a message and does not fall
// back to a default. Nothing is opened here; the result only describes what was asked for.
constexpr const char* PROGRAM = "velkora";

// Giving rfind the start position 0 allows a match at index 0 only, so the rest of the string is
// not searched.
bool starts_with(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// Reads one to four hex digits of either case, without the 0x. "378" runs 3, 3*16+7 = 55, 55*16+8
// = 888, which is 378h. The length limit keeps the value within 16 bits before the range test.
// FFFDh is the highest base accepted, since base + 2 is then FFFFh.
std::optional<std::uint16_t> parse_io_address(const std::string& digits) {
  if (digits.empty() || digits.size() > 4) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 16 +
            static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                      ? c - '0'
                                      : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
  }
  // 0 would mean "no port"; the three registers must fit in the I/O space.
  if (value == 0 || value > 0xFFFD) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

Config default_config() {
  Config c;
  // Dereferencing without a test relies on these literals being names that parse_adapter accepts;
  // renaming an adapter there means changing it here too.
  c.lpt[0] = *parse_adapter("sim-printer");
  c.lpt[1] = *parse_adapter("sim-loopback");
  c.lpt[2] = *parse_adapter("absent");
  c.lpt[3] = *parse_adapter("absent");
  return c;
}

// n counts from 1, like the port names, while the lpt array counts from 0. Any other n gives 0,
// the same value that stands for "no port".
std::uint16_t sim_base(unsigned n) {
  switch (n) {
    case 1:
      return 0x378;
    case 2:
      return 0x278;
    case 3:
      return 0x3BC;
    case 4:
      return 0x2BC;
    default:
      return 0;
  }
}

// The whole text must match: names are case-sensitive, and a prefix that needs a path is refused
// when nothing follows it, so "sim-printer:" yields nullopt while "sim-printer:out" gives the path
// "out". The original text is kept in the result beside the decoded fields.
std::optional<AdapterSpec> parse_adapter(const std::string& text) {
  AdapterSpec adapter;
  adapter.text = text;
  using K = AdapterSpec::Kind;
  if (text == "sim-printer") {
    adapter.kind = K::SimPrinter;
  } else if (starts_with(text, "sim-printer:") && text.size() > 12) {
    adapter.kind = K::SimPrinter;
    adapter.path = text.substr(12);
  } else if (text == "sim-loopback") {
    adapter.kind = K::SimLoopback;
  } else if (text == "sim-unplugged") {
    adapter.kind = K::SimUnplugged;
  } else if (text == "absent") {
    adapter.kind = K::Absent;
  } else if (starts_with(text, "ppdev:") && text.size() > 6) {
    adapter.kind = K::Ppdev;
    adapter.path = text.substr(6);
  } else if (starts_with(text, "io:0x") || starts_with(text, "io:0X")) {
    const auto address = parse_io_address(text.substr(5));
    if (!address) return std::nullopt;
    adapter.kind = K::Io;
    adapter.address = *address;
  } else {
    return std::nullopt;
  }
  return adapter;
}

// The environment lookup is passed in, so a caller can supply its own variables. On an error the
// config may be only partly filled, so result.error has to be looked at first.
ParseResult parse_command_line(int argc, const char* const* argv,
                               const std::function<const char*(const char*)>& getenv) {
  ParseResult result;
  Config& c = result.config;
  c = default_config();
  std::array<bool, 4> lpt_given{};
  bool prn_given = false;
  // Captures result by reference and returns a copy of it, so each "return fail(...)" both records
  // the message and ends the parse.
  auto fail = [&](const std::string& message) {
    result.error = std::string(PROGRAM) + ": " + message;
    return result;
  };

  for (int i = 1; i < argc; ++i) {
    // A null entry becomes an empty argument and still takes its place in args, which matters
    // because the program's switches are recognised by position.
    const std::string arg = argv[i] ? argv[i] : "";
    if (!starts_with(arg, "--")) {
      c.args.push_back(arg);
      continue;
    }
    // Parsing goes on after --help and --version, so a bad option later on the line is still
    // reported as an error.
    if (arg == "--help") {
      c.help = true;
    } else if (arg == "--version") {
      c.version = true;
    } else if (arg == "--capture" || starts_with(arg, "--capture=")) {
      if (arg == "--capture=") return fail("--capture= needs a directory (see --help)");
      // "--capture=" is ten characters long, so "--capture=out" gives "out", and the bare
      // nine-character form stores an empty string.
      c.capture = arg.size() > 10 ? arg.substr(10) : std::string();
    } else if (arg.size() >= 7 && starts_with(arg, "--lpt") && arg[5] >= '1' && arg[5] <= '4' &&
               arg[6] == '=') {
      // The digit becomes a zero-based index: "--lpt3=absent" gives n = 2, and the name starts at
      // character 7. If the same port is given twice, the later option wins.
      const std::size_t n = static_cast<std::size_t>(arg[5] - '1');
      const std::string name = arg.substr(7);
      const auto adapter = parse_adapter(name);
      if (!adapter)
        return fail("unknown adapter '" + name + "' for " + arg.substr(0, 6) + " (see --help)");
      c.lpt[n] = *adapter;
      lpt_given[n] = true;
    } else if (starts_with(arg, "--prn=")) {
      if (arg.size() == 6)
        return fail("--prn needs a target: lpt1 ... lpt4 or a file (see --help)");
      c.prn = arg.substr(6);
      prn_given = true;
    } else {
      return fail("unknown option '" + arg + "' (see --help)");
    }
  }

  for (std::size_t n = 0; n < 4; ++n) {
    // A port set by an option skips its variable altogether, so a bad value there cannot stop a
    // start that does not use it.
    if (lpt_given[n]) continue;
    const std::string var = "VELKORA_LPT" + std::to_string(n + 1);
    const char* value = getenv(var.c_str());
    // An empty variable counts as unset and leaves the default in place.
    if (!value || !*value) continue;
    const auto adapter = parse_adapter(value);
    if (!adapter)
      return fail("unknown adapter '" + std::string(value) + "' in " + var + " (see --help)");
    c.lpt[n] = *adapter;
  }
  if (!prn_given) {
    const char* value = getenv("VELKORA_PRN");
    if (value && *value) c.prn = value;
  }
  const char* no_color = getenv("NO_COLOR");
  // Only the presence of text counts, so NO_COLOR=0 turns colour off as well.
  c.no_color = no_color && *no_color;
  return result;
}

std::string usage() {
  return "Usage: velkora [/M|/m] [/2] [--lpt1=ADAPTER ... --lpt4=ADAPTER] [--prn=TARGET]\n"
         "               [--capture[=DIR]] [--help] [--version]\n"
         "\n"
         "Watch and drive the parallel ports in a full-screen text display.\n"
         "\n"
         "Program switches:\n"
         "  /M, /m           monochrome colours (first argument)\n"
         "  /2               work with port 2 instead of port 1 (first or second argument)\n"
         "\n"
         "Host options:\n"
         "  --lptN=ADAPTER   what stands behind port table entry N (1 to 4)\n"
         "  --prn=TARGET     where the printer device writes: lpt1 ... lpt4 (through the\n"
         "                   printer service of that port) or a file to append to\n"
         "  --capture[=DIR]  take one strobe-response capture on the selected port, as\n"
         "                   the oscilloscope does, without the screen: writes demo-u.osc,\n"
         "                   demo-s.osc and demo.osc.txt (the sample period) into DIR\n"
         "                   (default: the current directory), prints one line and exits\n"
         "                   0; 2 with a message if there is no port or DIR cannot be\n"
         "                   written. osc2vcd turns the files into a waveform dump.\n"
         "  --help           show this text and exit\n"
         "  --version        show the version and exit\n"
         "\n"
         "Adapters:\n"
         "  sim-printer[:SPOOLFILE]  simulated printer; accepted bytes are appended to SPOOLFILE\n"
         "  sim-loopback             simulated loopback plug (data lines wired to status lines)\n"
         "  sim-unplugged            simulated port with nothing plugged in\n"
         "  absent                   no port (table entry 0)\n"
         "  ppdev:/dev/parportN      a real port through the parport device (not in this build)\n"
         "  io:0xADDR                a real port by direct I/O at ADDR (not in this build)\n"
         "Simulated ports sit at 378h, 278h, 3BCh and 2BCh for entries 1 to 4.\n"
         "\n"
         "Defaults:\n"
         "  --lpt1=sim-printer --lpt2=sim-loopback --lpt3=absent --lpt4=absent --prn=lpt1\n"
         "\n"
         "Environment:\n"
         "  VELKORA_LPT1 ... VELKORA_LPT4   adapters for options not given\n"
         "  VELKORA_PRN                     printer target if --prn is not given\n"
         "  NO_COLOR                        if set and not empty, draw without any colour:\n"
         "                                  reverse video, underline and bold tell the\n"
         "                                  current item, focus and selection apart\n";
}

}  // namespace platform
