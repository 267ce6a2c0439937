// SPDX-License-Identifier: MIT
// The capture files on a bad day: a read-only directory, a read-only disk, a
// full disk, and SIGTERM while they are being written. Each fault is made for
// real in a child process (another user, a mount namespace with a small
// tmpfs), so the test runs as root too; the old files must stay as they were,
// and a killed write leaves each file old or new, never a mix.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_dump.hpp"
#include "monitor/oscilloscope.hpp"
#include "common/cp866.hpp"
#include "common/files.hpp"
#include "support/run_program.hpp"
#include "support/session.hpp"

namespace {

using capture::Capture;
using testing_support::Outcome;

constexpr const char* DIR = "cap";
constexpr int SKIPPED = 77;  // the child could not make the fault here

Capture pattern(std::uint8_t salt) {
  Capture c;
  for (std::size_t i = 0; i < capture::OSC_SAMPLES; ++i) {
    c.S[i] = static_cast<std::uint8_t>(i * 5 + salt);
    c.U[i] = static_cast<std::uint8_t>(i * 11 + salt + 3);
  }
  c.address = 0x378;
  c.duration_ns = 1400000;
  return c;
}

std::optional<std::vector<std::uint8_t>> file(const char* name) {
  return platform::read_file(std::string(DIR) + "/" + name, 100000);
}

std::vector<std::uint8_t> bytes_of(const std::array<std::uint8_t, capture::OSC_SAMPLES>& a) {
  return {a.begin(), a.end()};
}

// Names in the directory other than the three capture files (temporary files left behind).
std::vector<std::string> strays() {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(DIR)) {
    const std::string name = e.path().filename().string();
    if (name != capture::OSC_FILE_U && name != capture::OSC_FILE_S &&
        name != capture::OSC_FILE_INFO && name != "filler")
      out.push_back(name);
  }
  return out;
}

// Runs fn in a child process; its text (empty: passed) comes back through a pipe.
// Returns the child's exit status, and the text in what.
int in_child(const std::function<std::string()>& fn, std::string& what) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const std::string text = fn();
    if (!text.empty() && ::write(fds[1], text.data(), text.size()) < 0) ::_exit(2);
    ::_exit(text.empty() ? 0 : text.rfind("skip:", 0) == 0 ? SKIPPED : 1);
  }
  ::close(fds[1]);
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
    what.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A mount namespace of the child's own, with a tmpfs of `kib` KiB on DIR.
std::string own_tmpfs(int kib) {
  if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
    return "skip: no mount namespace (" + std::string(std::strerror(errno)) + ")";
  ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
  const std::string options = "size=" + std::to_string(kib) + "k";
  if (::mount("tmpfs", DIR, "tmpfs", 0, options.c_str()) != 0)
    return "skip: cannot mount a tmpfs (" + std::string(std::strerror(errno)) + ")";
  return {};
}

// The fault the child makes after the old capture is written.
struct Fault {
  const char* what;
  std::function<std::string()> before;  // before the old files: set up the place
  std::function<std::string()> make;    // then: make the directory unwritable
  int code;                             // the error every file then fails with
  const char* reason;                   // its text in the error box
};

