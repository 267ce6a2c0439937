// SPDX-License-Identifier: MIT
// The program binary's handling of host options, before the screen is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/run_program.hpp"

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Reads raw bytes, so control characters and newlines can be compared exactly. A file that does
// not exist reads as an empty string: with output sent to /dev/full there is no out file, and
// Outcome.out is simply empty.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path binary() {
  return std::filesystem::path(VELKORA_BINARY_DIR) / "velkora";
}

// Runs the binary with the arguments (already shell-quoted) and no terminal;
// out names where standard output goes.
Outcome run_velkora(const std::string& args, const std::string& env = "",
                    const std::string& out = ">out") {
  // The program runs with this directory as its working directory, so a relative file such as
  // rec.vcd lands here and is removed with it. The random suffix keeps tests running in parallel
  // apart.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("velkora-cli-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  // The platform tests preload the parport stand-in, and the program inherits it.
  // Detection looks at an empty tree unless the test gives one (CTest sets it;
  // the default is for a run by hand). A program that hangs is stopped after a
  // while (status 124).
  const std::string cmd = "cd '" + dir.string() + "' && ASAN_OPTIONS=verify_asan_link_order=0 " +
                          "VELKORA_DEVICE_ROOT=\"${VELKORA_DEVICE_ROOT:-" VELKORA_NO_DEVICES "}\" " + env +
                          " timeout 20 '" + binary().string() + "' " +
                          args + " </dev/null " + out + " 2>err; echo $? >status";
  // The command line ends in echo, so std::system returns 0 whatever the program's own status was;
  // that one comes back through the status file.
  Outcome o;
  if (std::system(cmd.c_str()) == 0) {
    // stoi stops at the newline that echo appends, but throws on an empty file.
    o.status = std::stoi(slurp(dir / "status"));
    o.out = slurp(dir / "out");
    o.err = slurp(dir / "err");
  }
  std::filesystem::remove_all(dir);
  return o;
}

TEST(CommandLine, HelpPrintsUsageAndExitsZero) {
  if (!std::filesystem::exists(binary())) GTEST_SKIP() << "the program is not built";
  // The option stands behind a program argument on purpose: it must be found in any position.
  const Outcome o = run_velkora("/M --help");
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("--lpt1="), std::string::npos);
  EXPECT_NE(o.out.find("VELKORA_PRN"), std::string::npos);
}

