// The register editor: data, status and control edited as numbers and written back together.
#include "monitor/velkora.hpp"

namespace monitor {

void EDT() {}

}  // namespace monitor
