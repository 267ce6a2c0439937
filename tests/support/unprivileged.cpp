// SPDX-License-Identifier: MIT
#include "support/unprivileged.hpp"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "support/rig.hpp"

namespace testing_support {

namespace {

[[noreturn]] void give_up(const char* why) {
  std::fprintf(stderr, "%s\n", why);
  std::_Exit(3);
}

}  // namespace

std::string become_ordinary_user() {
  // After giving up root, $TMPDIR (often private to the user) may be out of
  // reach: the directory is then made under /tmp, which every user can write.
  const bool was_root = ::geteuid() == 0;
  if (was_root) {
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || ::geteuid() == 0)
      give_up("cannot give up root");
  }
  if (was_root) ::unsetenv("TMPDIR");
  std::string dir;
  try {
    dir = rig::make_temporary_directory("velkora-user");
  } catch (const std::exception&) {
    give_up("cannot make a directory");
  }
  if (::chdir(dir.c_str()) != 0) give_up("cannot enter the directory");
  return dir;
}

}  // namespace testing_support
