// SPDX-License-Identifier: MIT
// A real port by direct I/O at its base address (io:0xADDR), for a machine
// without the parport device. Needs root or CAP_SYS_RAWIO; access is granted
// for exactly the three registers and given back at the end.
//
// The address is checked against /proc/ioports first: a range that the kernel
// gives to another device (the keyboard controller at 60h, a serial port) is
// refused, naming it, unless the user names that device in
// io:0xADDR:override=NAME; a parallel port's range is taken with a warning
// that its driver (parport_pc) drives the same registers; a range that no
// device has, or a list whose addresses are hidden, with a warning.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "adapters/simulated.hpp"
#include "common/register_map.hpp"

namespace platform {

class IoAdapter final : public Adapter {
 public:
  // Throws ConfigError when the address belongs to another device or the
  // kernel refuses the access.
  explicit IoAdapter(const AdapterSpec& wanted);
  ~IoAdapter() override;
  IoAdapter(const IoAdapter&) = delete;
  IoAdapter& operator=(const IoAdapter&) = delete;

  std::uint8_t read(int reg, std::uint64_t now) override;
  void write(int reg, std::uint8_t value, std::uint64_t now) override;
  std::string name() const override { return text_; }
  bool real() const override { return true; }
  std::string warning() const override { return warning_; }
  // Another program may write any of the three: all are read, one inb each.
  void sample(std::uint8_t (&regs)[register_map::REGISTERS], LiveRegisters live, std::uint64_t now) override;
  void sample_block(std::uint8_t (*out)[register_map::REGISTERS], std::size_t n, LiveRegisters live,
                    std::uint64_t now) override;

 private:
  std::uint16_t base_;
  std::string text_;
  std::string warning_;
};

std::unique_ptr<Adapter> make_io(const AdapterSpec& wanted);

// What /proc/ioports (under wanted.device_root) says of the address: why it is
// refused, or what the user should know about it (one of them, or neither).
struct IoAddressCheck {
  std::string refusal, warning;
};
IoAddressCheck check_io_address(const AdapterSpec& wanted);

}  // namespace platform
