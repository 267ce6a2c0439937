// SPDX-License-Identifier: MIT
// No test reaches the ports of the machine it runs on. CTest gives every test,
// and so every program a test starts, an empty tree to look for ports in
// (VELKORA_DEVICE_ROOT). Shown on the parport stand-in with a real-looking
// /dev/parport0: the program, started as the tests start it, never opens the
// device in any of its modes; pointed at the machine's own root, it would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/run_program.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::run_program;
using testing_support::slurp;
using testing_support::TempDir;

struct ProgramRun {
  testing_support::Outcome outcome;
  std::string requests;  // what reached the stand-in's device
};

// The program with the stand-in answering for /dev/parport0, in the test's own
// environment plus env.
ProgramRun run(const std::string& args, const std::string& env = "") {
  const TempDir dir("velkora-isolation");
  const std::string log = dir / "requests";
  ProgramRun r;
  r.outcome = run_program(testing_support::built("velkora"), args, dir.path(),
                          std::string("ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD='") + VELKORA_PARPORT_FAKE +
                              "' FAKE_PARPORT_DEVICE=/dev/parport0 FAKE_PARPORT_LOG='" + log + "' " + env +
                              " timeout 20");
  r.requests = slurp(log);
  return r;
}

TEST(PortIsolation, TheTestsEnvironmentKeepsEveryProgramRunAwayFromTheMachinesPorts) {
  if (!fs::exists(testing_support::built("velkora"))) GTEST_SKIP() << "the program is not built";
  if (!fs::exists(VELKORA_PARPORT_FAKE)) GTEST_SKIP() << "the parport stand-in is not built";
  const char* root = std::getenv("VELKORA_DEVICE_ROOT");
  if (!root) GTEST_SKIP() << "not run by CTest: VELKORA_DEVICE_ROOT is not set";
  for (unsigned n = 0; n < 4; ++n)
    EXPECT_FALSE(fs::exists(fs::path(root) / "dev" / ("parport" + std::to_string(n)))) << root;

  // Every mode the tests run the program in: the port list, a capture on each
  // of the two ports the program works with, and the full-screen start (which
  // opens the ports before it finds no terminal).
  for (const char* args : {"--ports", "--capture", "/2 --capture", ""}) {
    SCOPED_TRACE(args);
    const ProgramRun r = run(args);
    EXPECT_NE(r.outcome.status, -1);
    EXPECT_EQ(r.requests, "");
    if (std::string(args) == "--ports") {
      EXPECT_NE(r.outcome.out.find("LPT1: sim-printer at 378h (default): simulated\n"), std::string::npos)
          << r.outcome.out;
    }
  }

  // The same program at the machine's root takes the device (the other entries
  // are given, so that no other device of this machine is looked at).
  const ProgramRun at_root = run("--ports --lpt2=absent --lpt3=absent --lpt4=absent", "VELKORA_DEVICE_ROOT=/");
  EXPECT_NE(at_root.outcome.out.find("LPT1: ppdev:/dev/parport0 at 378h (detected): can be opened\n"),
            std::string::npos)
      << at_root.outcome.out;
  EXPECT_EQ(at_root.requests.rfind("open @", 0), 0u) << at_root.requests;
}

}  // namespace
