// SPDX-License-Identifier: MIT
// velkora --get, --set, --pulse and --wait as a script runs them: the program
// on the simulated ports and on the parport stand-in (whose requests it logs).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/command_line.hpp"
#include "support/run_program.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::Outcome;
using testing_support::slurp;
using testing_support::TempDir;

// Every entry named: no test looks for the machine's ports.
const std::string SIM = "--lpt1=sim-printer --lpt2=sim-loopback --lpt3=absent --lpt4=absent ";

// The stand-in's device inside the tree the program looks for devices in
// (CTest gives every test an empty one), so that its base-addr file is found.
std::string fake_device() {
  const char* root = std::getenv("VELKORA_DEVICE_ROOT");
  return std::string(root && *root ? root : "") + "/dev/parport0";
}
const std::string FAKE = "--lpt1=ppdev:" + fake_device() + " --lpt2=sim-loopback --lpt3=absent --lpt4=absent ";

std::string fake_env(const std::string& log) {
  return std::string("LD_PRELOAD='") + VELKORA_PARPORT_FAKE + "' FAKE_PARPORT_DEVICE='" + fake_device() +
         "' FAKE_PARPORT_LOG='" + log + "' ASAN_OPTIONS=verify_asan_link_order=0";
}

bool built() { return fs::exists(testing_support::built("velkora")); }
bool fake_built() { return built() && fs::exists(VELKORA_PARPORT_FAKE); }

Outcome velkora(const TempDir& dir, const std::string& args, const std::string& env = "") {
  return testing_support::run_program(testing_support::built("velkora"), args, dir.path(), env);
}

// The value of KEY=0xHH in a --get line.
int field(const std::string& line, const std::string& key) {
  const std::size_t at = line.find(key + "=0x");
  if (at == std::string::npos) return -1;
  return std::stoi(line.substr(at + key.size() + 3, 2), nullptr, 16);
}

// The stand-in's log: one request per line, "NAME [HH] @ns".
std::vector<std::string> requests(const std::string& log, const std::string& name) {
  std::vector<std::string> found;
  std::istringstream in(slurp(log));
  for (std::string line; std::getline(in, line);)
    if (line.rfind(name + " ", 0) == 0) found.push_back(line.substr(name.size() + 1, 2));
  return found;
}

// Each --set item from the reset state (data 00h, control 0Ch): the bytes the
// simulated port holds after it, and the ones the stand-in was asked to write
// (ppdev takes the four control lines; the direction bit goes by PPDATADIR).
TEST(PinCommands, SetItemsGiveTheseRegisterBytes) {
  if (!built()) GTEST_SKIP() << "the program is not built";
  const struct {
    const char* items;
    int data, control;
  } cases[] = {
      {"data=85", 0x55, 0x0C},
      {"data=$AA", 0xAA, 0x0C},
      {"data=0x5a", 0x5A, 0x0C},
      {"data=0A5h", 0xA5, 0x0C},
      {"data=11110000/", 0xF0, 0x0C},
      {"data=0000000011/", 0x03, 0x0C},  // leading zeros are no bits over eight
      {"D0=1,D7=1", 0x81, 0x0C},
      {"data=0xFF,D3=0", 0xF7, 0x0C},     // in the order given
      {"D3=0,data=0xFF", 0xFF, 0x0C},     // a later whole byte wins
      {"nSTROBE=0", 0x00, 0x0D},          // inverted: low on the connector is the bit set
      {"nINIT=0", 0x00, 0x08},            // not inverted
      {"nSELIN=1", 0x00, 0x04},
      {"nautofd=0,nstrobe=0", 0x00, 0x0F},  // names in any case
      {"control=0x2C", 0x00, 0x2C},       // the data direction bit is kept as written
      {"control=4,D1=1", 0x02, 0x04},
  };
  const TempDir dir("velkora-pins");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items);
    const Outcome sim = velkora(dir, SIM + "'--set=" + c.items + "' --get");
    ASSERT_EQ(sim.status, 0) << sim.err;
    // In the input direction the data register reads the lines, not what was written.
    const bool reverse = (c.control & 0x20) != 0;
    if (!reverse) {
      EXPECT_EQ(field(sim.out, "data"), c.data) << sim.out;
    }
    EXPECT_EQ(field(sim.out, "control") & 0x3F, c.control) << sim.out;
    if (!fake_built()) continue;
    const std::string log = dir / "log";
    fs::remove(log);
    const Outcome real = velkora(dir, FAKE + "'--set=" + c.items + "' --get", fake_env(log));
    ASSERT_EQ(real.status, 0) << real.err;
    const auto data = requests(log, "PPWDATA"), control = requests(log, "PPWCONTROL");
    // A register no item touches is not written at all.
    if (c.data != 0) {
      ASSERT_EQ(data.size(), 1U);
      EXPECT_EQ(std::stoi(data[0], nullptr, 16), c.data);
    } else {
      EXPECT_TRUE(data.empty());
    }
    if (c.control != 0x0C && c.control != 0x2C) {
      ASSERT_EQ(control.size(), 1U);
      EXPECT_EQ(std::stoi(control[0], nullptr, 16), c.control & 0x0F);
    }
    EXPECT_EQ(requests(log, "PPDATADIR").size(), (c.control & 0x20) != 0 ? 1U : 0U);
    if (!reverse) {
      EXPECT_EQ(field(real.out, "data"), c.data) << real.out;
    }
  }
}

