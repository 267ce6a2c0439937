// A real port by direct I/O at its base address (io:0xADDR), for a machine
// without the parport device. Needs root or CAP_SYS_RAWIO; access is granted
// for exactly the three registers and given back at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "adapters/simulated.hpp"

namespace platform {

class IoAdapter final : public Adapter {
 public:
  // Throws ConfigError when the kernel refuses the access.
  IoAdapter(std::uint16_t base, std::string text);
  ~IoAdapter() override;
  IoAdapter(const IoAdapter&) = delete;
  IoAdapter& operator=(const IoAdapter&) = delete;

  std::uint8_t read(int reg, std::uint64_t now) override;
  void write(int reg, std::uint8_t value, std::uint64_t now) override;
  std::string name() const override { return text_; }
  bool real() const override { return true; }

 private:
  std::uint16_t base_;
  std::string text_;
};

std::unique_ptr<Adapter> make_io(const AdapterSpec& wanted);

}  // namespace platform
