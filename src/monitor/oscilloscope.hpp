// SPDX-License-Identifier: MIT
// The strobe-response capture: 700 samples of the status and control registers
// around one pulse on STROBE, and the two capture files that hold them.
//
// The capture and the file writing are separate so that they can run without
// the oscilloscope window as well.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "capture/capture.hpp"
#include "capture/capture_files.hpp"

namespace monitor {

// One capture on the port at adr: STROBE (control bit 0, through BB) is raised
// before the sample OSC_RISE is taken and dropped before OSC_FALL; the control
// register is left with STROBE at 0 and its other bits as they were. Each
// sample is a status read and then a control read, back to back. The port is
// checked before and after, as the main window checks it.
void SAVE_OSC(std::uint16_t adr, capture::Capture& c);

// Writes "demo-u.osc" (the U bytes) and "demo-s.osc" (the S bytes), 700 raw
// bytes each, and "demo.osc.txt", into dir (empty: the current directory), as
// one set (write_capture_files), the period file saying which port and
// adapter took it. Returns the files that could not be written.
std::vector<capture::OscFileError> write_osc_files(const std::string& dir, const capture::Capture& c);

}  // namespace monitor
