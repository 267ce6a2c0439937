// The printer-service tracer: calls the printer service with chosen registers and decodes the answer.
#include "monitor/velkora.hpp"

namespace monitor {

void INT17TRASE() {}

}  // namespace monitor
