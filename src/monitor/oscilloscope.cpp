// The strobe-response analyser: a high-speed capture of the status and control registers around a strobe.
#include "monitor/velkora.hpp"

namespace monitor {

void SPEEDOSCIL() {}

}  // namespace monitor
