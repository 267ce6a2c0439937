// SPDX-License-Identifier: MIT
#include "adapters/ports.hpp"
#include "host/command_line.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Kind = platform::AdapterSpec::Kind;

// Tests command-line parsing by direct calls, without starting the program: arguments and
// variables go in, a Config or an error text comes out. Env stands for the process environment;
// parse hands it to parse_command_line as the lookup, so variables set on the machine do not reach
// these results. Tables of cases cover what is accepted, what is refused and which source wins.
// The adapter parser, the simulated base addresses, the usage text and the escaping of printed
// values are called on their own.
struct Env {
  std::map<std::string, std::string> vars;
  const char* operator()(const char* name) const {
    const auto it = vars.find(name);
    // Null means unset, as with getenv, and differs from a variable set to an empty string. The
    // pointer is good only while this map entry lives unchanged.
    return it == vars.end() ? nullptr : it->second.c_str();
  }
};

platform::ParseResult parse(std::vector<std::string> args, Env env = {}) {
  // Index 0 is the program's name, so the arguments under test start at 1. The pointers borrow
  // from args, which lives until this function returns.
  std::vector<const char*> argv{"velkora"};
  for (const auto& a : args) argv.push_back(a.c_str());
  return platform::parse_command_line(static_cast<int>(argv.size()), argv.data(), env);
}

TEST(Config, Defaults) {
  const auto r = parse({});
  ASSERT_EQ(r.error, "");
  const platform::Config& c = r.config;
  // lpt is indexed from 0, so lpt[0] is LPT1 and lpt[3] is LPT4.
  EXPECT_EQ(c.lpt[0].kind, Kind::SimPrinter);
  EXPECT_EQ(c.lpt[1].kind, Kind::SimLoopback);
  EXPECT_EQ(c.lpt[2].kind, Kind::Absent);
  EXPECT_EQ(c.lpt[3].kind, Kind::Absent);
  EXPECT_EQ(c.prn, "lpt1");
  EXPECT_FALSE(c.help || c.version || c.no_color);
  EXPECT_TRUE(c.args.empty());
  // sim_base takes the port number itself, from 1 to 4; the 0 and 5 at the ends show that a number
  // outside that range gives 0.
  const std::uint16_t bases[] = {0, 0x378, 0x278, 0x3BC, 0x2BC, 0};
  for (unsigned n = 0; n <= 5; ++n) EXPECT_EQ(platform::sim_base(n), bases[n]) << n;
}

TEST(Config, AdapterNames) {
  // Only the first colon separates, so sim-printer:a:b has the path a:b. Names are case-sensitive,
  // a colon needs something after it, and an address needs its 0x or 0X, must not be zero and must
  // fit 16 bits.
  const struct {
    const char* text;
    bool ok;
    Kind kind;
    const char* path;
    std::uint16_t address;
  } cases[] = {
      {"sim-printer", true, Kind::SimPrinter, "", 0},
      {"sim-printer:/tmp/spool.prn", true, Kind::SimPrinter, "/tmp/spool.prn", 0},
      {"sim-printer:a:b", true, Kind::SimPrinter, "a:b", 0},
      {"sim-loopback", true, Kind::SimLoopback, "", 0},
      {"sim-unplugged", true, Kind::SimUnplugged, "", 0},
      {"absent", true, Kind::Absent, "", 0},
      {"ppdev:/dev/parport0", true, Kind::Ppdev, "/dev/parport0", 0},
      {"io:0x378", true, Kind::Io, "", 0x378},
      {"io:0X3bc", true, Kind::Io, "", 0x3BC},
      {"sim-printer:", false, Kind::Absent, "", 0},
      {"sim-loopback:x", false, Kind::Absent, "", 0},
      {"Sim-Printer", false, Kind::Absent, "", 0},
      {"ppdev:", false, Kind::Absent, "", 0},
      {"io:378", false, Kind::Absent, "", 0},
      {"io:0x", false, Kind::Absent, "", 0},
      {"io:0x0", false, Kind::Absent, "", 0},
      {"io:0x12345", false, Kind::Absent, "", 0},
      {"io:0xFFFF", false, Kind::Absent, "", 0},  // registers would run past the I/O space
      {"io:0x37g", false, Kind::Absent, "", 0},
      {"", false, Kind::Absent, "", 0},
      {"printer", false, Kind::Absent, "", 0},
  };
  for (const auto& c : cases) {
    const auto adapter = platform::parse_adapter(c.text);
    ASSERT_EQ(adapter.has_value(), c.ok) << c.text;
    // For a refused text the kind, path and address columns mean nothing, so the row ends here.
    if (!adapter) continue;
    EXPECT_EQ(adapter->kind, c.kind) << c.text;
    EXPECT_EQ(adapter->path, c.path) << c.text;
    EXPECT_EQ(adapter->address, c.address) << c.text;
    // The text is kept as typed: io:0X3bc keeps its spelling while the address becomes 0x3BC.
    EXPECT_EQ(adapter->text, c.text);
  }
}

