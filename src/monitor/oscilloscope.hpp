// The strobe-response capture: 700 samples of the status and control registers
// around one pulse on STROBE, and the two capture files that hold them.
//
// The capture and the file writing are separate so that they can run without
// the oscilloscope window as well.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.hpp"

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

// One capture on the port at adr: STROBE (control bit 0, through BB) is raised
// before the sample OSC_RISE is taken and dropped before OSC_FALL; the control
// register is left with STROBE at 0 and its other bits as they were. Each
// sample is a status read and then a control read, back to back.
void SAVE_OSC(std::uint16_t adr, CAPTURE& c);

// The capture files, in the order they are written: U, then S, then the
// period file (key=value lines: port, adapter, time, duration, ns per sample).
inline constexpr const char* OSC_FILE_U = "demo-u.osc";
inline constexpr const char* OSC_FILE_S = "demo-s.osc";
inline constexpr const char* OSC_FILE_INFO = "demo.osc.txt";

struct OSC_FILE_ERROR {
  std::string path;  // as it was written to
  platform::FileError error;
};

// Writes "demo-u.osc" (the U bytes) and then "demo-s.osc" (the S bytes), 700
// raw bytes each, and then "demo.osc.txt", into dir (empty: the current
// directory). Each file replaces its old one in one step, so a failure leaves
// the old file as it was; a failed file does not keep the next from being
// written. Returns the files that could not be written.
std::vector<OSC_FILE_ERROR> WRITE_OSC_FILES(const std::string& dir, const CAPTURE& c);

}  // namespace monitor