// Refused before the port is touched: status 2, one line naming the option,
// the item and why. A bad later step stops the good ones before it too.
TEST(PinCommands, RefusalsNameTheItemAndTheReason) {
  if (!fake_built()) GTEST_SKIP() << "the program or the parport stand-in is not built";
  const struct {
    const char* args;
    const char* says;
  } cases[] = {
      {"--set=nACK=1", "--set=nACK=1: nACK (pin 10) is a status line, an input of the port"},
      {"--set=D0=1,busy=0", "--set=D0=1,busy=0: busy=0: BUSY (pin 11) is a status line"},
      {"--set=status=0xFF", "status is the port's input register"},
      {"--set=data=256", "--set=data=256: the value is over 255"},
      {"--set=control=$100", "the value is over 255"},
      {"--set=data=-1", "the value is over 255"},
      {"--set=data=0xZZ", "not a number"},
      {"--set=data=1021/", "not a number"},
      {"--set=data=111111111/", "the value is over 255"},
      {"--set=D8=1", "--set=D8=1: no such line"},
      {"--set=D0=2", "a line is set to 0 or 1"},
      {"--set=D0", "give NAME=VALUE"},
      {"--pulse=nACK", "--pulse=nACK: nACK (pin 10) is a status line"},
      {"--pulse=PE:1ms", "PE (pin 12) is a status line"},
      {"--pulse=nSTROBE:2s", "bad width in --pulse=nSTROBE:2s"},
      {"--pulse=nSTROBE:0", "bad width"},
      {"--wait=nACK", "--wait=nACK: give LINE:EDGE"},
      {"--wait=nACK:up", "give LINE:EDGE"},
      {"--set=D0=1 --timeout=1s", "--timeout goes with --wait"},
      {"--set=D0=1 --json", "--json goes with --get or --wait"},
      {"--set=D0=1 --rate=10", "--rate also with --wait"},
      {"--get --record", "cannot be used with --record, --capture or --selftest"},
      {"--selftest --set=D0=1", "cannot be used with --record, --capture or --selftest"},
      {"--set=D0=1 --set=nERROR=1", "--set=nERROR=1: nERROR (pin 15) is a status line"},
  };
  const TempDir dir("velkora-pins");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string log = dir / "log";
    fs::remove(log);
    // Quoted: no item reaches the shell.
    std::string quoted;
    std::istringstream words(c.args);
    for (std::string w; words >> w;) quoted += " '" + w + "'";
    const Outcome o = velkora(dir, FAKE + quoted, fake_env(log));
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;  // one line
    EXPECT_FALSE(fs::exists(log)) << slurp(log);              // the device was never opened
  }
}