TEST(Config, HostOptionsAreTakenOutOfTheArguments) {
  // Host options start with two dashes and may stand anywhere. Whatever else there is, even a lone
  // slash or an empty argument, must stay, in its old order.
  const struct {
    std::vector<std::string> argv;
    std::vector<std::string> args;
  } cases[] = {
      {{"/M", "/2"}, {"/M", "/2"}},
      {{"--lpt2=sim-unplugged", "/2"}, {"/2"}},
      {{"/m", "--prn=out.txt", "/2"}, {"/m", "/2"}},
      {{"--lpt1=absent", "/2", "--lpt3=sim-loopback", "/M", "extra"}, {"/2", "/M", "extra"}},
      {{"-x", "/", ""}, {"-x", "/", ""}},
  };
  for (const auto& c : cases) {
    const auto r = parse(c.argv);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.config.args, c.args);
  }
}

TEST(Config, OptionsSetAdaptersAndTarget) {
  // --help and --version are only recorded as flags: the options beside them still take effect,
  // and both can be set at once.
  const auto r = parse(
      {"--lpt1=sim-unplugged", "--lpt4=sim-printer:p.out", "--prn=lpt2", "--help", "--version"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.config.lpt[0].kind, Kind::SimUnplugged);
  EXPECT_EQ(r.config.lpt[1].kind, Kind::SimLoopback);
  EXPECT_EQ(r.config.lpt[3].kind, Kind::SimPrinter);
  EXPECT_EQ(r.config.lpt[3].path, "p.out");
  EXPECT_EQ(r.config.prn, "lpt2");
  EXPECT_TRUE(r.config.help);
  EXPECT_TRUE(r.config.version);
}

TEST(Config, PortOptionChoosesTheWatchedPort) {
  // 0 means that no --port was given; the option itself can never yield it, since --port=0 is
  // refused below.
  EXPECT_EQ(parse({}).config.port, 0u);
  for (unsigned n = 1; n <= 4; ++n) {
    const auto r = parse({"--port=" + std::to_string(n), "/M"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.config.port, n);
    EXPECT_EQ(r.config.args, std::vector<std::string>{"/M"});  // a host option, taken out
  }
  // --port=12 is here to show that the whole value counts: reading just the first digit would take
  // it for port 1.
  for (const char* bad : {"--port=0", "--port=5", "--port=", "--port=12", "--port=x", "--port=-1"}) {
    const auto r = parse({bad});
    EXPECT_NE(r.error.find("--port takes 1, 2, 3 or 4"), std::string::npos) << bad << ": " << r.error;
  }
}

// lpt1 … lpt4 in any case are the ports; other port-like names are refused with
// the way to name such a file, from the option and from the variable alike.
TEST(Config, PrinterTargetsThatLookLikePortsMustBePorts) {
  // A name counts as port-like only when it is lpt followed by nothing but digits. So lpt, lptx
  // and lpt9.txt are files, and so is a name with a directory before it.
  for (const char* ok : {"lpt1", "LPT4", "Lpt2", "./lpt9", "lpt", "lptx", "lpt9.txt", "out/lpt9", "/dev/usb/lp0"}) {
    const auto r = parse({std::string("--prn=") + ok});
    EXPECT_EQ(r.error, "") << ok;
    // The target keeps the user's spelling: Lpt2 is accepted but not turned into lower case.
    EXPECT_EQ(r.config.prn, ok);
  }
  // lpt12 and lpt01 must be refused too, not cut to port 1 or read as the number 1.
  for (const char* bad : {"lpt0", "lpt5", "lpt9", "LPT9", "lpt12", "lpt01"}) {
    const auto r = parse({std::string("--prn=") + bad});
    EXPECT_EQ(r.error, std::string("velkora: --prn=") + bad +
                           " names no port (lpt1 ... lpt4 are ports); for a file of that name write ./" + bad);
    // The braces are, from the outside, for Env, for its map and for the one name-value pair.
    const auto e = parse({}, Env{{{"VELKORA_PRN", bad}}});
    EXPECT_NE(e.error.find(std::string("VELKORA_PRN=") + bad), std::string::npos) << e.error;
    EXPECT_NE(e.error.find(std::string("./") + bad), std::string::npos) << e.error;
  }
}

TEST(Config, EnvironmentFillsInAndOptionsWin) {
  Env env{{{"VELKORA_LPT1", "sim-unplugged"},
           {"VELKORA_LPT3", "sim-printer"},
           {"VELKORA_LPT2", "not-an-adapter"},  // shadowed by the option, never looked at
           {"VELKORA_PRN", "env.prn"},
           {"NO_COLOR", "1"}}};
  // LPT1 comes from its variable alone, while LPT2 and LPT3 are set in both places and must follow
  // the option.
  const auto r = parse({"--lpt2=absent", "--lpt3=sim-loopback"}, env);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.config.lpt[0].kind, Kind::SimUnplugged);
  EXPECT_EQ(r.config.lpt[1].kind, Kind::Absent);
  EXPECT_EQ(r.config.lpt[2].kind, Kind::SimLoopback);
  EXPECT_EQ(r.config.prn, "env.prn");
  EXPECT_TRUE(r.config.no_color);
  // Without --lpt2 the bad VELKORA_LPT2 is no longer shadowed here. Only prn is read, so it must
  // hold the option's value whatever the error says.
  EXPECT_EQ(parse({"--prn=opt.prn"}, env).config.prn, "opt.prn");
}

TEST(Config, EmptyEnvironmentValuesCountAsUnset) {
  // An empty variable falls back to the default without an error, whereas an empty option value
  // such as --prn= is refused.
  Env env{{{"VELKORA_LPT1", ""}, {"VELKORA_PRN", ""}, {"NO_COLOR", ""}}};
  const auto r = parse({}, env);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.config.lpt[0].kind, Kind::SimPrinter);
  EXPECT_EQ(r.config.prn, "lpt1");
  EXPECT_FALSE(r.config.no_color);
}

