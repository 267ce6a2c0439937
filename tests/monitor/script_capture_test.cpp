// SPDX-License-Identifier: MIT
// velkora --capture from a script: one capture on the selected port, its files
// read back through osc2vcd, and the ways it fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "capture/capture_dump.hpp"
#include "capture/vcd_reader.hpp"
#include "support/run_program.hpp"

namespace {

using testing_support::built;
using testing_support::Outcome;
using testing_support::slurp;
using testing_support::TempDir;

class ScriptCapture : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(built("velkora")) || !std::filesystem::exists(built("osc2vcd")))
      GTEST_SKIP() << "velkora or osc2vcd is not built";
  }
  // Detection looks at an empty tree unless the prefix points it elsewhere:
  // no run may reach a port of the machine.
  Outcome velkora(const std::string& args, const std::string& prefix = "") {
    return testing_support::run_program(built("velkora"), args, dir.path(),
                                        "VELKORA_DEVICE_ROOT='" VELKORA_NO_DEVICES "' " + prefix);
  }
  // The capture in the directory, through osc2vcd with its measured period.
  vcd_test::Dump dump(const std::string& where) {
    const Outcome o = testing_support::run_program(built("osc2vcd"), "'" + where + "'", dir.path());
    EXPECT_EQ(o.status, 0) << o.err;
    return vcd_test::read(o.out);
  }
  TempDir dir{"velkora-capture"};
};

// Sample k (1-based) of a line in the dump.
std::uint64_t at(const vcd_test::Dump& d, const capture::SamplePeriod& p, const std::string& name, std::size_t k) {
  return d.value_at(name, p.time_of(k - 1));
}

// The first sample k at or after `from` (1-based) where the line has the level; 0 if none.
std::size_t first_at(const vcd_test::Dump& d, const capture::SamplePeriod& p, const std::string& name,
                     std::size_t from, std::uint64_t level) {
  for (std::size_t k = from; k <= 700; ++k)
    if (at(d, p, name, k) == level) return k;
  return 0;
}

TEST_F(ScriptCapture, SimulatedPrinterRunsOnBusTimeAndShowsItsHandshake) {
  const std::string spool = dir / "spool";
  const Outcome o = velkora("--capture --lpt1=sim-printer:'" + spool + "'");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  // One line and nothing else: no screen was drawn.
  EXPECT_EQ(o.out, "LPT1: demo-u.osc demo-s.osc demo.osc.txt, 700 samples at 2000.000 ns per sample "
                   "(simulated bus time)\n");
  EXPECT_EQ(std::filesystem::file_size(dir / "demo-u.osc"), 700u);
  EXPECT_EQ(std::filesystem::file_size(dir / "demo-s.osc"), 700u);
  EXPECT_EQ(slurp(spool).size(), 1u);  // one strobe, one byte taken by the printer

  const auto info = capture::parse_capture_info(slurp(dir / "demo.osc.txt"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->info.port, "LPT1");
  EXPECT_EQ(info->info.adapter, "sim-printer");
  EXPECT_EQ(info->info.clock, capture::CaptureClock::SIMULATED);
  EXPECT_EQ(info->info.duration_ns, 1400000u);
  const capture::SamplePeriod p = info->period;

  const vcd_test::Dump d = dump(".");
  EXPECT_EQ(d.scopes.at(0), "module LPT1");
  for (std::size_t k = 1; k <= 700; ++k) {
    const bool strobe = k >= 100 && k <= 199;
    ASSERT_EQ(at(d, p, "nSTROBE", k), strobe ? 0u : 1u) << "sample " << k;  // active low on the connector
    ASSERT_EQ(at(d, p, "C0", k), strobe ? 1u : 0u) << "sample " << k;
  }
  // The printer's handshake in bus time, as the help describes it: BUSY 10 µs
  // after the strobe for 150 µs, then ACK low for 5 µs; one sample is 2 µs.
  const std::size_t busy = first_at(d, p, "BUSY", 1, 1), ready = first_at(d, p, "BUSY", busy, 0);
  const std::size_t ack = first_at(d, p, "nACK", 1, 0), ack_end = first_at(d, p, "nACK", ack, 1);
  ASSERT_TRUE(busy && ready && ack && ack_end);
  const auto us = [&](std::size_t from, std::size_t to) { return (p.time_of(to - 1) - p.time_of(from - 1)) / 1000; };
  EXPECT_NEAR(static_cast<double>(us(100, busy)), 10, 2);
  EXPECT_NEAR(static_cast<double>(us(busy, ready)), 150, 2);
  EXPECT_NEAR(static_cast<double>(us(ack, ack_end)), 5, 2);
  EXPECT_GE(ack, ready);
  EXPECT_EQ(at(d, p, "BUSY", 700), 0u);  // ready again
}

// Two runs, and a capture of the oscilloscope in a session of its own, give
// the same bytes: a simulated port sees bus time only.
TEST_F(ScriptCapture, TwoRunsGiveTheSameCapture) {
  for (const char* sub : {"a", "b"}) {
    std::filesystem::create_directory(dir / sub);
    const Outcome o = velkora(std::string("--capture=") + sub);
    ASSERT_EQ(o.status, 0) << o.err;
  }
  for (const char* name : {"demo-u.osc", "demo-s.osc"}) {
    EXPECT_EQ(slurp(dir / (std::string("a/") + name)), slurp(dir / (std::string("b/") + name))) << name;
    EXPECT_EQ(slurp(dir / (std::string("a/") + name)).size(), 700u) << name;
  }
  EXPECT_EQ(capture::parse_capture_info(slurp(dir / "a/demo.osc.txt"))->info.id,
            capture::parse_capture_info(slurp(dir / "b/demo.osc.txt"))->info.id);
}

// Bit k of a register in the dump at sample n.
std::uint64_t register_at(const vcd_test::Dump& d, char reg, std::size_t n) {
  std::uint64_t v = 0;
  for (int b = 7; b >= 0; --b) v = v * 2 + d.value_at(std::string(1, reg) + std::to_string(b), n);
  return v;
}

TEST_F(ScriptCapture, IntoADirectoryOnPortTwo) {
  std::filesystem::create_directory(dir / "out");
  const Outcome o = velkora("/2 --capture=out");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.rfind("LPT2: out/demo-u.osc out/demo-s.osc out/demo.osc.txt, 700 samples at ", 0), 0u) << o.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "demo-u.osc"));
  const vcd_test::Dump d = dump("out");
  EXPECT_EQ(d.scopes.at(0), "module LPT2");
  // The loopback plug answers with D0 and the control lines (data 00h, control 0Ch).
  EXPECT_EQ(register_at(d, 'S', 0), 0xF7u);
}