// The steps run in order on one claim: the byte, then the strobe low and high
// again, then the acknowledge is waited for. The simulated printer takes the
// byte; the stand-in sees the requests in that order.
TEST(PinCommands, APrintedByteByHandshake) {
  if (!built()) GTEST_SKIP() << "the program is not built";
  const TempDir dir("velkora-pins");
  // The printer's nACK lasts 5 µs, as a real one's: only --rate=max is sure to see it.
  const std::string steps = "--set=data=0x41 --pulse=nSTROBE --wait=nACK:fall --timeout=5s --rate=max";
  Outcome o = velkora(dir, "--lpt1=sim-printer:spool --lpt2=absent --lpt3=absent --lpt4=absent " + steps);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.rfind("wait=nACK:fall seconds=", 0), 0U) << o.out;
  EXPECT_EQ(slurp(dir / "spool"), "A");
  if (!fake_built()) GTEST_SKIP() << "the parport stand-in is not built";
  const std::string log = dir / "log";
  o = velkora(dir, FAKE + "--set=data=0x41 --pulse=nSTROBE:200us --get", fake_env(log));
  ASSERT_EQ(o.status, 0) << o.err;
  std::vector<std::string> writes;
  std::istringstream in(slurp(log));
  int claims = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("PPW", 0) == 0) writes.push_back(line.substr(0, line.find(" @")));
    claims += line.rfind("PPCLAIM ", 0) == 0;
  }
  EXPECT_EQ(writes, (std::vector<std::string>{"PPWDATA 41", "PPWCONTROL 0D", "PPWCONTROL 0C"}));
  EXPECT_EQ(claims, 1);
  const std::string all = slurp(log);
  EXPECT_LT(all.rfind("PPWCONTROL"), all.find("PPRELEASE ")) << all;
}

