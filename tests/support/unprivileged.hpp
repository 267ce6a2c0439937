// SPDX-License-Identifier: MIT
// For tests of files a user may not read: root reads every file whatever its
// mode, so such a test runs its checks in a child process (a gtest death test)
// that first gives up root.
#pragma once

#include <string>

namespace testing_support {

// Makes this process an ordinary user (nobody) if it runs as root, and enters a
// fresh directory of its own, which it returns. When either fails the process
// ends with status 3 and says why. Only for a child process that ends after its checks.
std::string become_ordinary_user();

}  // namespace testing_support
