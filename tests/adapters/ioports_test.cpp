// SPDX-License-Identifier: MIT
// Direct I/O's address against /proc/ioports (in fixture trees): another
// device's range is refused, naming it, unless overridden by its name; a
// parallel port's range and an unlisted one are taken with a warning; and the
// kernel's lockdown is named as such when ioperm refuses root, and a system
// without the call as such.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "adapters/adapter_table.hpp"
#include "adapters/io_adapter.hpp"
#include "adapters/ioports.hpp"
#include "support/run_program.hpp"

namespace {

namespace fs = std::filesystem;
using Verdict = platform::IoPortsCheck::Verdict;

// As a PC's kernel lists them to root (a bus window holds the devices).
constexpr const char* IOPORTS =
    "0000-0cf7 : PCI Bus 0000:00\n"
    "  0000-001f : dma1\n"
    "  0060-0060 : keyboard\n"
    "  0064-0064 : keyboard\n"
    "  0170-0177 : 0000:00:01.1\n"
    "    0170-0177 : ata_piix\n"
    "  0378-037a : parport0\n"
    "  037b-037f : parport0\n"
    "  03c0-03df : vga+\n"
    "  03f8-03ff : serial\n"
    "0cf8-0cff : PCI conf1\n"
    "0d00-ffff : PCI Bus 0000:00\n"
    "  e000-e0ff : 0000:03:00.0\n";

TEST(IoPorts, TheInnermostRangeOfEachRegisterDecides) {
  const auto ranges = platform::parse_ioports(IOPORTS);
  ASSERT_EQ(ranges.size(), 13u);
  EXPECT_EQ(ranges[5].depth, 2u);
  EXPECT_EQ(ranges[5].name, "ata_piix");
  const struct {
    unsigned base;
    Verdict verdict;
    const char* owner;
    const char* where;
  } cases[] = {
      {0x60, Verdict::Other, "keyboard", "0060"},
      {0x5E, Verdict::Other, "keyboard", "0060"},  // the last register reaches it
      {0x174, Verdict::Other, "ata_piix", "0170-0177"},
      {0x3F8, Verdict::Other, "serial", "03f8-03ff"},
      {0xE000, Verdict::Other, "0000:03:00.0", "e000-e0ff"},
      {0x0CF8, Verdict::Other, "PCI conf1", "0cf8-0cff"},
      {0x378, Verdict::Parport, "parport0", "0378-037a"},
      {0x37A, Verdict::Parport, "parport0", "0378-037a"},  // across two of its ranges
      {0x3BE, Verdict::Other, "vga+", "03c0-03df"},        // a port's range running into another device's
      {0x278, Verdict::Unlisted, "", ""},                  // only the bus window
      {0x2000, Verdict::Unlisted, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    const auto check = platform::check_io_range(ranges, static_cast<std::uint16_t>(c.base));
    EXPECT_EQ(check.verdict, c.verdict);
    EXPECT_EQ(check.owner, c.owner);
    EXPECT_EQ(check.where, c.where);
  }
  // A user without CAP_SYS_ADMIN reads every address as 0.
  const auto hidden = platform::parse_ioports("0000-0000 : PCI Bus 0000:00\n  0000-0000 : keyboard\n");
  EXPECT_EQ(platform::check_io_range(hidden, 0x60).verdict, Verdict::Hidden);
  EXPECT_EQ(platform::check_io_range(platform::parse_ioports("junk\n\n12-x : y\n"), 0x60).verdict, Verdict::Unlisted);
}

// A fixture tree with proc/ioports and, if given, sys/kernel/security/lockdown.
struct Tree {
  testing_support::TempDir dir{"velkora-ioports"};
  explicit Tree(const char* ioports, const char* lockdown = nullptr) {
    if (ioports) {
      fs::create_directories(dir.path() / "proc");
      std::ofstream(dir.path() / "proc/ioports") << ioports;
    }
    if (lockdown) {
      fs::create_directories(dir.path() / "sys/kernel/security");
      std::ofstream(dir.path() / "sys/kernel/security/lockdown") << lockdown;
    }
  }
  platform::AdapterSpec io(const std::string& text) const {
    platform::AdapterSpec adapter = *platform::parse_adapter(text);
    adapter.device_root = dir.path().string();
    return adapter;
  }
};

TEST(IoPorts, AnotherDevicesRangeIsRefusedUnlessOverriddenByItsName) {
  const Tree t(IOPORTS);
  auto c = platform::check_io_address(t.io("io:0x60"));
  EXPECT_EQ(c.refusal,
            "io:0x60: the address belongs to another device (0060: keyboard in /proc/ioports), which direct "
            "I/O would disturb; give the port's own address, or if you are sure, io:0x60:override=keyboard");
  EXPECT_EQ(c.warning, "");
  c = platform::check_io_address(t.io("io:0x60:override=keyboard"));
  EXPECT_EQ(c.refusal, "");
  EXPECT_EQ(c.warning, "io:0x60:override=keyboard: direct I/O overrides 0060: keyboard of /proc/ioports, as asked");
  // The override names the one device; another name overrides nothing.
  EXPECT_NE(platform::check_io_address(t.io("io:0x3f8:override=keyboard")).refusal.find("03f8-03ff: serial"),
            std::string::npos);
  EXPECT_FALSE(platform::parse_adapter("io:0x60:override="));
  EXPECT_FALSE(platform::parse_adapter("io:0x60:keyboard"));
}

TEST(IoPorts, AParallelPortsOrAnUnlistedRangeIsTakenWithAWarning) {
  const struct {
    const char* what;
    const char* ioports;
    const char* adapter;
    const char* warning;
  } cases[] = {
      {"parport_pc has it", IOPORTS, "io:0x378",
       "io:0x378: the kernel's parport_pc driver drives this port too (0378-037a: parport0 in /proc/ioports)"},
      {"no device has it", IOPORTS, "io:0x278", "io:0x278: no device has this address in /proc/ioports"},
      {"addresses hidden", "0000-0000 : keyboard\n", "io:0x60",
       "io:0x60: the address was not checked against /proc/ioports (its addresses read as 0 without CAP_SYS_ADMIN)"},
      {"no list", nullptr, "io:0x378",
       "io:0x378: the address was not checked against /proc/ioports (No such file or directory)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Tree t(c.ioports);
    const auto check = platform::check_io_address(t.io(c.adapter));
    EXPECT_EQ(check.refusal, "");
    EXPECT_EQ(check.warning.rfind(c.warning, 0), 0u) << check.warning;
  }
}

// The stand-in's ioperm refuses every request (EPERM), as the kernel does for
// a user without the right and, under lockdown, for root.
TEST(IoPorts, LockdownIsNamedWhenTheKernelRefusesThePorts) {
  // Without the stand-in, ioperm would be the kernel's.
  if (!::dlsym(RTLD_DEFAULT, "fake_parport_reset")) GTEST_SKIP() << "the parport stand-in is not preloaded";
  const auto ioperm_errno = reinterpret_cast<void (*)(int)>(::dlsym(RTLD_DEFAULT, "fake_ioperm_errno"));
  ASSERT_TRUE(ioperm_errno);
  const struct {
    const char* lockdown;
    int error;  // of ioperm
    const char* says;
    const char* not_said;
  } cases[] = {
      {"none [integrity] confidentiality\n", EPERM,
       "io:0x278: direct port I/O refused by the kernel's lockdown (integrity), even for root", "needs root"},
      {"[none] integrity confidentiality\n", EPERM, "it needs root or the CAP_SYS_RAWIO capability", "lockdown"},
      {nullptr, EPERM, "it needs root or the CAP_SYS_RAWIO capability", "lockdown"},
      // A kernel or container without the call: no privilege would help.
      {nullptr, ENOSYS, "io:0x278: this system has no direct port I/O (ioperm: Function not implemented)",
       "needs root"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lockdown ? c.lockdown : "no lockdown file");
    SCOPED_TRACE(std::strerror(c.error));
    const Tree t(IOPORTS, c.lockdown);
    ioperm_errno(c.error);
    try {
      platform::make_adapter(t.io("io:0x278"));
      ADD_FAILURE() << "direct I/O was granted";
    } catch (const platform::ConfigError& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find(c.says), std::string::npos) << text;
      EXPECT_EQ(text.find(c.not_said), std::string::npos) << text;
    }
  }
  ioperm_errno(0);
}

// FIFOs where /proc/ioports and the lockdown file should be: read like missing
// files, at once (a blocking open would wait for a writer for ever). Run in a
// child that an alarm ends, so a fault shows as a failure, not a hung test.
TEST(IoPorts, AFifoInPlaceOfASystemFileIsMissingAndNeverWaitedOn) {
  if (!::dlsym(RTLD_DEFAULT, "fake_parport_reset")) GTEST_SKIP() << "the parport stand-in is not preloaded";
  const Tree t(nullptr);
  fs::create_directories(t.dir.path() / "proc");
  fs::create_directories(t.dir.path() / "sys/kernel/security");
  ASSERT_EQ(::mkfifo((t.dir / "proc/ioports").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((t.dir / "sys/kernel/security/lockdown").c_str(), 0600), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::alarm(10);
    const auto check = platform::check_io_address(t.io("io:0x378"));
    if (check.warning != "io:0x378: the address was not checked against /proc/ioports (No such file or directory)")
      ::_exit(1);
    try {
      platform::make_adapter(t.io("io:0x378"));  // the stand-in's ioperm refuses: the lockdown file is read
    } catch (const platform::ConfigError& e) {
      ::_exit(std::string(e.what()).find("needs root") != std::string::npos ? 0 : 2);
    }
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) << "a FIFO was waited on";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
