// SPDX-License-Identifier: MIT
// Runs one of the built programs without a terminal, in a directory of the
// test's choice, and collects its exit status and output.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace testing_support {

struct Outcome {
  int status = -1;  // -1: the shell could not run it
  std::string out, err;
};

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::filesystem::path built(const std::string& program) {
  return std::filesystem::path(VELKORA_BINARY_DIR) / program;
}

// A fresh directory under the system's temporary directory, removed with the object.
class TempDir {
 public:
  explicit TempDir(const std::string& tag)
      : path_(std::filesystem::temp_directory_path() /
              (tag + "-" + std::to_string(std::random_device{}()) + std::to_string(std::random_device{}()))) {
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Runs the program with the arguments (already shell-quoted) in dir, with
// standard input from /dev/null; output is collected beside dir.
inline Outcome run_program(const std::filesystem::path& program, const std::string& args,
                           const std::filesystem::path& dir, const std::string& env = "") {
  const TempDir scratch("velkora-run");
  const std::string cmd = "cd '" + dir.string() + "' && " + env + " '" + program.string() + "' " + args +
                          " </dev/null >'" + scratch / "out" + "' 2>'" + scratch / "err" + "'; echo $? >'" +
                          scratch / "status" + "'";
  Outcome o;
  if (std::system(cmd.c_str()) == 0) {
    o.status = std::stoi(slurp(scratch.path() / "status"));
    o.out = slurp(scratch.path() / "out");
    o.err = slurp(scratch.path() / "err");
  }
  return o;
}

}  // namespace testing_support
