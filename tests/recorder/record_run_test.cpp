// SPDX-License-Identifier: MIT
// velkora --record as a process: ended by signals, by a full disk, by a port
// that fails, and refusing targets that are no regular file. The changing
// port is the parport stand-in, whose data lines count in real time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "capture/vcd_reader.hpp"
#include "support/run_program.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::slurp;
using testing_support::TempDir;

// Every entry named: no test looks for the machine's ports.
const std::vector<std::string> SIM = {"--lpt1=sim-printer", "--lpt2=sim-loopback", "--lpt3=absent", "--lpt4=absent"};
// The stand-in's device inside the tree the program looks for devices in
// (CTest gives every test an empty one), so that its base-addr file is found.
std::string fake_device() {
  const char* root = std::getenv("VELKORA_DEVICE_ROOT");
  return std::string(root && *root ? root : "") + "/dev/parport0";
}
const std::vector<std::string> FAKE = {"--lpt1=ppdev:" + fake_device(), "--lpt2=sim-loopback", "--lpt3=absent",
                                       "--lpt4=absent"};

std::vector<std::string> fake_env(const std::string& more = "") {
  std::vector<std::string> env = {std::string("LD_PRELOAD=") + VELKORA_PARPORT_FAKE,
                                  "FAKE_PARPORT_DEVICE=" + fake_device(), "ASAN_OPTIONS=verify_asan_link_order=0"};
  if (!more.empty()) env.push_back(more);
  return env;
}

struct Child {
  pid_t pid = -1;
  fs::path dir;
  std::string out() const { return slurp(dir / ".out"); }
  std::string err() const { return slurp(dir / ".err"); }
};

