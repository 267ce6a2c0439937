// SPDX-License-Identifier: MIT
// The calendar clock of the host.
#include "machine/clock.hpp"

#include <time.h>

#include <chrono>
#include <cstdio>

namespace platform {

std::int64_t utc_millis() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

std::string iso8601_utc(std::int64_t millis) {
  // The remainder takes the sign of millis, so adding 1000 keeps ms in 0 … 999 before 1970 too: -1
  // gives 999, and the division below is then exact, giving second -1 (23:59:59.999).
  const std::int64_t ms = ((millis % 1000) + 1000) % 1000;
  const time_t seconds = static_cast<time_t>((millis - ms) / 1000);
  struct tm t {};
  // Fails when the year does not fit struct tm; the caller then gets an empty string.
  if (!::gmtime_r(&seconds, &t)) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(ms));
  return text;
}

std::string local_file_stamp(std::int64_t millis) {
  const time_t seconds = static_cast<time_t>(millis / 1000);
  struct tm t {};
  if (!::localtime_r(&seconds, &t)) return {};
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

}  // namespace platform
