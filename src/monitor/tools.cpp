// The tool windows that have not been built yet: their menu items and keys
// are wired into the main loop already and open nothing for now. Each moves to
// its own source file when it is written.
#include "monitor/velkora.hpp"

namespace monitor {

void EDT() {}
void SPEEDOSCIL() {}
void INT17TRASE() {}
void UPRAWLENIE() {}

}  // namespace monitor
