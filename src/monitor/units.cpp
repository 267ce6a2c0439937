#include "controls/scroll.hpp"
#include "help/help.hpp"
#include "input/akm.hpp"
#include "input/mouse.hpp"
#include "monitor/velkora.hpp"
#include "windos/menus.hpp"

namespace monitor {

void initialise_units() {
  mouse::initialise();
  akm::initialise();
  windos::initialise();
  scroll::initialise();
  help::initialise();
}

}  // namespace monitor
