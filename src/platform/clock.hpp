// The calendar clock of the host.
#pragma once

#include <string>

namespace platform {

// The current time in UTC as ISO 8601 with milliseconds: "2026-12-24T05:06:07.123Z".
std::string UTC_TIMESTAMP();

}  // namespace platform
