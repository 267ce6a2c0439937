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

// Creates or replaces the file with the bytes; false on any failure (nothing
// is left half-written under the name).
bool WRITE_FILE(const std::string& name, std::span<const std::uint8_t> bytes);

// The file's bytes, at most max_bytes of them; nullopt when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> READ_FILE(const std::string& name, std::size_t max_bytes);

// Where a data file of the program is: the name itself if it exists (relative
// to the current directory), else beside the executable, else in the installed
// data directory. Empty when none has it.
std::string FIND_DATA_FILE(const std::string& name);

}  // namespace platform