// Starts the program in dir with the adapters, the arguments and the extra
// environment; file_limit > 0 sets the file size limit (ulimit -f).
Child start(const fs::path& dir, std::vector<std::string> args, const std::vector<std::string>& env,
            rlim_t file_limit = 0) {
  const std::string program = testing_support::built("velkora").string();
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string out = (dir / ".out").string(), err = (dir / ".err").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0), ::dup2(o, 1), ::dup2(e, 2);
    for (const std::string& kv : env) ::putenv(::strdup(kv.c_str()));
    if (file_limit > 0) {
      const struct rlimit limit {file_limit, file_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return {pid, dir};
}

// Waits (at most a minute) for cond, checking every 10 ms.
bool wait_for(const std::function<bool()>& cond) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The exit status, or 128 + the signal; -1 if it did not end within a minute (then killed).
int wait_exit(const Child& c) {
  int st = 0;
  if (!wait_for([&] { return ::waitpid(c.pid, &st, WNOHANG) == c.pid; })) {
    ::kill(c.pid, SIGKILL);
    ::waitpid(c.pid, &st, 0);
    return -1;
  }
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

std::uintmax_t size_of(const fs::path& p) {
  std::error_code ec;
  const auto n = fs::file_size(p, ec);
  return ec ? 0 : n;
}

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& more) {
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

bool ready() {
  return fs::exists(testing_support::built("velkora")) && fs::exists(VELKORA_PARPORT_FAKE);
}

TEST(RecordRun, SignalsMidRunLeaveAFileThatReadsToItsLastTimeStamp) {
  if (!ready()) GTEST_SKIP() << "the program or the parport stand-in is not built";
  for (const int sig : {SIGTERM, SIGINT, SIGKILL}) {
    SCOPED_TRACE(strsignal(sig));
    const TempDir dir("velkora-record");
    const Child c = start(dir.path(), with(FAKE, {"--record=run.vcd", "--rate=2000"}),
                          fake_env("FAKE_PARPORT_DATA_TICK_US=1000"));
    // Several seconds' flushes: changes every millisecond (the stand-in's status
    // follows its counting data lines), written at least once a second.
    ASSERT_TRUE(wait_for([&] { return size_of(dir.path() / "run.vcd") > 40'000; }));
    ::kill(c.pid, sig);
    const int status = wait_exit(c);
    const std::string text = slurp(dir.path() / "run.vcd");
    vcd_test::Dump d;
    ASSERT_NO_THROW(d = vcd_test::read(text)) << text.substr(text.size() - 300);
    EXPECT_GT(d.changes.at(d.var("nERROR").code).size(), 20u);
    EXPECT_EQ(text.back(), '\n');
    if (sig == SIGKILL) {
      EXPECT_EQ(status, 128 + SIGKILL);
      EXPECT_NE(text.find("ended:            (not filled in"), std::string::npos);
      continue;
    }
    EXPECT_EQ(status, 128 + sig) << c.err();  // ended by the signal, after the summary
    ASSERT_EQ(d.notes.size(), 1u);
    EXPECT_NE(d.notes[0].second.find("stopped by a signal"), std::string::npos) << d.notes[0].second;
    EXPECT_EQ(d.notes[0].first, d.times.back());
    EXPECT_EQ(text.find("(not filled in"), std::string::npos);
    EXPECT_NE(c.out().find("recorded"), std::string::npos) << c.out();
    EXPECT_NE(c.out().find("in run.vcd"), std::string::npos) << c.out();
    EXPECT_EQ(c.err(), "");  // no progress line without a terminal
  }
}

// Every ending signal ends the run as SIGTERM does: the file completed, the
// summary written, and the process ended by that signal.
TEST(RecordRun, EachEndingSignalCompletesTheFileAndEndsByItself) {
  if (!fs::exists(testing_support::built("velkora"))) GTEST_SKIP() << "the program is not built";
  for (const int sig : {SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR, SIGXCPU,
                        SIGRTMIN, SIGRTMIN + 5, SIGRTMAX}) {
    SCOPED_TRACE(sig);
    const TempDir dir("velkora-record");
    const Child c = start(dir.path(), with(SIM, {"--record=sig.vcd", "--duration=30s"}), {});
    // Running: its first flush, with the first sample, is in the file.
    ASSERT_TRUE(wait_for([&] { return slurp(dir.path() / "sig.vcd").find("$dumpvars") != std::string::npos; }));
    ::kill(c.pid, sig);
    const int status = wait_exit(c);
    EXPECT_EQ(status, 128 + sig) << c.err();
    const std::string text = slurp(dir.path() / "sig.vcd");
    EXPECT_EQ(text.find("(not filled in"), std::string::npos) << text.substr(0, 1200);
    EXPECT_NE(text.find("stopped by a signal"), std::string::npos);
    EXPECT_NE(c.out().find("recorded"), std::string::npos) << c.out() << c.err();
  }
}

// A signal ignored at start stays ignored: the run goes on to its end.
TEST(RecordRun, AnIgnoredEndingSignalStaysIgnored) {
  if (!fs::exists(testing_support::built("velkora"))) GTEST_SKIP() << "the program is not built";
  const TempDir dir("velkora-record");
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGUSR1, &ignore, &old);  // inherited by the child across exec
  const Child c = start(dir.path(), with(SIM, {"--record=ign.vcd", "--duration=1s"}), {});
  ::sigaction(SIGUSR1, &old, nullptr);
  ASSERT_TRUE(wait_for([&] { return slurp(dir.path() / "ign.vcd").find("$dumpvars") != std::string::npos; }));
  ::kill(c.pid, SIGUSR1);
  EXPECT_EQ(wait_exit(c), 0) << c.err();
  EXPECT_NE(slurp(dir.path() / "ign.vcd").find("after the duration"), std::string::npos);
}

// A reader that goes away early (| head -c 100) fails the run at the next
// write, which comes within a second even on a port that does not change.
TEST(RecordRun, AReaderThatGoesAwayFailsTheRun) {
  if (!fs::exists(testing_support::built("velkora"))) GTEST_SKIP() << "the program is not built";
  std::string command = "'" + testing_support::built("velkora").string() + "'";
  for (const std::string& a : SIM) command += " " + a;
  command += " --record=- --duration=20s 2>/dev/null | head -c 100 >/dev/null; exit \\${PIPESTATUS[0]}";
  const int st = std::system(("bash -c \"" + command + "\"").c_str());
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 1);
}

// Killed after 3 s on a port where nothing changes: the file still shows the
// run up to its last flush, to the dump reader and to sigrok.
TEST(RecordRun, AKilledRunOnAnIdlePortKeepsItsLength) {
  if (!fs::exists(testing_support::built("velkora"))) GTEST_SKIP() << "the program is not built";
  const TempDir dir("velkora-record");
  const Child c = start(dir.path(), with(SIM, {"--record=idle.vcd"}), {});
  ASSERT_TRUE(wait_for([&] { return slurp(dir.path() / "idle.vcd").find("$dumpvars") != std::string::npos; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(3300));
  ::kill(c.pid, SIGKILL);
  EXPECT_EQ(wait_exit(c), 128 + SIGKILL);
  const std::string text = slurp(dir.path() / "idle.vcd");
  const vcd_test::Dump d = vcd_test::read(text);
  ASSERT_FALSE(d.times.empty());
  EXPECT_GE(d.times.back(), 2000u);  // ms: the flushes of the second and third second
  if (std::system("command -v sigrok-cli >/dev/null 2>&1") != 0) GTEST_SKIP() << "sigrok-cli is not installed";
  const std::string csv = (dir.path() / "idle.csv").string();
  ASSERT_EQ(std::system(("sigrok-cli -I vcd -i '" + (dir.path() / "idle.vcd").string() +
                         "' -O csv:header=false -C D0 -o '" + csv + "'")
                            .c_str()),
            0);
  const std::string rows = slurp(csv);
  EXPECT_GE(static_cast<std::size_t>(std::count(rows.begin(), rows.end(), '\n')), 2000u);
}

// Standard error on a pseudo-terminal whose output is stopped (as by Ctrl+S):
// the progress line is dropped, and the sampling goes on as without it.
TEST(RecordRun, AStoppedTerminalCostsNoSample) {
  if (!fs::exists(testing_support::built("velkora"))) GTEST_SKIP() << "the program is not built";
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminal here";
  const std::string slave_name = ::ptsname(master);
  const int slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  ASSERT_EQ(::tcflow(slave, TCOOFF), 0);
  const TempDir dir("velkora-record");
  const std::string program = testing_support::built("velkora").string();
  std::vector<std::string> args = with(SIM, {"--record=tty.vcd", "--duration=2s"});
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string out = (dir.path() / ".out").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(o, 1), ::dup2(slave, 2);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  const int status = wait_exit({pid, dir.path()});
  ::tcflow(slave, TCOON);
  ::close(slave);
  ::close(master);
  ASSERT_EQ(status, 0);
  const std::string text = slurp(dir.path() / "tty.vcd");
  const std::string label = "\n   samples:";
  const std::size_t at = text.find(label);
  ASSERT_NE(at, std::string::npos);
  const unsigned long samples = std::stoul(text.substr(at + label.size()));
  // 2 s at 1 kHz; a progress line that waited for the terminal would have held the first one.
  EXPECT_GT(samples, 1900u) << text.substr(0, 1500);
}

// The disk full (a small tmpfs where it can be mounted) and the file size limit.
TEST(RecordRun, AFullDiskEndsWithAMessageAndKeepsWhatWasWritten) {
  if (!ready()) GTEST_SKIP() << "the program or the parport stand-in is not built";
  const TempDir dir("velkora-record");
  const fs::path small = dir.path() / "small";
  fs::create_directories(small);
  const bool mounted = ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") == 0;
  struct Case {
    const char* what;
    fs::path where;
    rlim_t limit;
    const char* says;
  };
  std::vector<Case> cases = {{"file size limit", dir.path(), 65536, "File too large"}};
  if (mounted) cases.push_back({"tmpfs of 64 KiB", small, 0, "No space left on device"});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The program's own output goes beside the small disk, not onto it.
    const std::string file = (k.where / "full.vcd").string();
    const Child c = start(dir.path(), with(FAKE, {"--record=" + file, "--rate=10000"}),
                          fake_env("FAKE_PARPORT_DATA_TICK_US=50"), k.limit);
    EXPECT_EQ(wait_exit(c), 1);
    const std::string err = c.err();
    EXPECT_NE(err.find("cannot write " + file + ": " + k.says), std::string::npos) << err;
    EXPECT_NE(err.find("what was written before is kept"), std::string::npos) << err;
    const std::string text = slurp(k.where / "full.vcd");
    EXPECT_GT(text.size(), 4096u);
    vcd_test::Dump d;
    ASSERT_NO_THROW(d = vcd_test::read(text)) << text.substr(text.size() > 300 ? text.size() - 300 : 0);
    EXPECT_GT(d.times.size(), 10u);
    // The message says how much of the run the file holds (units of 100 us),
    // not the samples buffered after the last good write.
    const std::uint64_t held_ms = d.times.back() / 10;
    char held[32];
    std::snprintf(held, sizeof held, "(the first 0:00:%02u.%03u)", static_cast<unsigned>(held_ms / 1000),
                  static_cast<unsigned>(held_ms % 1000));
    EXPECT_NE(err.find(held), std::string::npos) << err;
    // The header's field holds the whole reason.
    EXPECT_NE(text.find(std::string("ended:            the file could not be written at ")), std::string::npos);
    const std::size_t ended = text.find("ended:            ");
    EXPECT_NE(text.substr(ended, text.find('\n', ended) - ended).find(k.says), std::string::npos);
  }
  if (mounted) {
    ::umount(small.c_str());
  } else {
    std::printf("no tmpfs could be mounted here (not root?): only the file size limit was tried\n");
  }
}

TEST(RecordRun, APortThatFailsMidRunIsMarkedInTheFileAndEndsWithStatus1) {
  if (!ready()) GTEST_SKIP() << "the program or the parport stand-in is not built";
  const TempDir dir("velkora-record");
  // Three register requests a sample: the device stops answering after about half a second.
  const Child c = start(dir.path(), with(FAKE, {"--record=fail.vcd", "--rate=1000"}),
                        with(fake_env("FAKE_PARPORT_DATA_TICK_US=5000"), {"FAKE_PARPORT_FAIL_AFTER=1500"}));
  EXPECT_EQ(wait_exit(c), 1);
  const std::string err = c.err();
  EXPECT_NE(err.find("LPT1 failed at"), std::string::npos) << err;
  const std::string text = slurp(dir.path() / "fail.vcd");
  vcd_test::Dump d;
  ASSERT_NO_THROW(d = vcd_test::read(text));
  ASSERT_EQ(d.notes.size(), 1u);
  EXPECT_NE(d.notes[0].second.find("LPT1 failed at"), std::string::npos) << d.notes[0].second;
  EXPECT_EQ(d.notes[0].first, d.times.back());  // the marker has its time stamp
  // What the failed device read (FFh) never reached the file as a change.
  // (Through ppdev the status is read at every sample; the stand-in's status
  // follows its counting data lines, nERROR its D0.)
  std::uint64_t data = 0;
  for (int b = 0; b < 8; ++b) data |= d.value_at("S" + std::to_string(b), d.times.back()) << b;
  EXPECT_NE(data, 0xFFu);
  EXPECT_GT(d.changes.at(d.var("nERROR").code).size(), 10u);
}

// Through ppdev at the maximum rate, a sample is one status request: the
// data (output direction) and control are the program's own, read at the start.
TEST(RecordRun, ThroughPpdevTheMaximumRateReadsTheStatusAlone) {
  if (!ready()) GTEST_SKIP() << "the program or the parport stand-in is not built";
  const TempDir dir("velkora-record");
  const std::string log = (dir.path() / "requests.log").string();
  const Child c = start(dir.path(), with(FAKE, {"--record=max.vcd", "--rate=max", "--duration=300ms"}),
                        fake_env("FAKE_PARPORT_LOG=" + log));
  ASSERT_EQ(wait_exit(c), 0) << c.err();
  std::istringstream requests(slurp(log));
  std::string line;
  std::size_t status = 0, others = 0;
  while (std::getline(requests, line)) {
    if (line.find("PPRSTATUS") != std::string::npos) ++status;
    else if (line.find("PPRDATA") != std::string::npos || line.find("PPRCONTROL") != std::string::npos) ++others;
  }
  EXPECT_GT(status, 1000u);
  EXPECT_LT(others, 10u);
  EXPECT_NE(slurp(dir.path() / "max.vcd").find("registers:        status read at every sample"), std::string::npos);
}

TEST(RecordRun, TargetsThatAreNoRegularFileAreRefusedAndLeftAlone) {
  if (!fs::exists(testing_support::built("velkora"))) GTEST_SKIP() << "the program is not built";
  const TempDir dir("velkora-record");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  fs::create_directories(dir.path() / "sub");
  for (const std::string target : {"fifo", "sub", "/dev/null"}) {
    SCOPED_TRACE(target);
    const Child c = start(dir.path(), with(SIM, {"--record=" + target, "--duration=100ms"}), {});
    EXPECT_EQ(wait_exit(c), 2);
    EXPECT_NE(c.err().find("cannot record into " + target + ": it is a"), std::string::npos) << c.err();
    EXPECT_NE(c.err().find("not a regular file"), std::string::npos) << c.err();
  }
  EXPECT_TRUE(fs::is_fifo(dir.path() / "fifo"));
  EXPECT_TRUE(fs::is_empty(dir.path() / "sub"));

  // A symlink's target is written and the link stays; an old file's mode stays.
  {
    std::FILE* f = std::fopen((dir / "old.vcd").c_str(), "w");
    std::fputs("old", f);
    std::fclose(f);
  }
  ::chmod((dir / "old.vcd").c_str(), 0600);
  fs::create_symlink("old.vcd", dir.path() / "link.vcd");
  const Child c = start(dir.path(), with(SIM, {"--record=link.vcd", "--duration=100ms"}), {});
  EXPECT_EQ(wait_exit(c), 0) << c.err();
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.vcd"));
  EXPECT_EQ(fs::status(dir.path() / "old.vcd").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_NO_THROW(vcd_test::read(slurp(dir.path() / "old.vcd")));
  EXPECT_NE(c.out().find("in link.vcd (an existing file, replaced)"), std::string::npos) << c.out();
}

// In a shared sticky directory (as /tmp), a symlink that another user planted
// is not followed: the run is refused and the link's target left alone.
TEST(RecordRun, APlantedSymlinkInAStickyDirectoryIsRefused) {
  if (!fs::exists(testing_support::built("velkora"))) GTEST_SKIP() << "the program is not built";
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user can only be made as root";
  const TempDir dir("velkora-record");
  const fs::path shared = dir.path() / "shared";
  fs::create_directories(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  std::ofstream(dir / "precious") << "keep me";
  fs::create_symlink(dir / "precious", shared / "rec.vcd");
  ASSERT_EQ(::lchown((shared / "rec.vcd").c_str(), 65534, 65534), 0);
  const Child c = start(dir.path(), with(SIM, {"--record=" + (shared / "rec.vcd").string(), "--duration=100ms"}), {});
  EXPECT_EQ(wait_exit(c), 2);
  EXPECT_NE(c.err().find("a symlink in a shared sticky directory that belongs to another user"), std::string::npos)
      << c.err();
  EXPECT_EQ(slurp(dir / "precious"), "keep me");
}

TEST(RecordRun, StandardOutputAndTheMaximumRate) {
  if (!fs::exists(testing_support::built("velkora"))) GTEST_SKIP() << "the program is not built";
  const TempDir dir("velkora-record");
  Child c = start(dir.path(), with(SIM, {"--record=-", "--duration=200ms"}), {});
  EXPECT_EQ(wait_exit(c), 0) << c.err();
  vcd_test::Dump d;
  ASSERT_NO_THROW(d = vcd_test::read(c.out()));
  EXPECT_EQ(d.sections.at("timescale"), "1 ms");  // the period of the default 1 kHz
  EXPECT_NE(c.err().find("in standard output"), std::string::npos) << c.err();
  // A stream's header cannot be written over at the end: it says where the
  // figures are instead of calling the run ended hard.
  EXPECT_EQ(c.out().find("ended hard"), std::string::npos);
  EXPECT_NE(d.sections.at("comment").find("(see the closing comment: the output is a stream)"), std::string::npos);

  c = start(dir.path(), with(SIM, {"--record", "--rate=max", "--duration=300ms"}), {});
  EXPECT_EQ(wait_exit(c), 0) << c.err();
  std::string name;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().extension() == ".vcd") name = e.path().filename().string();
  ASSERT_EQ(name.size(), std::string("velkora-YYYYMMDD-HHMMSS.vcd").size()) << name;
  ASSERT_NO_THROW(d = vcd_test::read(slurp(dir.path() / name)));
  // The unit is in step with the rate reached: about a sample's time at most
  // (it is measured before the run, which may then go a little faster), and
  // not a hundred times below it.
  const std::string& unit = d.sections.at("timescale");
  const std::size_t space = unit.find(' ');
  ASSERT_NE(space, std::string::npos) << unit;
  const std::string suffix = unit.substr(space + 1);
  const double unit_s = std::stod(unit.substr(0, space)) * (suffix == "ns" ? 1e-9 : suffix == "us" ? 1e-6 : 1e-3);
  const std::string& comment = d.sections.at("comment");
  const std::size_t at = comment.find("rate reached:");
  ASSERT_NE(at, std::string::npos);
  std::istringstream reached(comment.substr(at + 13));
  double rate = 0;
  std::string scale;
  reached >> rate >> scale;
  rate *= scale == "MHz" ? 1e6 : scale == "kHz" ? 1e3 : 1;
  ASSERT_GT(rate, 0) << comment;
  EXPECT_LE(unit_s * rate, 2.0) << unit << " at " << rate << " Hz";
  EXPECT_GT(unit_s * rate * 100, 1.0) << unit << " at " << rate << " Hz";
  EXPECT_NE(comment.find("rate asked: max"), std::string::npos);
  EXPECT_NE(c.out().find("Hz)"), std::string::npos) << c.out();  // the rate reached
}

// The simulated print job recorded at the default rate: each byte is on the
// data lines at nSTROBE's rising edge, in the dump and for sigrok's parallel
// decoder clocked on nSTROBE.
TEST(RecordRun, TheSimulatedPrintJobIsDecodedFromItsRecording) {
  if (!fs::exists(testing_support::built("velkora"))) GTEST_SKIP() << "the program is not built";
  const TempDir dir("velkora-record");
  const std::string job = "Hello, port!\r\n";
  std::ofstream(dir / "job.txt") << job;
  const Child c = start(dir.path(),
                        {"--lpt1=sim-printjob:" + (dir / "job.txt"), "--lpt2=absent", "--lpt3=absent", "--lpt4=absent",
                         "--record=job.vcd", "--duration=1500ms", "--trigger=nSTROBE:fall", "--pre=10"},
                        {});
  ASSERT_EQ(wait_exit(c), 0) << c.err();
  const std::string text = slurp(dir.path() / "job.vcd");
  const vcd_test::Dump d = vcd_test::read(text);
  // A gap in the schedule (a loaded machine) may swallow a whole strobe; the
  // file must then say so. So every byte follows the one before it in the
  // looped job, unless the gap wire rose between their two strobes.
  std::vector<std::uint64_t> gap_starts;
  if (const auto g = d.changes.find(d.var("gap").code); g != d.changes.end())
    for (const vcd_test::Change& e : g->second)
      if (e.value == 1) gap_starts.push_back(e.time);
  const auto gap_between = [&](std::uint64_t from, std::uint64_t to) {
    return std::any_of(gap_starts.begin(), gap_starts.end(), [&](std::uint64_t t) { return t >= from && t <= to; });
  };
  std::string got;
  std::size_t at = 0, unmarked = 0;  // the job's next byte; bytes lost with no gap marked
  std::uint64_t last_strobe = d.times.front();
  for (const vcd_test::Change& e : d.changes.at(d.var("nSTROBE").code)) {
    if (e.value != 1 || e.time == d.times.front()) continue;
    unsigned byte = 0;
    for (int b = 0; b < 8; ++b) byte |= static_cast<unsigned>(d.value_at("D" + std::to_string(b), e.time)) << b;
    const char c = static_cast<char>(byte);
    if (!got.empty() && c != job[at % job.size()]) {
      if (!gap_between(last_strobe, e.time)) ++unmarked;
      std::size_t skip = 0;
      while (skip < job.size() && job[(at + skip) % job.size()] != c) ++skip;
      ASSERT_LT(skip, job.size()) << "a byte that is not in the job: " << byte;
      at += skip;
    } else if (got.empty()) {
      ASSERT_EQ(c, job[0]) << "the job starts from its first byte";
    }
    got += c;
    ++at;
    last_strobe = e.time;
  }
  // 1.5 s at 20 ms a byte: about 75 bytes, the job looped from its start.
  ASSERT_GE(got.size(), 50u) << got;
  EXPECT_EQ(unmarked, 0u) << "bytes lost where the file shows no gap: " << got;

  if (std::system("command -v sigrok-cli >/dev/null 2>&1") != 0) GTEST_SKIP() << "sigrok-cli is not installed";
  std::string channels;
  for (int b = 0; b < 8; ++b) channels += ":d" + std::to_string(b) + "=D" + std::to_string(b);
  const std::string out = (dir.path() / "decoded.txt").string(), err = (dir.path() / "decoder.err").string();
  const int decoder = std::system(("sigrok-cli -I vcd -i '" + (dir.path() / "job.vcd").string() +
                                   "' -P parallel:clk=nSTROBE" + channels + " -A parallel=items > '" + out +
                                   "' 2> '" + err + "'")
                                      .c_str());
  // sigrok-cli 0.7 aborts in the Python runtime's finalization on some
  // systems, after it has written every annotation: only that is forgiven.
  if (decoder != 0) {
    ASSERT_NE(slurp(err).find("Python runtime state: finalizing"), std::string::npos) << slurp(err);
  }
  std::istringstream rows(slurp(out));
  std::string row, decoded;
  while (std::getline(rows, row)) {
    const std::size_t colon = row.rfind(' ');
    if (colon != std::string::npos) decoded += static_cast<char>(std::stoul(row.substr(colon + 1), nullptr, 16));
  }
  EXPECT_GE(decoded.size(), got.size() - 1);
  EXPECT_NE(got.find(decoded.substr(0, decoded.size() > 20 ? 20 : decoded.size())), std::string::npos)
      << decoded;
  if (got.find("Hello, port!") != std::string::npos) {
    EXPECT_NE(decoded.find("Hello, port!"), std::string::npos) << decoded;
  }
}

// GTKWave's vcd2fst takes every kind of recording: a period that is a unit, one
// that is not, the maximum rate, a trigger with samples from before it.
TEST(RecordRun, Vcd2fstAcceptsEveryKindOfRecording) {
  if (!fs::exists(testing_support::built("velkora"))) GTEST_SKIP() << "the program is not built";
  if (std::system("command -v vcd2fst >/dev/null 2>&1") != 0) GTEST_SKIP() << "vcd2fst (gtkwave) is not installed";
  const TempDir dir("velkora-record");
  const std::vector<std::string> JOB = {"--lpt1=sim-printjob", "--lpt2=absent", "--lpt3=absent", "--lpt4=absent"};
  const std::vector<std::vector<std::string>> runs = {
      {"--rate=1000"}, {"--rate=3000"}, {"--rate=max"}, {"--trigger=nSTROBE:fall", "--pre=20"}};
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(runs[i].front());
    const std::string name = "kind" + std::to_string(i);
    const Child c = start(dir.path(), with(with(JOB, runs[i]), {"--record=" + name + ".vcd", "--duration=300ms"}), {});
    ASSERT_EQ(wait_exit(c), 0) << c.err();
    const std::string command = "cd '" + dir.path().string() + "' && vcd2fst " + name + ".vcd " + name +
                                ".fst > " + name + ".log 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << slurp(dir.path() / (name + ".log"));
    EXPECT_GT(size_of(dir.path() / (name + ".fst")), 0u);
  }
}

// sigrok-cli (a viewer's importer) reads a recording: the data lines count as made.
TEST(RecordRun, SigrokReadsTheRecording) {
  if (!ready()) GTEST_SKIP() << "the program or the parport stand-in is not built";
  if (std::system("command -v sigrok-cli >/dev/null 2>&1") != 0) GTEST_SKIP() << "sigrok-cli is not installed";
  const TempDir dir("velkora-record");
  Child c = start(dir.path(), with(FAKE, {"--record=s.vcd", "--rate=1000", "--duration=1s"}),
                  fake_env("FAKE_PARPORT_DATA_TICK_US=10000"));
  ASSERT_EQ(wait_exit(c), 0) << c.err();
  const std::string text = slurp(dir.path() / "s.vcd");
  if (text.find("$var wire 8 ") != std::string::npos)
    GTEST_SKIP() << "the dump's registers are 8-bit vectors, which sigrok-cli's import does not take";
  const std::string csv = (dir.path() / "s.csv").string();
  // One row a millisecond with the importer's default options: the dump's unit is the period.
  ASSERT_EQ(std::system(("sigrok-cli -I vcd -i '" + (dir.path() / "s.vcd").string() +
                         "' -O csv:header=false -C nERROR -o '" + csv + "'")
                            .c_str()),
            0);
  const std::string rows = slurp(csv);
  // D0 toggles every 10 ms: about 100 edges in the second, as the file has them.
  std::size_t lines = 0, edges = 0;
  char last = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] != '\n' || i == 0) continue;
    ++lines;
    if (last != 0 && rows[i - 1] != last) ++edges;
    last = rows[i - 1];
  }
  const vcd_test::Dump d = vcd_test::read(text);
  EXPECT_GT(lines, 950u);
  EXPECT_NEAR(static_cast<double>(edges), static_cast<double>(d.changes.at(d.var("nERROR").code).size() - 1), 2.0);
}

}  // namespace
