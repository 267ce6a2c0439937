// SPDX-License-Identifier: MIT
// A print job that another program on this PC sends to a printer on the port,
// as the port sees it: the job drives the data lines and nSTROBE, the printer
// answers with BUSY and nACK. The bytes of a file (or a built-in text) go out
// one after the other, looped, each in five steps held for STEP_US of bus
// time, slow enough for a recording at 1 kHz to see every step (about 50
// bytes a second):
//   0  the byte on the data lines     3  nACK low, BUSY high
//   1  nSTROBE low                    4  nACK high, BUSY low
//   2  nSTROBE high, BUSY high
// The job runs on bus time from the first access: where the program looked
// away for a while, the job went on meanwhile. What the program writes to the
// data register is overwritten by the job's byte; its control bits other than
// nSTROBE are kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "adapters/simulated.hpp"

namespace platform {

class SimPrintJob : public SimAdapter {
 public:
  static constexpr std::uint64_t STEP_US = 4000;
  static constexpr std::uint64_t STEPS = 5;
  static constexpr std::size_t MAX_JOB_BYTES = std::size_t{1} << 20;
  // The text sent when no file is given.
  static const std::string BUILT_IN;

  // Throws ConfigError when the file cannot be read, is empty or is larger than MAX_JOB_BYTES.
  explicit SimPrintJob(const std::string& path = {});
  std::string name() const override { return name_; }
  const std::string& job() const { return job_; }

 protected:
  void advance(std::uint64_t now) override;
  std::uint8_t status(std::uint64_t now) override;

 private:
  std::uint64_t step() const { return clock_ / STEP_US % STEPS; }
  std::string job_;
  std::string name_;
  bool seen_ = false;
  std::uint64_t start_ = 0, clock_ = 0;  // bus time of the first access; job time
};

std::unique_ptr<Adapter> make_sim_printjob(const AdapterSpec& wanted);

}  // namespace platform
