// SPDX-License-Identifier: MIT
#include "support/session.hpp"

#include "monitor/velkora.hpp"

namespace testing_support {

// Starts the machine through the Rig base first, then initialises the units, which find it
// running.
Session::Session() { monitor::initialise_units(); }
Session::Session(const platform::Config& config, rig::Directory directory)
    : rig::Rig(config, directory) {
  monitor::initialise_units();
}

}  // namespace testing_support
