#include "support/session.hpp"

#include "monitor/velkora.hpp"

namespace testing_support {

Session::Session() { monitor::initialise_units(); }
Session::Session(platform::Config config) : rig::Rig(std::move(config)) { monitor::initialise_units(); }

}  // namespace testing_support
