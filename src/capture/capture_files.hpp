// SPDX-License-Identifier: MIT
// The capture's three files as one set, by the program's file rules
// (platform::replace_files): the two raw register files and the period file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "capture/capture.hpp"
#include "capture/capture_dump.hpp"

namespace capture {

// Writes OSC_FILE_U (the U bytes), OSC_FILE_S (the S bytes) and OSC_FILE_INFO
// (capture_info_text of info) into dir (empty: the current directory) as one
// set: all three are complete before the first takes its name, so a failed
// write leaves the old set as it was. They take their names in that order, the
// period file last: a process killed between the renames leaves new raw files
// beside the old period file, whose capture_id then tells the mixed set (which
// osc2vcd refuses). Returns the files that could not be written.
std::vector<OscFileError> write_capture_files(const std::string& dir, const Capture& c, const CaptureInfo& info);

// The failed files by reason: "demo-u.osc, demo-s.osc" and the reason (the
// Russian one, or the English cause), in the order they first fail.
std::vector<std::pair<std::string, std::string>> failures_by_reason(const std::vector<OscFileError>& failed,
                                                                    bool english);

// A directory as messages name it: "" is the current one, as an absolute path.
std::string capture_place(const std::string& dir);

}  // namespace capture