TEST(CaptureFaults, UnwritableDirectoryOrFullDiskKeepsTheOldFiles) {
  const std::vector<Fault> faults = {
      {"read-only directory", [] { return std::string(); },
       [] {
         // Root writes anywhere: the write is made as another user.
         if (::geteuid() == 0) {
           if (::chmod(".", 0755) != 0 || ::chown(DIR, 65534, 65534) != 0 || ::setgid(65534) != 0 ||
               ::setuid(65534) != 0)
             return "skip: cannot become another user (" + std::string(std::strerror(errno)) + ")";
         }
         return ::chmod(DIR, 0555) == 0 ? std::string()
                                        : "chmod: " + std::string(std::strerror(errno));
       },
       EACCES, "доступ запрещен"},
      {"read-only disk", [] { return own_tmpfs(256); },
       [] {
         return ::mount(nullptr, DIR, nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0
                    ? std::string()
                    : "skip: cannot remount read-only (" + std::string(std::strerror(errno)) + ")";
       },
       EROFS, "диск только для чтения"},
      {"full disk", [] { return own_tmpfs(64); },
       [] {
         // Everything left goes to a filler file.
         const int fd = ::open((std::string(DIR) + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
         const std::vector<char> block(4096, 'x');
         while (::write(fd, block.data(), block.size()) > 0) {
         }
         const int error = errno;
         ::close(fd);
         return error == ENOSPC ? std::string()
                                : "filler stopped with " + std::string(std::strerror(error));
       },
       ENOSPC, "нет места на диске"},
  };
  std::string skipped;
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    testing_support::Session s;
    std::filesystem::create_directory(DIR);
    std::string what;
    const int status = in_child(
        [&]() -> std::string {
          if (std::string e = f.before(); !e.empty()) return e;
          const Capture old = pattern(1);
          if (!monitor::write_osc_files(DIR, old).empty()) return "the old capture was not written";
          const auto old_info = file(capture::OSC_FILE_INFO);
          if (std::string e = f.make(); !e.empty()) return e;

          const auto failed = monitor::write_osc_files(DIR, pattern(2));
          std::string out;
          if (failed.size() != 3) out += "failed files: " + std::to_string(failed.size()) + "; ";
          for (const auto& e : failed) {
            if (e.error.code != f.code)
              out += e.path + " failed with " + std::to_string(e.error.code) + "; ";
            if (cp866::to_utf8(e.error.reason) != f.reason)
              out += e.path + " reason " + cp866::to_utf8(e.error.reason) + "; ";
          }
          if (file(capture::OSC_FILE_U) != bytes_of(old.U)) out += "demo-u.osc changed; ";
          if (file(capture::OSC_FILE_S) != bytes_of(old.S)) out += "demo-s.osc changed; ";
          if (file(capture::OSC_FILE_INFO) != old_info) out += "demo.osc.txt changed; ";
          for (const std::string& name : strays()) out += "left behind: " + name + "; ";
          return out;
        },
        what);
    if (status == SKIPPED) {
      skipped += std::string(f.what) + ": " + what + "; ";
      continue;
    }
    EXPECT_EQ(status, 0) << what;
  }
  if (!skipped.empty()) GTEST_SKIP() << "not made on this machine: " << skipped;
}

// A child writes the capture files again and again, two captures in turn, and
// is killed by SIGTERM at a random moment; each file is then wholly the one
// capture or the other. The temporary file of a write that was cut off may stay
// beside them, never under a capture file's name.
TEST(CaptureFaults, SigtermWhileWritingLeavesEachFileOldOrNew) {
  testing_support::Session s;
  std::filesystem::create_directory(DIR);
  const Capture a = pattern(1), b = pattern(2);
  ASSERT_TRUE(monitor::write_osc_files(DIR, a).empty());
  std::mt19937 rng(14);
  int cut_off = 0;  // kills that landed while a temporary file was open
  for (int round = 0; round < 30; ++round) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::signal(SIGTERM, SIG_DFL);
      for (unsigned k = 0;; ++k) (void)monitor::write_osc_files(DIR, (k & 1) ? a : b);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200 + rng() % 3000));
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);

    SCOPED_TRACE(round);
    const auto u = file(capture::OSC_FILE_U), st = file(capture::OSC_FILE_S);
    EXPECT_TRUE(u == bytes_of(a.U) || u == bytes_of(b.U));
    EXPECT_TRUE(st == bytes_of(a.S) || st == bytes_of(b.S));
    const auto info = file(capture::OSC_FILE_INFO);
    ASSERT_TRUE(info);
    EXPECT_TRUE(
        capture::parse_capture_info({reinterpret_cast<const char*>(info->data()), info->size()}))
        << "demo.osc.txt is not a whole period file";
    const std::vector<std::string> left = strays();
    cut_off += !left.empty();
    for (const std::string& name : left) std::filesystem::remove(std::string(DIR) + "/" + name);
  }
  RecordProperty("killed_inside_a_write", cut_off);
}

