// SPDX-License-Identifier: MIT
// Replacing files: what may be replaced, what is kept, and that no temporary
// file outlives a write (swept when its process is gone, never while it runs).
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/cp866.hpp"
#include "common/files.hpp"
#include "support/run_program.hpp"

namespace {

using testing_support::slurp;
using testing_support::TempDir;

const std::vector<std::uint8_t> NEW{'n', 'e', 'w'};

mode_t mode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::vector<std::string> temporaries(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (platform::is_temporary_name(e.path().filename().string())) out.push_back(e.path().filename().string());
  return out;
}

// Both ways of making the temporary: unnamed where the file system has them, named otherwise.
class FileReplace : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { platform::use_unnamed_temporaries(GetParam()); }
  void TearDown() override { platform::use_unnamed_temporaries(true); }
  TempDir dir{"velkora-replace"};
};

TEST_P(FileReplace, RefusesWhatIsNoRegularFileAndLeavesItAlone) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "adir");
  std::filesystem::create_symlink("fifo", dir / "to-fifo");
  // Root makes a null device of its own, so that a fault here could never
  // replace the system's; anyone else may not replace /dev/null anyway.
  const std::string device = ::geteuid() == 0 && ::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0
                                 ? dir / "null"
                                 : "/dev/null";
  const struct {
    std::string name, reason, cause;
  } cases[] = {
      {"fifo", "под этим именем канал (FIFO), а не файл", "it is a FIFO, not a regular file"},
      {"to-fifo", "под этим именем канал (FIFO), а не файл", "it is a FIFO, not a regular file"},
      {"adir", "под этим именем есть каталог", "Is a directory"},
      {device, "под этим именем устройство, а не файл", "it is a device, not a regular file"},
      {"missing/x", "нет такого каталога", "No such file or directory"},
  };
  for (const auto& c : cases) {
    const std::string path = c.name.front() == '/' ? c.name : dir / c.name;
    const auto r = platform::replace_file(path, NEW);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(cp866::to_utf8(r.error().reason), c.reason) << c.name;
    EXPECT_EQ(r.error().cause, c.cause) << c.name;
  }
  struct stat st {};
  ASSERT_EQ(::lstat((dir / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "to-fifo"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "adir"));
  EXPECT_EQ(temporaries(dir.path().string()), std::vector<std::string>{});
}

