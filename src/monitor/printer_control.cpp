// Printer control: ESC/P commands and a user byte string sent to the printer device.
#include "monitor/velkora.hpp"

namespace monitor {

void UPRAWLENIE() {}

}  // namespace monitor
