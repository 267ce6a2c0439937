// SPDX-License-Identifier: MIT
// A real port through the kernel's parport device (/dev/parportN).
//
// The port is claimed exclusively for the whole run and released on every way
// out: the destructor, and the fatal-signal path (release_all is one of the
// signal handlers' clean-up routines).
//
// Registers: data through PPRDATA/PPWDATA; status through PPRSTATUS (a status
// write is ignored, as the hardware ignores it); control bits 0–3 through
// PPRCONTROL/PPWCONTROL, bit 5 (data direction) through PPDATADIR. PPRCONTROL
// gives the driver's copy of the four lines, not the chip: a control read gives
// bits 0–3 from that copy, bit 5 as last written, bit 4 (interrupt enable) as
// the driver set it at the claim (on), and bits 6 and 7 set, as the unused bits
// of a PC port's control register read back. Bit 4 cannot be written.
//
// A request that fails while the program runs (the device is gone: EIO,
// ENODEV) latches the fault: from then on reads give FFh and writes are
// ignored. A port that the kernel removed (a USB adapter pulled out) fails no
// register request, it reads 00h; failed() asks the kernel whether the port is
// still there, and latches the fault if not.
#pragma once

#include <memory>
#include <string>

#include "adapters/simulated.hpp"
#include "common/register_map.hpp"
#include "common/system_call.hpp"

namespace platform {

class PpdevAdapter final : public Adapter {
 public:
  // Opens and claims the device; throws ConfigError naming the device, what
  // is wrong and what to do.
  explicit PpdevAdapter(std::string path);
  ~PpdevAdapter() override;
  PpdevAdapter(const PpdevAdapter&) = delete;
  PpdevAdapter& operator=(const PpdevAdapter&) = delete;

  std::uint8_t read(int reg, std::uint64_t now) override;
  void write(int reg, std::uint8_t value, std::uint64_t now) override;
  std::string name() const override { return "ppdev:" + path_; }
  bool failed() const override;
  bool real() const override { return true; }
  // Under the exclusive claim the control register is the driver's copy of
  // this program's writes, and the data register in the output direction the
  // latch this program set: only the status (and the data when reversed) can
  // change by itself.
  LiveRegisters live_registers() const override;
  void sample(std::uint8_t (&regs)[register_map::REGISTERS], LiveRegisters live, std::uint64_t now) override;
  void sample_block(std::uint8_t (*out)[register_map::REGISTERS], std::size_t n, LiveRegisters live,
                    std::uint64_t now) override;

  // Releases and closes every claimed port; async-signal-safe. A destructor
  // that comes afterwards does nothing more.
  static void release_all();

 private:
  // Marks the adapter failed when the request failed; the value read, or FFh.
  void check(const Result<>& done);
  std::uint8_t check(const Result<std::uint8_t>& read);
  std::string path_;
  Fd fd_;
  mutable bool failed_ = false;
  // The last control byte written, bit 4 as the driver has it: the claim
  // enables the port's interrupt. Bits 4 and 5 are read back from it.
  std::uint8_t control_ = register_map::CONTROL_AT_RESET | register_map::CONTROL_IRQ;
};

std::unique_ptr<Adapter> make_ppdev(const AdapterSpec& wanted);

// Where opening a device failed: the open, the question for the port's modes
// (the first request), or the exclusive claim.
enum class PpdevStep { Open, Modes, Claim };
// The one-line reason and remedy for a device that failed at the step with the errno.
std::string ppdev_problem(const std::string& path, int error, PpdevStep step);

}  // namespace platform
