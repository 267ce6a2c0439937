// SPDX-License-Identifier: MIT
// The headless runs on a port they cannot have: a detected device this user
// may not open is refused by --record as by --capture (status 2, one line, no
// file), never recorded as the simulation that stands in for it on the
// screen; and a trigger on a control line of a ppdev port warns at start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "support/unprivileged.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::slurp;
using testing_support::TempDir;

constexpr gid_t LP_GROUP = 7;

// A device tree whose dev/parport0 the user of the run may not open: a plain
// file (never a device node, so no run can reach a port through it) of group
// lp, mode 0660, with the base address beside it. Run by an ordinary user, the
// file is theirs: mode 0 then keeps them out.
struct LockedTree {
  TempDir root{"velkora-locked"};
  std::string device = root / "dev/parport0";
  LockedTree() {
    fs::create_directories(root.path() / "dev");
    fs::create_directories(root.path() / "proc/sys/dev/parport/parport0");
    std::ofstream(root.path() / "proc/sys/dev/parport/parport0/base-addr") << "888\t0\n";
    std::ofstream(device) << "";
    const bool root_user = ::geteuid() == 0;
    if (root_user && ::chown(device.c_str(), 0, LP_GROUP) != 0) ADD_FAILURE() << "cannot give the node to group lp";
    ::chmod(device.c_str(), root_user ? 0660 : 0);
    fs::permissions(root.path(), fs::perms::all, fs::perm_options::add);
  }
};

struct RunResult {
  int status = -1;
  std::string out, err;
  std::vector<std::string> files;  // what the run left in its directory
};

// The program with the arguments in a fresh directory, as an ordinary user
// (nobody, when the tests run as root) without the group lp, with the tree as
// the place devices are looked for.
RunResult run_unprivileged(const std::string& tree, const std::vector<std::string>& args) {
  const TempDir dir("velkora-refused");
  fs::permissions(dir.path(), fs::perms::all, fs::perm_options::add);
  const std::string program = testing_support::built("velkora").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const std::string own = testing_support::become_ordinary_user();
    ::rmdir(own.c_str());
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = ::open(".out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(".err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0) ::_exit(125);
    ::dup2(in, 0), ::dup2(o, 1), ::dup2(e, 2);
    ::setenv("VELKORA_DEVICE_ROOT", tree.c_str(), 1);
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  RunResult r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.out = slurp(dir.path() / ".out");
  r.err = slurp(dir.path() / ".err");
  for (const auto& entry : fs::directory_iterator(dir.path()))
    if (entry.path().filename().string()[0] != '.') r.files.push_back(entry.path().filename().string());
  return r;
}

bool built() { return fs::exists(testing_support::built("velkora")); }

TEST(ReplacedPort, RecordAndCaptureRefuseTheStandIn) {
  if (!built()) GTEST_SKIP() << "the program is not built";
  const LockedTree tree;
  const struct {
    std::vector<std::string> args;
    std::string tail;  // how the one line ends
  } cases[] = {
      {{"--record=night.vcd", "--duration=1s"}, "; nothing was recorded\n"},
      {{"--record", "--duration=1s"}, "; nothing was recorded\n"},
      {{"--capture"}, "; no capture was taken\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const RunResult r = run_unprivileged(tree.root.path().string(), c.args);
    // 3: root could not be given up; 127: an ordinary user may not run the program where it was built.
    if (r.status == 3 || r.status == 127) GTEST_SKIP() << "cannot run the program as an ordinary user here";
    EXPECT_EQ(r.status, 2) << r.err;
    const std::string start = "velkora: LPT1: " + tree.device + ": permission denied";
    EXPECT_EQ(r.err.rfind(start, 0), 0u) << r.err;
    ASSERT_GE(r.err.size(), c.tail.size());
    EXPECT_EQ(r.err.substr(r.err.size() - c.tail.size()), c.tail) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "more than one line: " << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.files, std::vector<std::string>{}) << r.files[0];
  }
}

// Through ppdev the control lines read back what this program wrote; a trigger
// on one is told so at start, once, and one on a status line is not.
TEST(ReplacedPort, ControlLineTriggerOnPpdevWarnsAtStart) {
  if (!built() || !fs::exists(VELKORA_PARPORT_FAKE)) GTEST_SKIP() << "the program or the parport stand-in is not built";
  const char* root = std::getenv("VELKORA_DEVICE_ROOT");
  const std::string device = std::string(root && *root ? root : "") + "/dev/parport0";
  const std::string env = std::string("LD_PRELOAD='") + VELKORA_PARPORT_FAKE + "' FAKE_PARPORT_DEVICE='" + device +
                          "' ASAN_OPTIONS=verify_asan_link_order=0";
  const std::string ports = "--lpt1=ppdev:'" + device + "' --lpt2=sim-loopback --lpt3=absent --lpt4=absent";
  const struct {
    const char* trigger;
    bool warned;
  } cases[] = {{"nSTROBE:fall", true}, {"nselin:any", true}, {"nACK:fall", false}, {"D0:rise", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trigger);
    const TempDir dir("velkora-trigger");
    const auto o = testing_support::run_program(testing_support::built("velkora"),
                                                ports + " --record=t.vcd --duration=1s --trigger=" + c.trigger,
                                                dir.path(), env);
    EXPECT_EQ(o.status, 0) << o.err;
    const bool why_missing = o.out.find(" never came (through ppdev a control line shows only this program's writes)") !=
                             std::string::npos;
    EXPECT_EQ(why_missing, c.warned) << o.out;
    if (!c.warned) {
      EXPECT_EQ(o.err, "");
      continue;
    }
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "not one line: " << o.err;
    for (const char* part : {"velkora: LPT1: --trigger=", "through ppdev the control lines read back what this "
                             "program wrote", "--lpt1=io:0x378", "status line (nACK, BUSY"})
      EXPECT_NE(o.err.find(part), std::string::npos) << part << " in " << o.err;
  }
}

}  // namespace
