// SPDX-License-Identifier: MIT
// A rig with every unit started, as the program starts them, and every piece of
// program state back at its start-up value.
#pragma once

#include "common/cp866.hpp"
#include "support/rig.hpp"

namespace testing_support {

class Session : public rig::Rig {
 public:
  Session();
  explicit Session(const platform::Config& config,
                   rig::Directory directory = rig::Directory::Temporary);
};

}  // namespace testing_support
