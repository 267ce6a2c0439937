#include "support/session.hpp"

#include "monitor/velkora.hpp"

namespace testing_support {

Session::Session() { monitor::initialise_units(); }
Session::Session(platform::Config config, rig::Directory directory)
    : rig::Rig(std::move(config), directory) {
  monitor::initialise_units();
}

}  // namespace testing_support
