// SPDX-License-Identifier: MIT
// How the recorder's progress line, summary and header write times, sizes and rates.
#pragma once

#include <cstdint>
#include <string>

namespace recorder {

// How a stretch of nanoseconds reads in the progress and summary lines: "0:00:01.250".
std::string elapsed_text(std::uint64_t ns);
// A byte count: "512 B", "1.5 KiB", "12.0 MiB".
std::string size_text(std::uint64_t bytes);
// A sample rate: "999.5 Hz", "10.00 kHz", "3.512 MHz".
std::string rate_text(double hz);

}  // namespace recorder