// On the loopback plug D0 comes back on nERROR (pin 2 to pin 15): the edge
// the step before the wait makes is seen, a pulse's two edges both are, and
// an edge that never comes ends in the time-out, the steps after it not run.
TEST(PinCommands, WaitsOnTheLoopbackPlug) {
  if (!built()) GTEST_SKIP() << "the program is not built";
  const TempDir dir("velkora-pins");
  const struct {
    const char* steps;
    int status;
    const char* says;
  } cases[] = {
      {"--set=D0=1 --wait=nERROR:rise --timeout=1s", 0, "wait=nERROR:rise seconds=0.0"},
      {"--set=D0=1 --set=D0=0 --wait=nERROR:any --timeout=1s", 0, "wait=nERROR:any seconds="},
      {"--pulse=D0:20ms --wait=nERROR:fall --timeout=1s", 0, "wait=nERROR:fall seconds=0.0"},
      {"--pulse=D0:20ms --wait=nERROR:rise --timeout=1s --rate=max", 0, "wait=nERROR:rise seconds=0.0"},
      {"--set=D0=1 --wait=nERROR:fall --timeout=100ms --set=D1=1", 1,
       "--wait=nERROR:fall: timed out after 0.100000 s, nERROR at 1"},
      {"--wait=D0:rise --timeout=50ms", 1, "timed out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    const Outcome o = velkora(dir, SIM + "/2 " + c.steps + " --get");
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_NE((o.out + o.err).find(c.says), std::string::npos) << o.out << o.err;
    // A time-out ends the run: the --set after it and the --get are not run.
    if (c.status != 0) {
      EXPECT_EQ(o.out, "");
    }
  }
}

TEST(PinCommands, GetAsJsonParses) {
  if (!built()) GTEST_SKIP() << "the program is not built";
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  const TempDir dir("velkora-pins");
  const Outcome o = velkora(dir, SIM + "--set=data=0x41,nINIT=0 --get --json --set=D0=0 --wait=D0:fall --json");
  ASSERT_EQ(o.status, 0) << o.err;
  std::ofstream(dir / "out.json") << o.out;
  const std::string check =
      "python3 -c 'import json,sys\n"
      "lines = open(sys.argv[1]).read().splitlines()\n"
      "g, w = json.loads(lines[0]), json.loads(lines[1])\n"
      "assert len(lines) == 2, lines\n"
      "assert (g[\"data\"], g[\"control\"]) == (65, 8) and 0 <= g[\"status\"] <= 255, g\n"
      "assert (g[\"D0\"], g[\"D1\"], g[\"D6\"], g[\"nINIT\"], g[\"nSTROBE\"], g[\"nSELIN\"]) == "
      "(1, 0, 1, 0, 1, 0), g\n"
      "assert len(g) == 3 + 17, g\n"
      "assert w[\"wait\"] == \"D0:fall\" and 0 <= w[\"seconds\"] < 1, w' '" +
      dir / "out.json" + "'";
  EXPECT_EQ(std::system(check.c_str()), 0) << o.out;
}

// A failing standard output fails the run; a run that prints nothing does not
// care about it.
TEST(PinCommands, StandardOutputThatCannotBeWritten) {
  if (!built()) GTEST_SKIP() << "the program is not built";
  const TempDir dir("velkora-pins");
  const std::string program = testing_support::built("velkora").string();
  const auto run = [&](const std::string& args) {
    return std::system(("cd '" + dir.path().string() + "' && '" + program + "' " + SIM + args + " 2>err").c_str());
  };
  for (const char* args : {"--get >/dev/full", "--get >&-", "--set=D0=1 --wait=D0:any --timeout=1s >/dev/full"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(WEXITSTATUS(run(args)), 1);
    EXPECT_EQ(slurp(dir / "err").rfind("velkora: cannot write to standard output: ", 0), 0U) << slurp(dir / "err");
  }
  EXPECT_EQ(WEXITSTATUS(run("--set=D0=1 >&-")), 0) << slurp(dir / "err");
}

// A detected device that cannot be opened is never stood in for.
TEST(PinCommands, ADetectedDeviceThatFailsIsNoSimulation) {
  if (!fake_built()) GTEST_SKIP() << "the program or the parport stand-in is not built";
  const TempDir dir("velkora-pins"), tree("velkora-tree");
  const std::string env = "VELKORA_DEVICE_ROOT='" + tree.path().string() + "' LD_PRELOAD='" + VELKORA_PARPORT_FAKE +
                          "' FAKE_PARPORT_DEVICE='" + tree / "dev/parport0" +
                          "' FAKE_PARPORT_OPEN_ERRNO=13 ASAN_OPTIONS=verify_asan_link_order=0";
  const Outcome o = velkora(dir, "--set=D0=1", env);
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("velkora: LPT1: " + tree / "dev/parport0" + ": permission denied"), std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("; nothing was done\n"), std::string::npos) << o.err;
}

// A signal ends the step under way cleanly: a pulse goes back to its inactive
// level, a wait ends, the claim is released and a line says where it stopped;
// then the process ends by the signal.
TEST(PinCommands, SignalsEndTheRunCleanly) {
  if (!fake_built()) GTEST_SKIP() << "the program or the parport stand-in is not built";
  const TempDir dir("velkora-pins");
  const std::string program = testing_support::built("velkora").string();
  for (const char* step : {"--pulse=nINIT:1s", "--wait=nACK:rise"}) {
    SCOPED_TRACE(step);
    const std::string log = dir / "log";
    fs::remove(log);
    const std::string cmd = "cd '" + dir.path().string() + "' && " + fake_env(log) + " exec '" + program + "' " +
                            FAKE + step + " --set=D5=1 >out 2>err";
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (slurp(log).find("PPCLAIM ") == std::string::npos && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(pid, SIGTERM);
    int st = 0;
    ::waitpid(pid, &st, 0);
    // Ended by the signal itself, as the shell expects (128 + 15), once the port was released.
    ASSERT_TRUE(WIFSIGNALED(st)) << st;
    EXPECT_EQ(WTERMSIG(st), SIGTERM);
    EXPECT_NE(slurp(dir / "err").find(std::string("velkora: stopped by a signal in ") + step +
                                      "; the steps after it were not run"),
              std::string::npos)
        << slurp(dir / "err");
    const std::string requests = slurp(log);
    EXPECT_EQ(requests.find("PPWDATA"), std::string::npos) << requests;  // --set=D5=1 never ran
    EXPECT_NE(requests.find("PPRELEASE "), std::string::npos) << requests;
    if (std::string(step).find("pulse") != std::string::npos) {
      // nINIT low (08h), then high again (0Ch) well before the second was up, then the release.
      const std::size_t low = requests.find("PPWCONTROL 08 @"), high = requests.find("PPWCONTROL 0C @", low);
      ASSERT_NE(low, std::string::npos) << requests;
      ASSERT_NE(high, std::string::npos) << requests;
      const auto stamp = [&](std::size_t at) { return std::stoull(requests.substr(requests.find('@', at) + 1)); };
      EXPECT_LT(stamp(high) - stamp(low), 1'000'000'000ULL) << requests;
      EXPECT_LT(high, requests.find("PPRELEASE")) << requests;
    }
  }
}

// The steps keep the order given, each with its own value; --rate goes to the
// waits unless --record takes it; a pulse width reads µs.
TEST(PinCommands, TheCommandLineKeepsTheStepsInOrder) {
  const auto parse = [](std::vector<const char*> args) {
    args.insert(args.begin(), "velkora");
    return platform::parse_command_line(static_cast<int>(args.size()), args.data(),
                                        [](const char*) -> const char* { return nullptr; });
  };
  using Kind = platform::PinStep::Kind;
  auto r = parse({"--set=D0=1,nINIT=0", "--pulse=nSTROBE:10us", "--wait=nACK:fall", "--get", "--timeout=2s",
                  "--rate=max", "--json", "--pulse=D3", "--pulse=nINIT:5\u00b5s"});
  ASSERT_EQ(r.error, "");
  ASSERT_TRUE(r.config.pin_commands);
  const auto& p = *r.config.pin_commands;
  ASSERT_EQ(p.steps.size(), 6U);
  const Kind kinds[] = {Kind::Set, Kind::Pulse, Kind::Wait, Kind::Get, Kind::Pulse, Kind::Pulse};
  const char* items[] = {"D0=1,nINIT=0", "nSTROBE", "nACK:fall", "", "D3", "nINIT"};
  const std::uint64_t widths[] = {0, 10'000, 0, 0, 1'000, 5'000};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(p.steps[i].kind, kinds[i]) << i;
    EXPECT_EQ(p.steps[i].item, items[i]) << i;
    EXPECT_EQ(p.steps[i].width_ns, widths[i]) << i;
  }
  EXPECT_EQ(p.steps[1].text, "--pulse=nSTROBE:10us");
  EXPECT_EQ(p.timeout_ns, 2'000'000'000U);
  EXPECT_EQ(p.rate_hz, 0U);
  EXPECT_TRUE(p.json);
  EXPECT_FALSE(r.config.record);
  r = parse({"--wait=BUSY:rise", "--rate=250"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.config.pin_commands->rate_hz, 250U);
  EXPECT_EQ(r.config.pin_commands->timeout_ns, 0U);  // until the edge
  r = parse({"--record", "--rate=250"});
  ASSERT_EQ(r.error, "");
  EXPECT_FALSE(r.config.pin_commands);
  EXPECT_EQ(r.config.record->rate_hz, 250U);
  for (const auto& bad : std::vector<std::vector<const char*>>{
           {"--get=1"}, {"--set="}, {"--pulse=nSTROBE:"}, {"--wait=nACK:fall", "--timeout=soon"},
           {"--getx"}, {"--pulse=nSTROBE:1001ms"}, {"--wait=nACK:fall", "--duration=1s"}})
    EXPECT_NE(parse(bad).error, "") << bad[0];
}

}  // namespace
