// SPDX-License-Identifier: MIT
// The abstract base of every control and window.
#pragma once

namespace windos {

class TCONTROL {
 public:
  virtual ~TCONTROL() = default;
  virtual void CLOSE() {}     // ends the object (never draws)
  virtual void MENEDGER() {}  // handles the current event
  virtual void DRAW() {}      // draws the control
};

}  // namespace windos
