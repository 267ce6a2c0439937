// SPDX-License-Identifier: MIT
// Parallel adapters: the three registers behind a port's base address.
//
// Simulated adapters run on simulated bus time (bus_micros): every register
// access advances it by 1 µs, so a capture gives the same picture on every run;
// the host clock advances it too, so an idle printer settles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "adapters/printer_file.hpp"
#include "common/config.hpp"
#include "common/register_map.hpp"

namespace platform {

// The registers a sampling loop must read at every sample: those that can
// change without a write of this program. The others it reads at the start
// and again after each of the program's writes.
struct LiveRegisters {
  bool data = true, status = true, control = true;
  int count() const { return int{data} + int{status} + int{control}; }
};

class Adapter {
 public:
  virtual ~Adapter() = default;
  // reg 0 = data, 1 = status, 2 = control; now = bus time in µs.
  virtual std::uint8_t read(int reg, std::uint64_t now) = 0;
  virtual void write(int reg, std::uint8_t value, std::uint64_t now) = 0;
  virtual std::string name() const = 0;
  // True once the device failed while the program ran (a USB adapter pulled
  // out): from then on reads give FFh and writes are ignored.
  virtual bool failed() const { return false; }
  // A real port: waits on it are made in real time rather than in bus cycles.
  virtual bool real() const { return false; }
  // Empty, or what the user should know about the port before using it (one
  // line: another driver drives it too, its address could not be checked).
  virtual std::string warning() const { return {}; }
  // What can change by itself; all three unless the adapter knows better.
  virtual LiveRegisters live_registers() const { return {}; }
  // Reads the live registers into regs (indexed by register), in one call;
  // now is the bus time of the first read, each read one more. A device that
  // failed reads FFh in every register.
  virtual void sample(std::uint8_t (&regs)[register_map::REGISTERS], LiveRegisters live, std::uint64_t now) {
    for (int r = 0; r < register_map::REGISTERS; ++r) {
      const bool wanted = r == register_map::DATA ? live.data : r == register_map::STATUS ? live.status : live.control;
      if (wanted) regs[r] = read(r, now++);
    }
  }
  // n samples back to back into out; out[0] holds the registers that are not
  // live, and each later sample starts from the one before it.
  virtual void sample_block(std::uint8_t (*out)[register_map::REGISTERS], std::size_t n, LiveRegisters live,
                            std::uint64_t now) {
    const auto per = static_cast<std::uint64_t>(live.count());
    for (std::size_t i = 0; i < n; ++i, now += per) {
      if (i > 0)
        for (int r = 0; r < register_map::REGISTERS; ++r) out[i][r] = out[i - 1][r];
      sample(out[i], live, now);
    }
  }
};

// Data and control read back the last byte written (00h and 0Ch at start);
// writes to the status register are ignored. With control bit 5 set the data
// lines read in: the data register reads what the device drives (data_in),
// and the byte written stays latched for when the port drives them again.
class SimAdapter : public Adapter {
 public:
  std::uint8_t read(int reg, std::uint64_t now) override;
  void write(int reg, std::uint8_t value, std::uint64_t now) override;
  std::uint8_t data() const { return data_; }
  std::uint8_t control() const { return control_; }

 protected:
  // Called with the bus time before every register access.
  virtual void advance(std::uint64_t now) { (void)now; }
  virtual std::uint8_t status(std::uint64_t now) = 0;
  // The data lines as the device drives them while the port reads them in;
  // lines that nothing drives float high.
  virtual std::uint8_t data_in(std::uint64_t now) {
    (void)now;
    return 0xFF;
  }
  bool data_input() const { return (control_ & register_map::CONTROL_REVERSE) != 0; }
  virtual void control_written(std::uint8_t old_value, std::uint8_t new_value, std::uint64_t now) {
    (void)old_value, (void)new_value, (void)now;
  }
  std::uint8_t data_ = register_map::DATA_AT_RESET;
  std::uint8_t control_ = register_map::CONTROL_AT_RESET;
};

// Nothing plugged in: status reads 7Fh, every input floating high (BUSY is
// inverted by the port); the data lines read in float high too.
class SimUnplugged : public SimAdapter {
 public:
  std::string name() const override { return "sim-unplugged"; }

