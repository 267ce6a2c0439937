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

namespace monitor {

inline constexpr std::size_t OSC_SAMPLES = 700;
inline constexpr std::size_t OSC_RISE = 100;  // the first sample taken with STROBE at 1
inline constexpr std::size_t OSC_FALL = 200;  // the first sample taken after the pulse

// Sample k (1 … 700) is S[k − 1], U[k − 1].
struct CAPTURE {
  std::array<std::uint8_t, OSC_SAMPLES> S{};  // status register
  std::array<std::uint8_t, OSC_SAMPLES> U{};  // control register
  // Where and when, for the period file: the port's base address, the host time
  // from before sample 1 to after sample 700 (ns), and the UTC time (ms since 1970).
  std::uint16_t ADR = 0;
  std::uint64_t NS = 0;
  std::int64_t WHEN = 0;
};

// The capture files, in the order they are written: U, then S, then the
// period file (key=value lines: port, adapter, time, duration, ns per sample).
inline constexpr const char* OSC_FILE_U = "demo-u.osc";
inline constexpr const char* OSC_FILE_S = "demo-s.osc";
inline constexpr const char* OSC_FILE_INFO = "demo.osc.txt";

struct OSC_FILE_ERROR {
  std::string path;  // as it was written to
  platform::FileError error;
};

}  // namespace monitor