// The set's promise under SIGKILL between its renames. The files take their
// names in the order demo-u.osc, demo-s.osc, demo.osc.txt, so what a kill can
// leave is: the old set, the new demo-u.osc beside the old others, or both new
// raw files beside the old period file. The period file is never newer than a
// raw file, so a mixed set always has a period file whose capture_id is not
// the files', and osc2vcd refuses it. Each capture here is numbered in its
// first two bytes, so which capture each file holds can be told.
TEST(CaptureFaults, SigkillBetweenTheRenamesLeavesAWholeSetOrOneThatOsc2vcdRefuses) {
  const auto osc2vcd = testing_support::built("osc2vcd");
  if (!std::filesystem::exists(osc2vcd)) GTEST_SKIP() << "osc2vcd is not built";
  testing_support::Session s;
  std::filesystem::create_directory(DIR);
  const auto numbered = [](unsigned k) {
    Capture c = pattern(static_cast<std::uint8_t>(k));
    c.U[0] = c.S[0] = static_cast<std::uint8_t>(k);
    c.U[1] = c.S[1] = static_cast<std::uint8_t>(k >> 8);
    return c;
  };
  const auto number_of = [](const std::vector<std::uint8_t>& bytes) { return bytes[0] | bytes[1] << 8; };
  std::mt19937 rng(29);
  int mixed = 0;
  unsigned first = 0;
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(monitor::write_osc_files(DIR, numbered(first)).empty());
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
      for (unsigned k = first + 1;; ++k) (void)monitor::write_osc_files(DIR, numbered(k & 0xFFFF));
    std::this_thread::sleep_for(std::chrono::microseconds(100 + rng() % 2000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    const auto u = file(capture::OSC_FILE_U), st = file(capture::OSC_FILE_S), text = file(capture::OSC_FILE_INFO);
    ASSERT_TRUE(u && st && text);
    ASSERT_EQ(u->size(), capture::OSC_SAMPLES);
    ASSERT_EQ(st->size(), capture::OSC_SAMPLES);
    const auto info = capture::parse_capture_info({reinterpret_cast<const char*>(text->data()), text->size()});
    ASSERT_TRUE(info) << "demo.osc.txt is not a whole period file";
    const unsigned nu = number_of(*u), ns = number_of(*st);
    // The capture the period file belongs to: the raw files' or the one before.
    const bool info_of_s = info->info.id == capture::capture_id(numbered(ns));
    const bool info_before = info->info.id == capture::capture_id(numbered((ns - 1) & 0xFFFF));
    EXPECT_TRUE(nu == ns || nu == ((ns + 1) & 0xFFFF)) << "demo-u.osc " << nu << ", demo-s.osc " << ns;
    EXPECT_TRUE(info_of_s || info_before) << "the period file is of neither capture";
    const bool whole = nu == ns && info_of_s;
    if (!whole) {
      ++mixed;
      const Outcome o = testing_support::run_program(osc2vcd, DIR, std::filesystem::current_path());
      EXPECT_EQ(o.status, 1);
      EXPECT_NE(o.err.find("the set is mixed"), std::string::npos) << o.err;
    }
    first = (nu + 1) & 0xFFFF;
  }
  RecordProperty("mixed_sets", mixed);
  std::printf("100 kills: %d left a mixed set, each refused by osc2vcd\n", mixed);
}

// SIGKILL, which no handler sees, at random moments of capture writes, 100
// times with unnamed temporaries and 100 times with named ones: the next
// capture into the directory leaves no temporary of the program behind, and
// each file is wholly one capture or the other.
TEST(CaptureFaults, SigkilledWritesLeaveNoTemporaryAfterTheNextCapture) {
  testing_support::Session s;
  std::filesystem::create_directory(DIR);
  const Capture a = pattern(1), b = pattern(2);
  std::mt19937 rng(24);
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporaries" : "named temporaries");
    platform::use_unnamed_temporaries(unnamed);
    ASSERT_TRUE(monitor::write_osc_files(DIR, a).empty());
    int stray_files = 0, kills_with_strays = 0;
    for (int round = 0; round < 100; ++round) {
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0)
        for (unsigned k = 0;; ++k) (void)monitor::write_osc_files(DIR, (k & 1) ? a : b);
      std::this_thread::sleep_for(std::chrono::microseconds(100 + rng() % 2000));
      ::kill(pid, SIGKILL);
      int status = 0;
      ::waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
      int left = 0;
      for (const std::string& name : strays()) left += platform::is_temporary_name(name);
      stray_files += left;
      kills_with_strays += left > 0;
    }
    ASSERT_TRUE(monitor::write_osc_files(DIR, b).empty());
    EXPECT_EQ(strays(), std::vector<std::string>{});
    EXPECT_EQ(file(capture::OSC_FILE_U), bytes_of(b.U));
    EXPECT_EQ(file(capture::OSC_FILE_S), bytes_of(b.S));
    std::printf("%s: 100 kills, %d left temporaries (%d files) before the next capture, none after it\n",
                unnamed ? "unnamed" : "named", kills_with_strays, stray_files);
  }
  platform::use_unnamed_temporaries(true);
}

}  // namespace