 protected:
  std::uint8_t status(std::uint64_t) override { return 0x7F; }
};

// A loopback plug: each status line wired to an output (register_map::loopback_status):
// 1-13, 14-12, 16-10, 17-11, 2-15. Nothing drives the data lines read in.
class SimLoopback : public SimAdapter {
 public:
  std::string name() const override { return "sim-loopback"; }

 protected:
  std::uint8_t status(std::uint64_t) override;
};

// A ready printer (status DFh). A STROBE pulse (control bit 0 written 1 after 0)
// latches the data byte (appended to the spool file, if any); 10 µs later BUSY
// is raised for 150 µs, then ACK is pulsed low for 5 µs. INIT (control bit 2
// written 0) keeps it busy for 2 ms. Tests can take it out of paper, off line
// or into an error state.
//
// The spool file is opened once, without waiting (a FIFO without a reader is
// refused at once), and stays open. A byte the spool does not take within the
// printer time-out (a FIFO nobody reads, a reader that has gone, a full disk)
// is not latched and puts the printer into the error state; INIT opens the
// spool again and, if that works, clears it.
//
// While the program reads the port back to back (a capture), the printer runs
// on bus time exactly. A pause between accesses longer than IDLE_GAP (the
// program was idle) moves the handshake on by one phase at most: the printer
// finishes the phase it is in and starts the next one at that access. So an
// idle printer settles, and a slow sampler, such as the live trace, which reads
// the port a few times a second, or a recording or --wait at the default 1000
// samples a second (pauses of about 1 ms), still sees each phase (BUSY, then
// ACK) once.
class SimPrinter : public SimAdapter {
 public:
  static constexpr std::uint64_t BUSY_DELAY = 10, BUSY_TIME = 150, ACK_TIME = 5, INIT_TIME = 2000;
  static constexpr std::uint64_t IDLE_GAP = 500;
  // Throws ConfigError when the spool file cannot be opened.
  explicit SimPrinter(std::string spool_path = {});
  std::string name() const override { return "sim-printer"; }

  void set_paper_out(bool v) { paper_out_ = v; }
  void set_offline(bool v) { offline_ = v; }
  void set_error(bool v) { error_ = v; }
  const std::string& received() const { return received_; }  // every byte latched

 protected:
  std::uint8_t status(std::uint64_t now) override;
  void control_written(std::uint8_t old_value, std::uint8_t new_value, std::uint64_t now) override;
  void advance(std::uint64_t now) override;

 private:
  // Printer time left until the current phase of the handshake (or of INIT)
  // ends; none when the printer is idle.
  std::uint64_t phase_left() const;
  std::uint64_t clock_ = 0;     // the printer's own time
  std::uint64_t last_now_ = 0;  // bus time of the last access
  bool seen_ = false;
  Result<void, FileError> open_spool();
  std::string spool_path_;
  PrinterFile spool_;
  bool spool_failed_ = false;  // the spool took no byte: shown as the error state
  std::string received_;
  bool paper_out_ = false, offline_ = false, error_ = false;
  std::uint64_t strobe_at_ = 0;
  bool strobed_ = false;
  std::uint64_t init_until_ = 0;
};

// The simulated adapters as the adapter table makes them; make_sim_printer
// throws ConfigError when the spool file cannot be opened for appending.
std::unique_ptr<Adapter> make_sim_printer(const AdapterSpec& wanted);
std::unique_ptr<Adapter> make_sim_loopback(const AdapterSpec& wanted);
std::unique_ptr<Adapter> make_sim_unplugged(const AdapterSpec& wanted);

}  // namespace platform
