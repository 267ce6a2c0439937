// The machine without a terminal, for commands run from scripts: the screen,
// keyboard and pointer exist only inside the machine and nothing is shown.
#pragma once

#include <functional>

#include "common/config.hpp"

namespace platform {

// Starts the machine with the configuration on a host with the system's clock
// and no input, runs program and returns its result (HALT's code if it ends
// that way). Returns 2 with a one-line message on standard error when an
// adapter cannot be opened.
int run_headless(const Config& config, const std::function<int()>& program);

}  // namespace platform
