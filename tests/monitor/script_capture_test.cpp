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
  Outcome velkora(const std::string& args, const std::string& prefix = "") {
    return testing_support::run_program(built("velkora"), args, dir.path(), prefix);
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
std::uint64_t at(const vcd_test::Dump& d, const monitor::SAMPLE_PERIOD& p, const std::string& name, std::size_t k) {
  return d.value_at(name, p.time_of(k - 1));
}

TEST_F(ScriptCapture, SimulatedPrinterShowsTheStrobeAndBusyInTheDump) {
  const std::string spool = dir / "spool";
  const Outcome o = velkora("--capture --lpt1=sim-printer:'" + spool + "'");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  // One line and nothing else: no screen was drawn.
  const std::string head = "LPT1: demo-u.osc demo-s.osc demo.osc.txt, 700 samples at ", tail = " ns per sample\n";
  ASSERT_GT(o.out.size(), head.size() + tail.size() + 4) << o.out;
  EXPECT_EQ(o.out.substr(0, head.size()), head);
  EXPECT_EQ(o.out.substr(o.out.size() - tail.size()), tail);
  const std::string period = o.out.substr(head.size(), o.out.size() - head.size() - tail.size());
  EXPECT_EQ(period[period.size() - 4], '.') << period;  // three decimals
  EXPECT_TRUE(monitor::parse_period_ns(period)) << period;
  EXPECT_EQ(std::filesystem::file_size(dir / "demo-u.osc"), 700u);
  EXPECT_EQ(std::filesystem::file_size(dir / "demo-s.osc"), 700u);
  EXPECT_EQ(slurp(spool).size(), 1u);  // one strobe, one byte taken by the printer

  const auto info = monitor::parse_capture_info(slurp(dir / "demo.osc.txt"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->info.port, "LPT1");
  EXPECT_EQ(info->info.adapter, "sim-printer");
  // The period printed is the one in the file: the capture's host time.
  EXPECT_EQ(period, monitor::ns_per_sample_text(info->info.duration_ns));
  const monitor::SAMPLE_PERIOD p = info->period;

  const vcd_test::Dump d = dump(".");
  EXPECT_EQ(d.scopes.at(0), "module LPT1");
  for (std::size_t k = 1; k <= 700; ++k) {
    const bool strobe = k >= 100 && k <= 199;
    ASSERT_EQ(at(d, p, "nSTROBE", k), strobe ? 0u : 1u) << "sample " << k;  // active low on the connector
    ASSERT_EQ(at(d, p, "control", k) & 1, strobe ? 1u : 0u) << "sample " << k;
  }
  // BUSY rises once the printer has seen the strobe: about 10 µs after it, a
  // few samples on (sooner if the host paused the capture meanwhile).
  std::size_t busy = 0;
  for (std::size_t k = 1; k <= 700 && busy == 0; ++k)
    if (at(d, p, "BUSY", k) == 1) busy = k;
  EXPECT_GE(busy, 100u);
  EXPECT_LT(busy, 200u);
  EXPECT_EQ(at(d, p, "BUSY", 700), 0u);  // ready again
}

TEST_F(ScriptCapture, IntoADirectoryOnPortTwo) {
  std::filesystem::create_directory(dir / "out");
  const Outcome o = velkora("/2 --capture=out");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.rfind("LPT2: out/demo-u.osc out/demo-s.osc out/demo.osc.txt, 700 samples at ", 0), 0u) << o.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "demo-u.osc"));
  const vcd_test::Dump d = dump("out");
  EXPECT_EQ(d.scopes.at(0), "module LPT2");
  // The loopback plug answers with the data lines, which stay at 0.
  EXPECT_EQ(d.value_at("status", 0), 0x87u);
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
  EXPECT_EQ(o.err,
            "velkora: cannot write the capture: ro/demo-u.osc: Permission denied; ro/demo-s.osc: Permission denied; "
            "ro/demo.osc.txt: Permission denied\n");
  for (const char* name : {"demo-u.osc", "demo-s.osc", "demo.osc.txt"})
    EXPECT_EQ(slurp(dir / ("ro/" + std::string(name))), "old " + std::string(name));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "ro"), {}), 3);
}

}  // namespace
