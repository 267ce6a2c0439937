// SPDX-License-Identifier: MIT
// One recording from its first sample to its summary: the sampling loop on
// its absolute schedule (or as fast as the port answers), the trigger, the
// file's housekeeping, the progress line and the ending.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/config.hpp"
#include "common/progress_line.hpp"
#include "machine/io_bus.hpp"
#include "recorder/pre_trigger_ring.hpp"
#include "recorder/recorder.hpp"
#include "recorder/trigger.hpp"
#include "recorder/vcd_recording.hpp"

namespace recorder {

class Session {
 public:
  Session(const platform::RecordOptions& options, std::optional<Trigger> trigger, unsigned port,
          std::uint16_t base, std::string name, std::int64_t start_ms);

  Outcome run();

 private:
  enum class Ending { Running, Duration, Changes, Stopped, PortFailed, WriteFailed };

  capture::PortSample read();
  std::string port_name() const { return "LPT" + std::to_string(port_); }
  // The time stamp of host time ns: at a fixed rate, that of the deadline of
  // the period that holds it; at the maximum rate, the time since the first sample.
  std::uint64_t stamp(std::uint64_t ns) const;
  // Deadline k of the absolute schedule (host time), its time stamp, and the
  // period that holds time ns.
  std::uint64_t deadline(std::uint64_t k) const;
  std::uint64_t deadline_stamp(std::uint64_t k) const { return (deadline(k) - t0_) / unit_ns_; }
  std::uint64_t period_of(std::uint64_t ns) const;
  // The time unit for the maximum rate: measured on a few reads before the first sample.
  std::uint64_t measured_unit();
  void run_at_rate();
  void run_at_max();
  void take(const capture::PortSample& s, std::uint64_t now);
  void change(const capture::PortSample& s, std::uint64_t now);
  void write_first(const Stamped& s);
  void housekeeping(std::uint64_t now);
  void flush();
  void end(Ending why, std::uint64_t now) {
    if (ending_ == Ending::Running) ending_ = why, end_ns_ = now;
  }
  void draw_progress(std::uint64_t now);
  std::string ended_text() const;
  std::string gaps_text() const;
  Outcome finish();

  const platform::RecordOptions& o_;
  std::optional<Trigger> trigger_;
  unsigned port_;
  std::uint16_t base_;
  std::string name_;
  std::int64_t start_ms_;
  std::uint64_t unit_ns_ = 1;  // ns per time unit of the dump
  PreTriggerRing ring_;
  platform::PortSampler sampler_;
  VcdRecording dump_;
  platform::ProgressLine progress_;
  bool progress_drawn_ = false;
  std::uint64_t t0_ = 0, last_ns_ = 0, end_ns_ = 0;
  std::uint64_t samples_ = 0, changes_ = 0, missed_ = 0;
  std::uint64_t gaps_ = 0, longest_gap_ = 0;  // gaps, and the most deadlines in a row one took
  std::uint64_t last_change_ns_ = 0;
  bool triggered_ = false;
  capture::PortSample prev_;
  std::uint64_t next_sync_ = 0, next_progress_ = 0, next_house_ = 0;
  Ending ending_ = Ending::Running;
  int write_error_ = 0;
};

}  // namespace recorder