TEST(CommandLine, BadHostOptionsEndWithStatusTwo) {
  if (!std::filesystem::exists(binary())) GTEST_SKIP() << "the program is not built";
  // A bad adapter value, an unknown option behind a program argument, and a bad value from a
  // variable. In the last case the message must name the variable, as the user typed no option to
  // look for.
  const struct {
    const char* args;
    const char* env;
    const char* mentions;
  } cases[] = {
      {"--lpt1=bogus", "", "bogus"},
      {"/2 --frobnicate", "", "--frobnicate"},
      {"", "VELKORA_LPT2=nonsense", "VELKORA_LPT2"},
  };
  for (const auto& c : cases) {
    const Outcome o = run_velkora(c.args, c.env);
    EXPECT_EQ(o.status, 2) << c.args << c.env;
    EXPECT_EQ(o.out, "") << c.args << c.env;
    // Empty output has to stop the test here. On an empty string find gives npos and size() - 1
    // wraps round to the same value, so the one-line check below would pass.
    ASSERT_FALSE(o.err.empty()) << c.args << c.env;
    EXPECT_NE(o.err.find(c.mentions), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;  // exactly one line
  }
}

// The parport stand-in in the program's own process, answering for the device.
std::string with_fake(const std::string& device, const std::string& more = "") {
  // Gives shell assignments to stand before the command, such as LD_PRELOAD='...'
  // FAKE_PARPORT_DEVICE=/dev/parport0 FAKE_PARPORT_HELD=1. The device goes in unquoted, so it must
  // be a single shell word; more may hold several assignments separated by spaces.
  return std::string("LD_PRELOAD='") + VELKORA_PARPORT_FAKE +
         "' FAKE_PARPORT_DEVICE=" + device + " " + more;
}

// Every start-up error: one line on standard error, status 2, naming the
// device and the remedy, before anything else happens.
TEST(CommandLine, StartUpErrorsNameTheDeviceAndTheRemedy) {
  if (!std::filesystem::exists(binary())) GTEST_SKIP() << "the program is not built";
  // If the library were missing, the loader would only complain and carry on, and the program
  // would then ask the machine's real devices.
  if (!std::filesystem::exists(VELKORA_PARPORT_FAKE)) GTEST_SKIP() << "the parport stand-in is not built";
  // Each row is one run. The remedy depends on the cause: with errno 13 (permission denied) a
  // device of group lp gets the usermod advice, but one of group root gets a udev rule.
  const struct {
    const char* what;
    std::string args, env;
    // All of these must occur in standard error.
    std::vector<std::string> mentions;
    // None of these may occur. The default lets a row leave the list out.
    std::vector<std::string> never = {};
  } cases[] = {
      {"no such device", "--lpt1=ppdev:/nonexistent/parport5", "",
       {"/nonexistent/parport5: no such device", "velkora --ports", "sudo modprobe ppdev"}},
      {"permission denied", "--lpt1=ppdev:/dev/parport0",
       with_fake("/dev/parport0", "FAKE_PARPORT_OPEN_ERRNO=13 FAKE_PARPORT_GID=7"),
       {"/dev/parport0: permission denied (group lp, mode crw-rw----)", "sudo usermod -aG lp $USER"}},
      {"permission denied, the device's group is root", "--lpt1=ppdev:/dev/parport0",
       with_fake("/dev/parport0", "FAKE_PARPORT_OPEN_ERRNO=13 FAKE_PARPORT_GID=0"),
       {"/dev/parport0: permission denied (group root, mode crw-rw----)", "udev rule", "GROUP=\"lp\""}},
      {"busy", "/2 --lpt2=ppdev:/dev/parport0", with_fake("/dev/parport0", "FAKE_PARPORT_HELD=1"),
       {"/dev/parport0: busy", "lp driver", "fuser -v /dev/parport0"}},
      {"no port behind the device", "--lpt1=ppdev:/dev/parport0", with_fake("/dev/parport0", "FAKE_PARPORT_NO_PORT=1"),
       {"/dev/parport0: port missing", "sudo modprobe parport_pc", "velkora --ports"}},
      {"not a parport", "--lpt1=ppdev:/dev/usb/lp0", with_fake("/dev/usb/lp0", "FAKE_PARPORT_NOTTY=1"),
       {"/dev/usb/lp0: not a parallel-port device", "--prn=/dev/usb/lp0"}},
      {"a serial line, whose open waits for the carrier", "--lpt1=ppdev:/dev/ttyS0",
       with_fake("/dev/ttyS0", "FAKE_PARPORT_OPEN_WAITS=1 FAKE_PARPORT_NOTTY=1"),
       {"/dev/ttyS0: not a parallel-port device"}, {"--prn="}},
      // As root, that advice would append printer bytes to whatever file it names.
      {"a plain file", std::string("--lpt1=ppdev:") + VELKORA_BINARY_DIR + "/CMakeCache.txt", "",
       {"CMakeCache.txt: not a parallel-port device"}, {"--prn="}},
      {"one device for two entries", "--lpt1=ppdev:/dev/parport0 --lpt2=ppdev:/dev/parport0",
       with_fake("/dev/parport0"), {"LPT1 and LPT2 are the same port (/dev/parport0 at ", "--lpt2="}},
      {"ioperm refused", "--lpt1=io:0x378", with_fake("/dev/parport0"),
       {"io:0x378: direct port I/O refused (ioperm: Operation not permitted)", "CAP_SYS_RAWIO"}},
      {"set-user-ID", "", with_fake("/dev/parport0", "FAKE_PARPORT_EUID=54321"),
       {"refusing to run set-user-ID or set-group-ID", "chmod u-s,g-s"}},
      {"the program's own terminal as the printer", "--prn=/dev/tty", "",
       {"the printer target /dev/tty is this program's own terminal", "/dev/usb/lp0"}},
      {"variable names a device", "", "VELKORA_LPT1=ppdev:/nonexistent/parport6",
       {"/nonexistent/parport6: no such device"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = run_velkora(c.args, c.env);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    // rfind with position 0 can match only at the very start, so this is a prefix test. It also
    // fails on empty output, which the newline check alone would let through.
    EXPECT_EQ(o.err.rfind("velkora: ", 0), 0u) << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    for (const std::string& m : c.mentions) EXPECT_NE(o.err.find(m), std::string::npos) << m << "\n" << o.err;
    for (const std::string& m : c.never) EXPECT_EQ(o.err.find(m), std::string::npos) << m << "\n" << o.err;
    // Checked on every row, but aimed at the one with FAKE_PARPORT_GID=0: filling the device's
    // group into the usual advice would tell the user to join root.
    EXPECT_EQ(o.err.find("usermod -aG root"), std::string::npos) << o.err;
    // Other failures to open must not be reported as a device in use. The std::string makes this a
    // comparison of text, not of pointers.
    if (std::string(c.what) != "busy") {
      EXPECT_EQ(o.err.find("busy"), std::string::npos) << o.err;
    }
  }
}

// A fixture tree for detection, with the stand-in answering for its
// dev/parport0: the environment for a program run.
struct DeviceTree {
  testing_support::TempDir dir{"velkora-tree"};
  std::string device() const { return dir / "dev/parport0"; }
  // run_velkora writes its default VELKORA_DEVICE_ROOT before these assignments, and the shell
  // lets the later one win, so the tree replaces the empty default.
  std::string env(const std::string& more = "") const {
    return "VELKORA_DEVICE_ROOT='" + dir.path().string() + "' " + with_fake(device(), more);
  }
};

TEST(CommandLine, ADetectedDeviceThatCannotBeOpenedIsNamedAndReplaced) {
  if (!std::filesystem::exists(binary())) GTEST_SKIP() << "the program is not built";
  if (!std::filesystem::exists(VELKORA_PARPORT_FAKE)) GTEST_SKIP() << "the parport stand-in is not built";
  // Without a terminal the program then stops, but only after it said so.
  const DeviceTree tree;
  const Outcome o = run_velkora("", tree.env("FAKE_PARPORT_OPEN_ERRNO=13"));
  // A port named by an option ends the run when it cannot be opened; a detected one is only
  // replaced. The status 2 here belongs to the missing terminal, reported last.
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("velkora: LPT1: " + tree.device() + ": permission denied"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("(using sim-printer instead)\n"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("velkora: standard input is not a terminal\n"), std::string::npos) << o.err;
}

TEST(CommandLine, PortsListsEveryEntryAndExitsZero) {
  if (!std::filesystem::exists(binary())) GTEST_SKIP() << "the program is not built";
  if (!std::filesystem::exists(VELKORA_PARPORT_FAKE)) GTEST_SKIP() << "the parport stand-in is not built";
  const DeviceTree tree;
  // One entry is detected and one given by option, so the list has to show both origins in its
  // brackets.
  Outcome o = run_velkora("--ports --lpt4=sim-unplugged", tree.env());
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_NE(o.out.find("LPT1: ppdev:" + tree.device() + " at 378h (detected): can be opened\n"), std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("LPT4: sim-unplugged at 2BCh (--lpt4): simulated\n"), std::string::npos) << o.out;
  // The list is a report: a device that cannot be opened is a line in it, not a failure, so the
  // status stays 0 in this run and the next.
  o = run_velkora("--ports", tree.env("FAKE_PARPORT_OPEN_ERRNO=13"));
  EXPECT_EQ(o.status, 0);
  // The match stops after the opening bracket because this test does not set the device's group.
  EXPECT_NE(o.out.find("LPT1: ppdev:" + tree.device() + " at 378h (detected): cannot be opened: " + tree.device() +
                       ": permission denied (group "),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("; the program uses sim-printer instead\n"), std::string::npos) << o.out;
  // A node without a port (the port's driver unloaded): missing, not busy.
  o = run_velkora("--ports", tree.env("FAKE_PARPORT_NO_PORT=1"));
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("(detected): cannot be opened: " + tree.device() + ": port missing"), std::string::npos)
      << o.out;
  EXPECT_EQ(o.out.find("busy"), std::string::npos) << o.out;
}

// Output that cannot be written is an error, as for any command-line tool.
TEST(CommandLine, EveryHeadlessModeReportsAFailedWrite) {
  if (!std::filesystem::exists(binary())) GTEST_SKIP() << "the program is not built";
  // Recording appears twice: with rec.vcd standard output carries just the result line, with -
  // there is no such file. The short duration lets the recordings end by themselves.
  for (const char* args : {"--help", "--version", "--ports", "--lpt1=sim-loopback --capture",
                           "--lpt1=sim-loopback --record=rec.vcd --duration=20ms",
                           "--lpt1=sim-loopback --record=- --duration=20ms"})
    for (const char* out : {">/dev/full", ">&-"}) {
      // /dev/full opens normally and fails only when bytes are written, while >&- hands the
      // program a closed descriptor. A failure must be noticed in both cases.
      SCOPED_TRACE(std::string(args) + " " + out);
      const Outcome o = run_velkora(args, "", out);
      // Status 1 sets a failed write apart from the 2 of bad options and start-up errors.
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(o.err.rfind("velkora: cannot write to standard output: ", 0), 0u) << o.err;
      EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    }
}

// A hostile value comes back escaped and cut, never as terminal controls.
TEST(CommandLine, MessagesShowValuesEscapedAndCut) {
  if (!std::filesystem::exists(binary())) GTEST_SKIP() << "the program is not built";
  // The raw string leaves the backslashes for the shell's printf, which turns \033 into the byte
  // 1b and \007 into 07. The delimiter x is needed because the text itself contains a bracket
  // followed by a quote.
  const Outcome o = run_velkora(R"x("$(printf -- '--\033]2;TITLE\007\033[2J')")x");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "velkora: unknown option '--\\x1b]2;TITLE\\x07\\x1b[2J' (see --help)\n");
  // A headless mode's result line too, on standard output.
  const Outcome recorded =
      run_velkora(R"x(--lpt1=sim-loopback --duration=20ms --record="$(printf 'a\033[2Jb.vcd')")x");
  EXPECT_EQ(recorded.status, 0) << recorded.err;
  EXPECT_NE(recorded.out.find(" in a\\x1b[2Jb.vcd\n"), std::string::npos) << recorded.out;
  EXPECT_EQ(recorded.out.find('\x1b'), std::string::npos) << recorded.out;
  // %.0s prints nothing of its argument, so printf writes one x for each number from seq: 100000
  // in all, still below the 131072 bytes Linux normally allows for one argument.
  const Outcome big = run_velkora("--lpt1=$(printf 'x%.0s' $(seq 100000))");
  EXPECT_EQ(big.status, 2);
  EXPECT_LT(big.err.size(), 200u);
  // The cut comes inside the quotes, so the closing quote survives after the ellipsis.
  EXPECT_NE(big.err.find("x…'"), std::string::npos) << big.err;
}

// Direct I/O asks for exactly the three registers at the port's own address.
TEST(CommandLine, DirectIoAsksForTheThreeRegistersOnly) {
  if (!std::filesystem::exists(binary())) GTEST_SKIP() << "the program is not built";
  if (!std::filesystem::exists(VELKORA_PARPORT_FAKE)) GTEST_SKIP() << "the parport stand-in is not built";
  const auto log = std::filesystem::temp_directory_path() /
                   ("velkora-ioperm-" + std::to_string(std::random_device{}()));
  const Outcome o = run_velkora("--lpt3=io:0x3bc /2", with_fake("/dev/parport-none", "FAKE_PARPORT_LOG=" + log.string()));
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("io:0x3bc: direct port I/O refused"), std::string::npos) << o.err;
  const std::string requests = slurp(log);
  // The log lies outside run_velkora's own directory, so it outlives the run and has to be removed
  // here, after it was read.
  std::filesystem::remove(log);
  // The arguments of ioperm are first port, count and on/off: 3BC 3 1 asks for 3BCh, 3BDh and
  // 3BEh. The single newline checked next rules out a second request.
  EXPECT_EQ(requests.rfind("ioperm 3BC 3 1 @", 0), 0u) << requests;
  EXPECT_EQ(std::count(requests.begin(), requests.end(), '\n'), 1) << requests;
}

}  // namespace
