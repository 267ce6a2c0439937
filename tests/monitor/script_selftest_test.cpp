// SPDX-License-Identifier: MIT
// velkora --selftest from a script: a line per line tested, the verdict, and
// the exit status, on each simulated port and where the test cannot run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.hpp"

namespace {

using testing_support::built;
using testing_support::Outcome;

class ScriptSelftest : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(built("velkora"))) GTEST_SKIP() << "velkora is not built";
  }
  // Detection looks at an empty tree: no run may reach a port of the machine.
  Outcome velkora(const std::string& args) {
    return testing_support::run_program(built("velkora"), args, dir.path(),
                                        "VELKORA_DEVICE_ROOT='" VELKORA_NO_DEVICES "' ");
  }
  testing_support::TempDir dir{"velkora-selftest"};
};

// The last line of the output.
std::string verdict(const std::string& out) {
  std::string s = out;
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s.substr(s.rfind('\n') + 1);
}

TEST_F(ScriptSelftest, EachSimulatedPortGetsItsVerdictAndStatus) {
  const std::string no_plug = "no loopback plug: the inputs do not follow the outputs, the port answers ";
  struct Case {
    std::string args;
    int status;
    std::string first, last;
  };
  const std::vector<Case> cases{
      {"--lpt1=sim-loopback", 0, "LPT1: sim-loopback", "loopback plug: all 9 lines pass"},
      {"/2", 0, "LPT2: sim-loopback", "loopback plug: all 9 lines pass"},
      {"--port=3 --lpt3=sim-unplugged", 1, "LPT3: sim-unplugged", no_plug + "like nothing plugged in"},
      {"", 1, "LPT1: sim-printer", no_plug + "like a printer"},
  };
  for (const Case& c : cases) {
    const Outcome o = velkora(c.args + " --selftest");
    EXPECT_EQ(o.status, c.status) << c.args << "\n" << o.err;
    EXPECT_EQ(o.err, "") << c.args;
    EXPECT_EQ(o.out.substr(0, o.out.find('\n')), c.first) << c.args;
    EXPECT_EQ(verdict(o.out), c.last) << c.args;
  }
  // Nine lines between the port's name and the verdict, with their pins.
  const Outcome o = velkora("--lpt1=sim-loopback --selftest");
  EXPECT_NE(o.out.find("\n  nACK (pin 10) <- nINIT (pin 16): pass\n"), std::string::npos) << o.out;
  EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 11);
}

TEST_F(ScriptSelftest, NoPortOrAClashingModeCannotRun) {
  for (const char* args : {"--port=3 --selftest", "--selftest --capture", "--selftest --record"}) {
    const Outcome o = velkora(args);
    EXPECT_EQ(o.status, 2) << args;
    EXPECT_EQ(o.out, "") << args;
    EXPECT_NE(o.err, "") << args;
  }
}

}  // namespace
