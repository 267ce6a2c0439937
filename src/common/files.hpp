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

// Why a file could not be used as a data file.
enum class FILEFAULT {
  NONE,       // read
  MISSING,    // no such file
  DENIED,     // no permission to read it
  DIRECTORY,  // a directory
  SPECIAL,    // not a regular file: a FIFO, a device or a socket (never read)
  READFAIL,   // opened, but reading failed
};

struct TDATAFILE {
  std::vector<std::uint8_t> BYTES;         // the bytes read (at most max_bytes)
  FILEFAULT FAULT = FILEFAULT::MISSING;    // NONE when BYTES hold the file
  int CODE = 0;  // the system's error number of a DENIED or READFAIL (EISDIR for a DIRECTORY)
  std::string PATH;  // the file read; on failure the first place that holds something
                     // unusable (its FAULT), or empty when every place was MISSING
};

// The places a data file of the program is looked for, in this order:
//   1. the name itself, relative to the current directory;
//   2. beside the executable;
//   3. the data directory relative to the executable (<bin>/../share/velkora),
//      which is where an install puts it under any prefix;
//   4. the data directory of the configured install prefix.
// A name with a '/' is only the name itself. Repeated places are listed once.
std::vector<std::string> DATA_FILE_PLACES(const std::string& name);

// The first of places that is a readable regular file. Places that are missing
// or unusable (no permission, a directory, a FIFO or device) are skipped; a
// FIFO is never opened for reading, so a lookup cannot block.
TDATAFILE READ_FIRST_USABLE(const std::vector<std::string>& places, std::size_t max_bytes);

// READ_FIRST_USABLE over DATA_FILE_PLACES(name).
TDATAFILE READ_DATA_FILE(const std::string& name, std::size_t max_bytes);

}  // namespace platform
