// SPDX-License-Identifier: MIT
// The watched port as the pins library reaches it: every access goes through
// the machine's I/O bus, so the register panel, the trace and a recording see
// the same register changes.
#pragma once

#include "pins/connector.hpp"
#include "machine/machine.hpp"

namespace monitor {

class WatchedPort final : public pins::Port {
 public:
  explicit WatchedPort(platform::word base) : base_(base) {}
  std::uint8_t read(int reg) override { return platform::PORT_IN(static_cast<platform::word>(base_ + reg)); }
  void write(int reg, std::uint8_t value) override {
    platform::PORT_OUT(static_cast<platform::word>(base_ + reg), value);
  }
  using pins::Port::write;

 private:
  platform::word base_;
};

}  // namespace monitor
