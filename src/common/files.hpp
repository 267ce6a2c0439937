// SPDX-License-Identifier: MIT
// Files of the runtime: whole-file writes and reads, and where data files are found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/system_call.hpp"

namespace platform {

// Why a file operation failed: the system's error number (0 when the name
// holds something that is no regular file), its reason as a Russian text
// (CP866) for a message box, the same in English for command lines, and the
// call that failed. What opens or replaces a file by its name returns one
// (Result<T, FileError>); what works on an open descriptor returns a SysError,
// which file_error turns into one, so one failure reads alike everywhere.
struct FileError {
  int code = 0;
  std::string reason;
  std::string cause;
  const char* call = "";
};

// The FileError of a failed call: its reasons from the error number.
FileError file_error(SysError e);
// The FileError for a name that holds mode's kind of file, which is no regular
// file: a directory reads as EISDIR, the others by their kind with code 0.
FileError not_regular_file(unsigned mode);

// Files written by the program replace what is under their names by these rules:
// - a name that holds no regular file (a directory, FIFO, device or socket) is
//   refused with its reason and left alone;
// - a symlink's target is replaced and the link stays (not a link in a shared
//   sticky directory such as /tmp that belongs to another user);
// - the old file's permission bits (and, for root, its owner) are kept; a new
//   file gets the umask's mode;
// - the bytes go to a temporary file in the target's directory, unnamed where
//   the file system allows (O_TMPFILE), flushed to the disk, and only then take
//   the name; an unnamed one is linked through /proc, else by its descriptor,
//   else (no /proc and no CAP_DAC_READ_SEARCH) the bytes go to a named one;
//   a write that fails leaves the old file as it was, and a file size limit
//   fails the write instead of ending the program;
// - every directory that took a name is synced, and a sync that fails fails
//   the write of each file renamed into it (its new contents are in place,
//   but may not survive a crash);
// - no temporary file outlives the write: each is removed on a failure and by
//   the ending signals' cleanup, and where one must be named, old ones of the
//   program's own pattern that a killed process left are swept first.
struct FileBytes {
  std::string name;
  std::span<const std::uint8_t> bytes;
};
struct SetFailure {
  std::size_t index;  // of the file in the set
  FileError error;
};
// Replaces the files as one set: every new file is complete before the first
// takes its name, in the order given, so a failure before that leaves every
// old file as it was. Returns the files that failed (empty: all replaced).
std::vector<SetFailure> replace_files(std::span<const FileBytes> files);

// One file by the same rules.
Result<void, FileError> replace_file(const std::string& name, std::span<const std::uint8_t> bytes);

// Where bytes written under name go by the rules above: the name itself, or
// the end of its chain of symlinks, and whether a regular file is there now.
// Refused as replace_file refuses it: a name that holds no regular file, a
// symlink that the protected-symlink rule does not follow.
struct WriteTarget {
  std::string path;
  bool exists = false;
};
Result<WriteTarget, FileError> write_target(const std::string& name);

// replace_file that only tells whether it worked.
bool write_file(const std::string& name, std::span<const std::uint8_t> bytes);

// Removes, from dir, the temporaries of the program's pattern whose process
// has ended (or that are older than an hour); returns how many.
int sweep_temporaries(const std::string& dir);
// The name (no directory) has the pattern of the program's temporary files.
bool is_temporary_name(std::string_view name);
// Unnamed temporaries where the file system has them (the default); off, every
// temporary is named from the start, as on file systems without (for tests).
void use_unnamed_temporaries(bool on);

// The Russian reason for a system error number (CP866).
std::string file_error_text(int code);

// Writes all n bytes to fd, again after a signal; a write that takes nothing
// fails with EIO.
Result<> write_all(int fd, const void* data, std::size_t n);

// A small file of the system (under /proc or /sys, or the same under a
// fixture root), at most max_bytes of it. It is opened without waiting, and
// only a regular file is read: a FIFO, a device or a directory there fails as
// a missing file would (ENOENT), so that a lookup can never block.
Result<std::string> read_system_file(const std::string& path, std::size_t max_bytes = std::size_t{1} << 20);

// The file's bytes, at most max_bytes of them; nullopt when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> read_file(const std::string& name, std::size_t max_bytes);

// Why a file could not be used as a data file.
enum class FileFault {
  NONE,       // read
  MISSING,    // no such file
  DENIED,     // no permission to read it
  DIRECTORY,  // a directory
  SPECIAL,    // not a regular file: a FIFO, a device or a socket (never read)
  READFAIL,   // opened, but reading failed
};

struct DataFile {
  std::vector<std::uint8_t> bytes;       // the bytes read (at most max_bytes)
  FileFault fault = FileFault::MISSING;  // NONE when `bytes` hold the file
  int code = 0;  // the system's error number of a DENIED or READFAIL (EISDIR for a DIRECTORY)
  std::string path;  // the file read; on failure the first place that holds something
                     // unusable (its fault), or empty when every place was MISSING
};

// The places a data file of the program is looked for, in this order:
//   1. the name itself, relative to the current directory;
//   2. beside the executable;
//   3. the data directory relative to the executable (<bin>/../share/velkora),
//      which is where an install puts it under any prefix;
//   4. the data directory of the configured install prefix.
// A name with a '/' is only the name itself. Repeated places are listed once.
std::vector<std::string> data_file_places(const std::string& name);

// The places of a language's compiled catalogue (velkora.mo), in this order:
//   1. locale/<language>/LC_MESSAGES/ beside the executable (the build tree);
//   2. the locale directory relative to the executable (<bin>/../share/locale);
//   3. the locale directory of the configured install prefix.
std::vector<std::string> catalogue_places(const std::string& language);

// The first of places that is a readable regular file. Places that are missing
// or unusable (no permission, a directory, a FIFO or device) are skipped; a
// FIFO is never opened for reading, so a lookup cannot block.
DataFile read_first_usable(const std::vector<std::string>& places, std::size_t max_bytes);

// read_first_usable over data_file_places(name).
DataFile read_data_file(const std::string& name, std::size_t max_bytes);

}  // namespace platform
