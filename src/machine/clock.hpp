// SPDX-License-Identifier: MIT
// The calendar clock of the host.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Milliseconds since 1970-01-01 00:00 UTC. Cheap: read it where time matters
// and format it later.
std::int64_t utc_millis();

// Such a time as ISO 8601 in UTC with milliseconds: "2026-12-24T05:06:07.123Z".
std::string iso8601_utc(std::int64_t millis);

// Such a time in the local time zone for a file name: "20261224-060607".
std::string local_file_stamp(std::int64_t millis);

}  // namespace platform