// --osc-dir (or VELKORA_OSC_DIR) is where --capture writes when it names no directory.
TEST_F(ScriptCapture, CaptureDirectoryFromTheOptionOrTheEnvironment) {
  std::filesystem::create_directory(dir / "opt");
  std::filesystem::create_directory(dir / "env");
  Outcome o = velkora("--osc-dir=opt --capture");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "opt/demo-s.osc"));
  o = velkora("--capture", "VELKORA_OSC_DIR=env");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "env/demo-s.osc"));
  o = velkora("--osc-dir=opt --capture", "VELKORA_OSC_DIR=env");  // the option wins
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.rfind("LPT1: opt/demo-u.osc", 0), 0u) << o.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "demo-u.osc"));
}

// A port that fails fails the capture: one line, status 2. One that had failed
// before is not touched and nothing is written; one that fails during the
// capture leaves files that say so, which osc2vcd refuses; a device that was
// meant to be used is never replaced by a simulated one.
TEST_F(ScriptCapture, AFailedPortFailsTheCapture) {
  if (!std::filesystem::exists(VELKORA_PARPORT_FAKE)) GTEST_SKIP() << "the parport stand-in is not built";
  const testing_support::TempDir tree("velkora-tree");  // detection finds the stand-in's device here
  const std::string device = tree / "dev/parport0";
  const std::string fake = std::string("ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD='") + VELKORA_PARPORT_FAKE +
                           "' FAKE_PARPORT_DEVICE='" + device + "' VELKORA_DEVICE_ROOT='" + tree.path().string() + "' ";
  const std::string named = "--lpt1=ppdev:'" + device + "'";
  const std::string port = "LPT1 (ppdev:" + device + ")";
  const struct {
    const char* what;
    std::string args, env, message;
    bool written;
  } cases[] = {
      {"requests fail after 3", named, "FAKE_PARPORT_FAIL_AFTER=3",
       "velkora: " + port + " stopped answering during the capture; the files record the fault, "
       "and osc2vcd converts them only with --force",
       true},
      {"removed during the capture", named, "FAKE_PARPORT_REMOVE_AFTER=300",
       "velkora: " + port + " stopped answering during the capture; the files record the fault, "
       "and osc2vcd converts them only with --force",
       true},
      {"removed before", named, "FAKE_PARPORT_REMOVE_AFTER=0",
       "velkora: " + port + " does not answer: no capture was taken", false},
      {"detected, cannot be opened", "", "FAKE_PARPORT_OPEN_ERRNO=13 FAKE_PARPORT_GID=7",
       "velkora: LPT1: " + device + ": permission denied (group lp, mode crw-rw----); join the group with "
       "'sudo usermod -aG lp $USER' and log in again; no capture was taken",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"demo-u.osc", "demo-s.osc", "demo.osc.txt"}) std::filesystem::remove(dir / name);
    const Outcome o = velkora("--capture " + c.args, fake + c.env);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, c.message + "\n");
    EXPECT_EQ(std::filesystem::exists(dir / "demo-u.osc"), c.written);
    if (!c.written) continue;
    const auto info = capture::parse_capture_info(slurp(dir / "demo.osc.txt"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->info.fault, port + " stopped answering during the capture");
    const Outcome refused = testing_support::run_program(built("osc2vcd"), "", dir.path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("the capture cannot be trusted"), std::string::npos) << refused.err;
  }
}

