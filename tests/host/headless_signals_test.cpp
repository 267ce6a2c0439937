// SPDX-License-Identifier: MIT
// A headless run with HeadlessSignals::Cleanup: an ending signal runs the
// fatal-signal cleanup table (where the temporary files of writes in progress
// are removed) and still ends the process by that signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/fatal_cleanup.hpp"
#include "host/command_line.hpp"
#include "host/headless.hpp"
#include "support/run_program.hpp"

namespace {

char g_marker[512];
void remove_marker() { ::unlink(g_marker); }

TEST(HeadlessSignals, AnEndingSignalRunsTheCleanupAndEndsByTheSignal) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    const testing_support::TempDir dir("velkora-headless");
    const std::string marker = dir / "marker";
    std::ofstream(marker) << "x";
    std::snprintf(g_marker, sizeof g_marker, "%s", marker.c_str());
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (const int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
      platform::run_headless(
          platform::default_config(),
          [&] {
            platform::signals::add_cleanup(remove_marker);
            ::raise(sig);
            return 0;
          },
          platform::HeadlessSignals::Cleanup);
      ::_exit(3);  // the signal did not end the run
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_FALSE(std::filesystem::exists(marker));
  }
}

}  // namespace
