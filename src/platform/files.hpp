// Files of the runtime: whole-file writes and reads, and where data files are found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Why a file operation failed: the system's error number and its reason as a
// Russian text (CP866), fit for a message box.
struct FileError {
  int code = 0;
  std::string reason;
};

// Creates or replaces the file with the bytes, in one step: they go to a
// temporary file in the same directory, which is flushed to the disk and then
// renamed over the name. nullopt on success. On a failure the old file under
// the name is as it was and the temporary file is gone.
std::optional<FileError> REPLACE_FILE(const std::string& name, std::span<const std::uint8_t> bytes);

// REPLACE_FILE that only tells whether it worked.
bool WRITE_FILE(const std::string& name, std::span<const std::uint8_t> bytes);

// The Russian reason for a system error number (CP866).
std::string FILE_ERROR_TEXT(int code);

// The file's bytes, at most max_bytes of them; nullopt when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> READ_FILE(const std::string& name, std::size_t max_bytes);

// Where a data file of the program is: the name itself if it exists (relative
// to the current directory), else beside the executable, else in the installed
// data directory. Empty when none has it.
std::string FIND_DATA_FILE(const std::string& name);

}  // namespace platform
