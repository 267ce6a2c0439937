// SPDX-License-Identifier: MIT
// Times, sizes and rates as the recorder writes them.
#include "recorder/record_text.hpp"

#include <cstdio>

namespace recorder {

namespace {

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

std::string elapsed_text(std::uint64_t ns) {
  const std::uint64_t ms = ns / 1'000'000;
  char text[48];
  std::snprintf(text, sizeof text, "%llu:%02u:%02u.%03u", static_cast<unsigned long long>(ms / 3'600'000),
                static_cast<unsigned>(ms / 60'000 % 60), static_cast<unsigned>(ms / 1000 % 60),
                static_cast<unsigned>(ms % 1000));
  return text;
}

std::string size_text(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  if (bytes < 1024ULL * 1024) return fixed(static_cast<double>(bytes) / 1024, 1) + " KiB";
  if (bytes < 1024ULL * 1024 * 1024) return fixed(static_cast<double>(bytes) / (1024.0 * 1024), 1) + " MiB";
  return fixed(static_cast<double>(bytes) / (1024.0 * 1024 * 1024), 2) + " GiB";
}

std::string rate_text(double hz) {
  if (hz >= 1e6) return fixed(hz / 1e6, 3) + " MHz";
  if (hz >= 1e4) return fixed(hz / 1e3, 2) + " kHz";
  return fixed(hz, 1) + " Hz";
}

}  // namespace recorder
