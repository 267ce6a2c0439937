// SPDX-License-Identifier: MIT
// The file routines under faults that only the parport stand-in (preloaded)
// can stage: a directory whose fsync fails, a name that appears between the
// stat and the open, an fstat that fails.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/cp866.hpp"
#include "common/files.hpp"
#include "common/record_file.hpp"
#include "support/run_program.hpp"

namespace {

using testing_support::slurp;
using testing_support::TempDir;

template <typename F>
F hook(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_DEFAULT, name));
}

const std::vector<std::uint8_t> NEW{'n', 'e', 'w'};

// Two files of one set whose targets sit in two directories (one reached
// through a symlink): both directories are synced, and a sync that fails
// fails the write of the file renamed there, and only that one.
TEST(FileSync, EveryDirectoryRenamedIntoIsSyncedAndItsFailureFailsTheWrite) {
  const auto fail_dir = hook<void (*)(const char*)>("fake_fsync_fail");
  const auto syncs = hook<int (*)(const char*)>("fake_fsync_count");
  if (!fail_dir || !syncs) GTEST_SKIP() << "the parport stand-in is not preloaded (LD_PRELOAD)";
  const TempDir dir("velkora-dirsync");
  std::filesystem::create_directories(dir / "a");
  std::filesystem::create_directories(dir / "b");
  std::ofstream(dir / "b/real") << "old";
  std::filesystem::create_symlink("../b/real", dir / "a/link");
  const std::array<platform::FileBytes, 2> set{{{dir / "a/link", NEW}, {dir / "a/plain", NEW}}};

  fail_dir(nullptr);
  EXPECT_TRUE(platform::replace_files(set).empty());
  EXPECT_GE(syncs((dir / "a").c_str()), 1);
  EXPECT_GE(syncs((dir / "b").c_str()), 1);

  fail_dir((dir / "b").c_str());
  const auto failed = platform::replace_files(set);
  fail_dir(nullptr);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].index, 0u);
  EXPECT_EQ(failed[0].error.code, EIO);
  EXPECT_EQ(cp866::to_utf8(failed[0].error.reason), "ошибка ввода-вывода");
  EXPECT_EQ(slurp(dir / "a/plain"), "new");
}

// The record file reports the call that failed: a device that appears under
// the name after the stat is refused as replace_file refuses it (not with the
// stat's ENOENT), and a failed fstat gives its own error, not the words for a
// file kind it never saw.
TEST(RecordFileOpen, ReportsTheErrorOfTheCallThatFailed) {
  const auto stat_missing = hook<void (*)(const char*)>("fake_stat_missing");
  const auto fstat_fail = hook<void (*)(int)>("fake_fstat_fail");
  if (!stat_missing || !fstat_fail) GTEST_SKIP() << "the parport stand-in is not preloaded (LD_PRELOAD)";
  const TempDir dir("velkora-recordopen");
  const std::string device = dir / "device";
  std::filesystem::create_symlink("/dev/null", device);

  const auto refused = platform::replace_file(device, NEW);
  ASSERT_FALSE(refused);
  stat_missing(device.c_str());
  platform::RecordFile late;
  const auto opened = late.open(device);
  stat_missing(nullptr);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().code, refused.error().code);
  EXPECT_EQ(opened.error().cause, refused.error().cause);
  EXPECT_EQ(opened.error().cause, "it is a device, not a regular file");

  fstat_fail(EIO);
  platform::RecordFile unseen;
  const auto failed = unseen.open(dir / "new");
  fstat_fail(0);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, EIO);
  EXPECT_EQ(failed.error().cause, std::strerror(EIO));
  EXPECT_STREQ(failed.error().call, "fstat");
}

}  // namespace