TEST_P(FileReplace, KeepsLinksAndModesAndGivesNewFilesTheUmasksMode) {
  std::ofstream(dir / "private") << "old";
  ASSERT_EQ(::chmod((dir / "private").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "real");
  std::ofstream(dir / "real/target") << "old";
  ASSERT_EQ(::chmod((dir / "real/target").c_str(), 0640), 0);
  std::filesystem::create_symlink("real/target", dir / "link");
  std::filesystem::create_symlink("link", dir / "link2");  // a chain
  std::filesystem::create_symlink("real/later", dir / "dangling");

  const mode_t mask = ::umask(027);
  const bool ok = platform::replace_file(dir / "private", NEW) && platform::replace_file(dir / "link2", NEW) &&
                  platform::replace_file(dir / "new", NEW) && platform::replace_file(dir / "dangling", NEW);
  ::umask(mask);
  ASSERT_TRUE(ok);
  EXPECT_EQ(slurp(dir / "private"), "new");
  EXPECT_EQ(mode_of(dir / "private"), 0600u);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link2"));
  EXPECT_EQ(slurp(dir / "real/target"), "new");
  EXPECT_EQ(mode_of(dir / "real/target"), 0640u);
  EXPECT_EQ(mode_of(dir / "new"), 0640u);  // 0666 less the umask
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling"));
  EXPECT_EQ(slurp(dir / "real/later"), "new");  // the link's target is made
  EXPECT_EQ(temporaries(dir.path().string()), std::vector<std::string>{});
  EXPECT_EQ(temporaries(dir / "real"), std::vector<std::string>{});
}

// A file size limit (ulimit -f) fails the write with its reason instead of
// ending the program, and leaves the old file and no temporary.
TEST_P(FileReplace, AFileSizeLimitFailsTheWriteAndKeepsTheOldFile) {
  std::ofstream(dir / "big") << "old";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const rlimit limit{1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::vector<std::uint8_t> bytes(4096, 'x');
    const auto r = platform::replace_file(dir / "big", bytes);
    ::_exit(!r && r.error().code == EFBIG ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(slurp(dir / "big"), "old");
  EXPECT_EQ(temporaries(dir.path().string()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Temporaries, FileReplace, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

// The sweep takes the temporaries of processes that are gone, and of the
// program's pattern only: a running process's temporary and a user's file
// that merely looks alike stay.
TEST(FileSweep, RemovesOnlyTheProgramsTemporariesOfEndedProcesses) {
  const TempDir dir("velkora-sweep");
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string of_gone = ".velkora." + std::to_string(gone) + ".Ab3dE9";
  const std::string of_running = ".velkora." + std::to_string(::getppid()) + ".Ab3dE9";
  const std::vector<std::string> kept = {of_running, "demo-s.osc.12kG1i", ".velkora.12x.Ab3dE9", ".velkora.1.Ab3dE",
                                         "velkora.1.Ab3dE9"};
  for (const std::string& name : kept) std::ofstream(dir / name) << "x";
  std::ofstream(dir / of_gone) << "x";
  EXPECT_TRUE(platform::is_temporary_name(of_gone));
  EXPECT_EQ(platform::sweep_temporaries(dir.path().string()), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / of_gone));
  for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
}

// A symlink in a shared sticky directory (as /tmp) that belongs to someone
// else is not followed, as the kernel's protected_symlinks has it.
TEST(FileReplaceLinks, ASymlinkOfAnotherUserInASharedStickyDirectoryIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a link owned by another user needs root";
  const TempDir dir("velkora-sticky");
  ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
  std::ofstream(dir / "victim") << "keep";
  std::filesystem::create_symlink("victim", dir / "trap");
  ASSERT_EQ(::lchown((dir / "trap").c_str(), 65534, 65534), 0);
  const auto r = platform::replace_file(dir / "trap", NEW);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, EACCES);
  EXPECT_EQ(slurp(dir / "victim"), "keep");
  ASSERT_EQ(::lchown((dir / "trap").c_str(), 0, 0), 0);  // root's own link is followed
  EXPECT_TRUE(platform::replace_file(dir / "trap", NEW));
  EXPECT_EQ(slurp(dir / "victim"), "new");
}

// Drops cap from the effective set of this process; false if it cannot.
bool drop_capability(unsigned cap) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  data[cap / 32].effective &= ~(1u << (cap % 32));
  return ::syscall(SYS_capset, &header, data) == 0;
}

// Saving where /proc is not mounted (a container, a chroot, a rescue shell):
// in a mount namespace of its own with an empty tmpfs over /proc, with the
// capability that links a descriptor by itself and without it. An existing
// file and a new one are replaced, keep or get their modes, and no temporary
// stays.
TEST(FileReplaceWithoutProc, SavesWithOrWithoutTheCapabilityToLinkADescriptor) {
  constexpr int SKIPPED = 77;
  std::string skipped;
  for (const bool capable : {true, false}) {
    SCOPED_TRACE(capable ? "with CAP_DAC_READ_SEARCH" : "without CAP_DAC_READ_SEARCH");
    const TempDir dir("velkora-noproc");
    std::ofstream(dir / "old") << "old";
    ASSERT_EQ(::chmod((dir / "old").c_str(), 0640), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(SKIPPED);
      if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(SKIPPED);
      if (::mount("tmpfs", "/proc", "tmpfs", 0, "size=16k") != 0) ::_exit(SKIPPED);
      if (::access("/proc/self/fd", F_OK) == 0) ::_exit(3);
      if (!capable && !drop_capability(CAP_DAC_READ_SEARCH)) ::_exit(SKIPPED);
      ::umask(022);
      for (const char* name : {"old", "fresh"})
        if (const auto r = platform::replace_file(dir / name, NEW); !r) ::_exit(100 + r.error().code % 100);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == SKIPPED) {
      skipped += capable ? "with the capability; " : "without the capability; ";
      continue;
    }
    ASSERT_NE(WEXITSTATUS(status), 3) << "/proc is still there";
    ASSERT_EQ(WEXITSTATUS(status), 0) << "failed with " << std::strerror(WEXITSTATUS(status) - 100);
    EXPECT_EQ(slurp(dir / "old"), "new");
    EXPECT_EQ(slurp(dir / "fresh"), "new");
    EXPECT_EQ(mode_of(dir / "old"), 0640u);
    EXPECT_EQ(mode_of(dir / "fresh"), 0644u);
    EXPECT_EQ(temporaries(dir.path().string()), std::vector<std::string>{});
  }
  if (!skipped.empty()) GTEST_SKIP() << "no private mount namespace with /proc hidden could be made: " << skipped;
}

}  // namespace