// The directory comes back escaped in the line a script reads, as in every other message.
TEST_F(ScriptCapture, TheDirectoryIsShownEscaped) {
  std::filesystem::create_directory(dir / "out\a\x1b[2J");
  const Outcome o = velkora("--lpt1=sim-loopback --capture=\"$(printf 'out\\007\\033[2J')\"");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.rfind("LPT1: out\\x07\\x1b[2J/demo-u.osc out\\x07\\x1b[2J/demo-s.osc ", 0), 0u) << o.out;
  EXPECT_EQ(o.out.find('\x1b'), std::string::npos) << o.out;
}

TEST_F(ScriptCapture, NoPortOrNoDirectoryFailsWithOneLineBeforeThePortIsTouched) {
  const std::string spool = dir / "spool";
  std::ofstream(dir / "plain") << "x";
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {"--capture --lpt1=absent", "velkora: LPT1 has no adapter (absent); choose one with --lpt1=ADAPTER"},
      {"/2 --capture --lpt2=absent", "velkora: LPT2 has no adapter (absent); choose one with --lpt2=ADAPTER"},
      {"--capture=missing", "velkora: cannot write the capture into missing: no such directory"},
      {"--capture=plain", "velkora: cannot write the capture into plain: not a directory"},
      {"--capture=", "velkora: --capture= needs a directory (see --help)"},
      {"--capture --osc-dir=", "velkora: --osc-dir= needs a directory (see --help)"},
      {"--capture --osc-dir=missing", "velkora: cannot write the capture into missing: no such directory"},
      {"--capture=\"$(printf 'no\\033[2Jdir')\"", "velkora: cannot write the capture into no\\x1b[2Jdir: no such directory"},
  };
  for (const auto& c : cases) {
    const Outcome o = velkora("--lpt1=sim-printer:'" + spool + "' " + c.args);
    EXPECT_EQ(o.status, 2) << c.args;
    EXPECT_EQ(o.err, c.message + "\n") << c.args;
    EXPECT_EQ(o.out, "") << c.args;
  }
  EXPECT_EQ(slurp(spool), "");  // never strobed
  EXPECT_FALSE(std::filesystem::exists(dir / "demo-u.osc"));
}

TEST_F(ScriptCapture, UnwritableDirectoryFailsAndKeepsTheOldFiles) {
  // Root writes into any directory, so as root the program runs as nobody.
  std::string as_user;
  if (std::system("test \"$(id -u)\" -eq 0") == 0) {
    as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    const std::string probe = as_user + " '" + built("velkora").string() + "' --version >/dev/null 2>&1";
    if (std::system(probe.c_str()) != 0)
      GTEST_SKIP() << "running as root, and nobody cannot run the program: a read-only directory does not stop root";
  }
  std::filesystem::create_directory(dir / "ro");
  for (const char* name : {"demo-u.osc", "demo-s.osc", "demo.osc.txt"}) std::ofstream(dir / ("ro/" + std::string(name))) << "old " << name;
  using std::filesystem::perms;
  std::filesystem::permissions(dir.path(), perms::owner_all | perms::group_exec | perms::others_exec);
  std::filesystem::permissions(dir / "ro", perms::owner_read | perms::owner_exec | perms::group_read |
                                               perms::group_exec | perms::others_read | perms::others_exec);
  const Outcome o = velkora("--capture=ro", as_user);
  std::filesystem::permissions(dir / "ro", perms::owner_all);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "velkora: cannot write the capture into ro: demo-u.osc, demo-s.osc, demo.osc.txt: Permission denied\n");
  for (const char* name : {"demo-u.osc", "demo-s.osc", "demo.osc.txt"})
    EXPECT_EQ(slurp(dir / ("ro/" + std::string(name))), "old " + std::string(name));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "ro"), {}), 3);
}

}  // namespace
