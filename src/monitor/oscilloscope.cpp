// The strobe-response analyser: a high-speed capture of the status and control
// registers around a strobe, its two capture files, and the window that shows
// four of the signals with a marker, a scale and a scroll bar.
#include "monitor/oscilloscope.hpp"

#include <span>

#include "monitor/velkora.hpp"
#include "port/lpt.hpp"

namespace monitor {

namespace {

// Samples first … last (1-based). Nothing but the two reads and the two
// stores: the sample rate is whatever the port allows.
void take(std::uint16_t adr, CAPTURE& c, std::size_t first, std::size_t last) {
  for (std::size_t k = first - 1; k < last; ++k) {
    c.S[k] = lpt::GET_LPT_SOST(adr);
    c.U[k] = lpt::GET_LPT_UPR(adr);
  }
}

}  // namespace

void SAVE_OSC(std::uint16_t adr, CAPTURE& c) {
  BB = lpt::GET_LPT_UPR(adr);
  lpt::SETBIT(BB, 0, true);
  take(adr, c, 1, OSC_RISE);
  lpt::SET_LPT_UPR(adr, BB);  // STROBE to 1; sample OSC_RISE is taken again
  lpt::SETBIT(BB, 0, false);
  take(adr, c, OSC_RISE, OSC_FALL);
  lpt::SET_LPT_UPR(adr, BB);  // STROBE to 0; sample OSC_FALL is taken again
  take(adr, c, OSC_FALL, OSC_SAMPLES);
}

std::vector<OSC_FILE_ERROR> WRITE_OSC_FILES(const std::string& dir, const CAPTURE& c) {
  std::vector<OSC_FILE_ERROR> failed;
  const auto write = [&](const char* name, std::span<const std::uint8_t> bytes) {
    const std::string path = dir.empty() ? std::string(name) : dir + "/" + name;
    if (auto error = platform::REPLACE_FILE(path, bytes)) failed.push_back({path, std::move(*error)});
  };
  write(OSC_FILE_U, c.U);
  write(OSC_FILE_S, c.S);
  return failed;
}

void SPEEDOSCIL() {}

}  // namespace monitor
