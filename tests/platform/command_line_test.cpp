// The program binary's handling of host options, before the screen is touched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

struct Outcome {
  // Stays -1 if the shell command itself fails, a value that matches neither of the statuses the
  // tests expect.
  int status = -1;
  std::string out, err;
};

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path binary() {
  return std::filesystem::path(VELKORA_BINARY_DIR) / "velkora";
}

// Runs the binary with the arguments (already shell-quoted) and no terminal.
Outcome run_velkora(const std::string& args, const std::string& env = "") {
  // A random number in the name keeps runs at the same time from sharing their out, err and status
  // files.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("velkora-cli-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  // A setting in env stands before the program and so applies to that one process. The final echo
  // saves the program's exit status in a file and normally ends with 0 itself, so system()
  // returning 0 says nothing about how the program ended.
  const std::string cmd = "cd '" + dir.string() + "' && " + env + " '" + binary().string() + "' " +
                          args + " </dev/null >out 2>err; echo $? >status";
  Outcome o;
  if (std::system(cmd.c_str()) == 0) {
    o.status = std::stoi(slurp(dir / "status"));
    o.out = slurp(dir / "out");
    o.err = slurp(dir / "err");
  }
  std::filesystem::remove_all(dir);
  return o;
}

TEST(CommandLine, HelpPrintsUsageAndExitsZero) {
  if (!std::filesystem::exists(binary())) GTEST_SKIP() << "the program is not built";
  // The program's own switch comes first, so --help has to be found among other arguments.
  const Outcome o = run_velkora("/M --help");
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("--lpt1="), std::string::npos);
  EXPECT_NE(o.out.find("VELKORA_PRN"), std::string::npos);
}

TEST(CommandLine, BadHostOptionsEndWithStatusTwo) {
  if (!std::filesystem::exists(binary())) GTEST_SKIP() << "the program is not built";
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
    // Stops here on empty output: find would give npos and size() - 1 would wrap round to the same
    // value, so the one-line check would pass.
    ASSERT_FALSE(o.err.empty()) << c.args << c.env;
    EXPECT_NE(o.err.find(c.mentions), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;  // exactly one line
  }
}

}  // namespace
