// SPDX-License-Identifier: MIT
// The strobe-response capture as data: 700 samples of the status and control
// registers around one pulse on STROBE, where and when it was taken, and the
// names of the capture files that hold it. The capture itself and the writing
// of its files are in monitor/oscilloscope.hpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/files.hpp"

namespace capture {

inline constexpr std::size_t OSC_SAMPLES = 700;
inline constexpr std::size_t OSC_RISE = 100;  // the first sample taken with STROBE at 1
inline constexpr std::size_t OSC_FALL = 200;  // the first sample taken after the pulse

// Sample k (1 … 700) is S[k − 1], U[k − 1].
struct Capture {
  std::array<std::uint8_t, OSC_SAMPLES> S{};  // status register
  std::array<std::uint8_t, OSC_SAMPLES> U{};  // control register
  // Where and when, for the period file: the port's base address, the time
  // from before sample 1 to after sample 700 (ns), and the UTC time (ms since 1970).
  std::uint16_t address = 0;
  std::uint64_t duration_ns = 0;
  std::int64_t utc_ms = 0;
  // The time base. A simulated port runs on bus time: two register accesses
  // of 1 µs a sample, the same on every run. A real port's samples are placed
  // by the host's clock, read before sample 1, before samples 100 and 200 are
  // taken for good, and after sample 700 (ns from the first).
  bool simulated = false;
  std::array<std::uint64_t, 4> stamps{};
  // Why the samples cannot be trusted: the port failed (English, one line);
  // empty when it answered. `taken` is false when it had failed before the
  // capture, which then took no sample and wrote nothing to the port.
  std::string fault;
  bool taken = false;
};

// The capture files, in the order they take their names: U, then S, then the
// period file (key=value lines: port, adapter, time, capture id, time base, fault).
inline constexpr const char* OSC_FILE_U = "demo-u.osc";
inline constexpr const char* OSC_FILE_S = "demo-s.osc";
inline constexpr const char* OSC_FILE_INFO = "demo.osc.txt";

struct OscFileError {
  std::string path;  // as it was written to
  platform::FileError error;
};

}  // namespace capture
