// One strobe-response capture from a script.
#include "monitor/script_capture.hpp"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "capture/capture_dump.hpp"
#include "monitor/oscilloscope.hpp"
#include "monitor/velkora.hpp"
#include "machine/machine.hpp"
#include "port/lpt.hpp"

namespace monitor {

SCRIPT_RESULT SCRIPT_CAPTURE(const std::string& dir) {
  const auto fail = [](const std::string& text) { return SCRIPT_RESULT{2, "velkora: " + text}; };
  if (!dir.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
      return fail("cannot write the capture into " + dir + ": " +
                  (std::filesystem::exists(dir, ec) ? "not a directory" : "no such directory"));
  }
  lpt::PORT_NOMER = watched_port();
  lpt::PORT_ADRES = lpt::GET_LPT_ADRESS(lpt::PORT_NOMER);
  const std::string port = "LPT" + std::to_string(lpt::PORT_NOMER);
  if (!platform::PORT_PRESENT(lpt::PORT_NOMER)) return fail(port + " has no port");

  CAPTURE c;
  SAVE_OSC(lpt::PORT_ADRES, c);
  const auto failed = WRITE_OSC_FILES(dir, c);
  if (!failed.empty()) {
    std::string text = "cannot write the capture:";
    for (const OSC_FILE_ERROR& f : failed)
      text += (&f == &failed.front() ? " " : "; ") + f.path + ": " + std::strerror(f.error.code);
    return fail(text);
  }
  std::string files;
  for (const char* name : {OSC_FILE_U, OSC_FILE_S, OSC_FILE_INFO})
    files += " " + (dir.empty() ? std::string(name) : dir + "/" + name);
  return {0, port + ":" + files + ", " + std::to_string(OSC_SAMPLES) + " samples at " +
                 ns_per_sample_text(c.NS) + " ns per sample"};
}

}  // namespace monitor
