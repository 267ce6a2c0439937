// SPDX-License-Identifier: MIT
// The rig is test code: it makes its directories under $TMPDIR, and the
// program's binary links none of it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/rig.hpp"

namespace {

// The symbols of a file, demangled, one per line; ok is false when nm cannot
// list any.
struct Symbols {
  bool ok = false;
  std::vector<std::string> lines;
};

Symbols symbols_of(const std::string& file) {
  Symbols s;
  const std::string cmd = "nm -C '" + file + "' 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return s;
  std::string line;
  for (int c; (c = std::fgetc(p)) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    s.lines.push_back(line);
    line.clear();
  }
  s.ok = ::pclose(p) == 0 && !s.lines.empty();
  return s;
}

std::vector<std::string> rig_symbols(const Symbols& s) {
  std::vector<std::string> found;
  for (const std::string& l : s.lines) {
    // "rig::" at the start of a name or after a non-identifier character
    // ("recorder::Trigger::" is no rig).
    for (std::size_t at = l.find("rig::"); at != std::string::npos; at = l.find("rig::", at + 1)) {
      const char before = at == 0 ? ' ' : l[at - 1];
      if (!(std::isalnum(static_cast<unsigned char>(before)) || before == '_')) {
        found.push_back(l);
        break;
      }
    }
  }
  return found;
}

// Sets an environment variable for one scope, then puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1); else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1); else ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Rig, TemporaryDirectoriesHonourTmpdir) {
  namespace fs = std::filesystem;
  const std::string top = rig::make_temporary_directory("velkora-tmpdir-top");
  {
    ScopedEnv env("TMPDIR", (top + "//").c_str());
    const std::string made = rig::make_temporary_directory("velkora-x");
    EXPECT_EQ(fs::path(made).parent_path(), fs::path(top));
    EXPECT_TRUE(fs::is_directory(made));
    {
      rig::Rig r;  // the rig's own working directory too
      EXPECT_EQ(fs::path(r.dir()).parent_path(), fs::path(top));
      EXPECT_EQ(fs::current_path(), fs::path(r.dir()));
    }
  }
  {
    ScopedEnv env("TMPDIR", (top + "/missing").c_str());
    EXPECT_THROW(rig::make_temporary_directory("velkora-x"), std::runtime_error);
  }
  {
    ScopedEnv env("TMPDIR", "");
    const std::string made = rig::make_temporary_directory("velkora-x");
    EXPECT_EQ(fs::path(made).parent_path(), fs::path("/tmp"));
    fs::remove(made);
  }
  std::error_code ec;
  fs::remove_all(top, ec);
}

bool have_nm() { return std::system("nm --version >/dev/null 2>&1") == 0; }

TEST(ProgramBinary, LinksNoRigSymbol) {
  if (!have_nm()) GTEST_SKIP() << "nm is not installed";
  // The check itself: this test binary links the rig (above), so nm must find it here.
  const Symbols self = symbols_of(std::filesystem::read_symlink("/proc/self/exe").string());
  if (!self.ok) GTEST_SKIP() << "nm lists no symbols of the test binary (stripped?)";
  EXPECT_FALSE(rig_symbols(self).empty()) << "the rig's symbols are not recognised in the test binary";

  const Symbols program = symbols_of(VELKORA_BINARY_DIR "/velkora");
  if (!program.ok) GTEST_SKIP() << "nm lists no symbols of the program (stripped?)";
  const auto found = rig_symbols(program);
  std::string listed;
  for (const auto& l : found) listed += l + "\n";
  EXPECT_TRUE(found.empty()) << "the program links the rig:\n" << listed;
}

}  // namespace
