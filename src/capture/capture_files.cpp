// SPDX-License-Identifier: MIT
// The capture's three files as one set.
#include "capture/capture_files.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "common/files.hpp"

namespace capture {

// Writes a capture's raw register bytes and its period text as one set, and prepares failures and
// the directory for messages. The result is empty on success; otherwise each failure's index is
// turned back into the path it was written to. failures_by_reason then merges that list by reason.
std::vector<OscFileError> write_capture_files(const std::string& dir, const Capture& c, const CaptureInfo& info) {
  const auto path = [&](const char* name) { return dir.empty() ? std::string(name) : dir + "/" + name; };
  const std::string text = capture_info_text(info);
  // The period file takes its name last: it is never newer than the raw files.
  const std::array<platform::FileBytes, 3> files{{
      {path(OSC_FILE_U), c.U},
      {path(OSC_FILE_S), c.S},
      {path(OSC_FILE_INFO), {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}},
  }};
  std::vector<OscFileError> failed;
  for (platform::SetFailure& f : platform::replace_files(files))
    failed.push_back({files[f.index].name, std::move(f.error)});
  return failed;
}

std::vector<std::pair<std::string, std::string>> failures_by_reason(const std::vector<OscFileError>& failed,
                                                                    bool english) {
  std::vector<std::pair<std::string, std::string>> groups;  // files, reason
  for (const OscFileError& f : failed) {
    // Without a slash, rfind gives npos, and adding 1 wraps to 0, which keeps the whole name.
    const std::string name = f.path.substr(f.path.rfind('/') + 1);
    const std::string& reason = english ? f.error.cause : f.error.reason;
    // A linear search instead of a map keeps the reasons in the order they first occur.
    auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& x) { return x.second == reason; });
    if (g == groups.end())
      groups.emplace_back(name, reason);
    else
      g->first += ", " + name;
  }
  return groups;
}

std::string capture_place(const std::string& dir) {
  if (!dir.empty()) return dir;
  // With an error code, current_path reports failure without throwing, and "." stands in for the
  // name.
  std::error_code ec;
  const std::string cwd = std::filesystem::current_path(ec).string();
  return ec ? std::string(".") : cwd;
}

}  // namespace capture