TEST(Config, BadOptionsGiveOneLineErrors) {
  // --lpt1 without a value, a port number past 4, a bare -- and a wrong case as in --HELP are all
  // errors; none of them is passed on as a program argument.
  const struct {
    std::vector<std::string> argv;
    Env env;
    const char* mentions;
  } cases[] = {
      {{"--lpt1=printer"}, {}, "printer"},
      {{"--lpt2="}, {}, "--lpt2"},
      {{"--lpt5=absent"}, {}, "--lpt5=absent"},
      {{"--lpt1"}, {}, "--lpt1"},
      {{"--colour"}, {}, "--colour"},
      {{"--"}, {}, "--"},
      {{"--prn="}, {}, "--prn"},
      {{"/M", "--HELP"}, {}, "--HELP"},
      {{}, Env{{{"VELKORA_LPT4", "io:zz"}}}, "VELKORA_LPT4"},
  };
  for (const auto& c : cases) {
    const auto r = parse(c.argv, c.env);
    EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
    // The text carries no newline at all; the one that ends the line on standard error is added
    // when it is printed.
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
    EXPECT_EQ(r.error.rfind("velkora: ", 0), 0u) << r.error;
  }
}

TEST(Config, UsageNamesEveryOptionAdapterAndVariable) {
  const std::string u = platform::usage();
  for (const char* word :
       {"/M", "/2", "--port=N", "--lpt1=", "--prn=", "./lpt9", "--help", "--version", "sim-printer[:SPOOLFILE]",
        "sim-loopback", "sim-unplugged", "absent", "ppdev:/dev/parportN", "io:0xADDR",
        "VELKORA_LPT1", "VELKORA_PRN", "NO_COLOR", "378h", "278h", "--ports",
        "/dev/parport0 ... /dev/parport3 become LPT1 ... LPT4", "base-addr", "sudo usermod -aG lp",
        "CAP_SYS_RAWIO", "/dev/usb/lp0"})
    EXPECT_NE(u.find(word), std::string::npos) << word;
  EXPECT_EQ(u.find("not in this build"), std::string::npos);
  // It fits an 80-column terminal.
  std::istringstream lines(u);
  // size() counts bytes, which equals columns only for ASCII. Any other character would count more
  // than once and make the limit stricter.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

TEST(Config, PrintableEscapesControlsAndBadBytesAndCuts) {
  // A backslash is doubled so that a real one cannot be taken for an escape. In the bytes c3 28
  // only c3 is escaped, and 28 is read afresh as a bracket. The CSI row splits its literal because
  // \x9b would otherwise swallow the 2 as a further hex digit.
  const struct {
    std::string in;
    // Counts characters, not bytes, and the ellipsis comes on top: five two-byte letters with a
    // limit of 2 give two letters and the ellipsis. A text of exactly max characters is not cut.
    std::size_t max;
    std::string out;
  } cases[] = {
      {"plain /dev/parport0", 60, "plain /dev/parport0"},
      {"\x1b]2;T\x07", 60, "\\x1b]2;T\\x07"},
      {"a\\b", 60, "a\\\\b"},
      {"tab\there\n", 60, "tab\\x09here\\x0a"},
      {"del\x7f", 60, "del\\x7f"},
      {"порт", 60, "порт"},                     // valid UTF-8 stays
      {"\xc3\x28 \xff \xe2\x82", 60, "\\xc3( \\xff \\xe2\\x82"},  // invalid and cut-off sequences
      {"\xc2\x9b" "2J", 60, "\\xc2\\x9b2J"},       // a C1 control (CSI) in UTF-8
      {"\xc0\xaf", 60, "\\xc0\\xaf"},              // an overlong form
      {"abcdef", 3, "abc…"},
      {"abc", 3, "abc"},
      {"ппппп", 2, "пп…"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::printable(c.in, c.max), c.out) << c.in;
}

}  // namespace
