// A rig with every unit started, as the program starts them.
#pragma once

#include "platform/cp866.hpp"
#include "platform/rig.hpp"

namespace testing_support {

class Session : public rig::Rig {
 public:
  Session();
  explicit Session(platform::Config config);
};

}  // namespace testing_support
