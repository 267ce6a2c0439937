// SPDX-License-Identifier: MIT
// The owning descriptor, and one failure read alike by every file routine that
// opens a name: the file replacement, the record file and the printer file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "adapters/printer_file.hpp"
#include "common/files.hpp"
#include "common/record_file.hpp"
#include "common/system_call.hpp"
#include "support/run_program.hpp"

namespace {

using testing_support::TempDir;

bool is_open_fd(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(Fd, ClosesWhatItOwnsExactlyOnce) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const int keep = ends[1];
  {
    platform::Fd a(ends[0]);
    platform::Fd b(std::move(a));
    EXPECT_FALSE(a.is_open());
    EXPECT_EQ(b.get(), ends[0]);
    platform::Fd c;
    c = std::move(b);
    EXPECT_TRUE(is_open_fd(ends[0]));
    // Taking another descriptor closes the one held before.
    c = platform::Fd(::dup(keep));
    EXPECT_FALSE(is_open_fd(ends[0]));
    const int dup = c.get();
    EXPECT_TRUE(c.close());
    EXPECT_FALSE(is_open_fd(dup));
    EXPECT_TRUE(c.close());  // nothing held: nothing closed again
  }
  // release() gives the descriptor up without closing it.
  const int given = platform::Fd(::dup(keep)).release();
  EXPECT_TRUE(is_open_fd(given));
  ::close(given);
  EXPECT_TRUE(is_open_fd(keep));
  ::close(keep);
}

// What each opens a name for writing answers about one bad name.
struct Answers {
  platform::Result<void, platform::FileError> replaced, recorded, printed;
};

Answers try_all(const std::string& path) {
  const std::vector<std::uint8_t> bytes{'x'};
  platform::RecordFile record;
  platform::PrinterFile printer;
  return {platform::replace_file(path, bytes), record.open(path), printer.open(path)};
}

void expect_alike(const platform::FileError& a, const platform::FileError& b, int code) {
  EXPECT_EQ(a.code, code);
  EXPECT_EQ(b.code, a.code);
  EXPECT_EQ(b.reason, a.reason);
  EXPECT_EQ(b.cause, a.cause);
  EXPECT_NE(std::string(b.call), "");
}

TEST(FileFailures, OneFailureReadsAlikeWhereverANameIsOpened) {
  const TempDir dir("velkora-alike");
  std::filesystem::create_directory(dir / "adir");
  std::ofstream(dir / "plain") << "x";
  std::filesystem::create_directory(dir / "closed");
  ASSERT_EQ(::chmod((dir / "closed").c_str(), 0500), 0);
  const struct {
    std::string name;
    int code;
  } cases[] = {
      {"adir", EISDIR},
      {"missing/x", ENOENT},
      {"plain/x", ENOTDIR},
      {"closed/x", EACCES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.code == EACCES && ::geteuid() == 0) {
      // Root writes anywhere: this one is tried by another user, in a child.
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const Answers a = try_all(dir / c.name);
        const auto same = [&](const platform::FileError& x, const platform::FileError& y) {
          return x.code == c.code && y.code == x.code && y.reason == x.reason && y.cause == x.cause;
        };
        ::_exit(!a.replaced && !a.recorded && !a.printed && same(a.replaced.error(), a.recorded.error()) &&
                        same(a.replaced.error(), a.printed.error())
                    ? 0
                    : 1);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status));
      ASSERT_NE(WEXITSTATUS(status), 2) << "cannot become another user";
      EXPECT_EQ(WEXITSTATUS(status), 0) << "the three read a denied write differently";
      continue;
    }
    const Answers a = try_all(dir / c.name);
    ASSERT_FALSE(a.replaced);
    ASSERT_FALSE(a.recorded);
    ASSERT_FALSE(a.printed);
    expect_alike(a.replaced.error(), a.recorded.error(), c.code);
    expect_alike(a.replaced.error(), a.printed.error(), c.code);
  }
  // A FIFO is refused by both that want a regular file, with the same words
  // (the printer file takes one: a spool may be a FIFO).
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const Answers f = try_all(dir / "fifo");
  ASSERT_FALSE(f.replaced);
  ASSERT_FALSE(f.recorded);
  expect_alike(f.replaced.error(), f.recorded.error(), 0);
  EXPECT_EQ(f.recorded.error().cause, "it is a FIFO, not a regular file");
}

}  // namespace
