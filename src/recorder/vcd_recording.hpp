// SPDX-License-Identifier: MIT
// The recording's value change dump as it streams into its file: the header,
// whose run figures are filled in at the end, the samples as time-stamped
// changes, and the closing comment.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "capture/capture_dump.hpp"
#include "common/record_file.hpp"

namespace recorder {

// What the header says of the run before it starts.
struct RecordingAbout {
  std::string port;          // "LPT1"
  std::string adapter;       // the adapter's name as the command line gives it
  std::uint16_t base = 0;    // the port's base address
  std::int64_t start_ms = 0; // UTC of the first sample
  std::string rate_asked;    // "1000 Hz", "max"
  std::string trigger;       // "nACK:fall, 5 samples kept from before it", "none"
  std::string timescale;     // the dump's time unit: "1 ms"
  std::string time_unit;     // what the unit is, for the header: "the sample period"
  std::string registers;     // which registers each sample holds
  bool gap_wire = false;     // a 1-bit wire "gap" marks where the schedule took no sample
};

// The header's figures that only the end of the run knows.
enum class Field { Reached, Missed, Gaps, Samples, Changes, Ended };
inline constexpr std::size_t FIELDS = 6;

class VcdRecording {
 public:
  VcdRecording();

  // Opens the file (see platform::RecordFile::open).
  platform::Result<void, platform::FileError> open(const std::string& name) { return file_.open(name); }
  // Writes the header at once, its fields still saying that the run was ended hard.
  platform::Result<> start(const RecordingAbout& about);

  // The first sample at time unit t, with every value.
  void first(std::uint64_t t, const capture::PortSample& s);
  // A later sample at time unit t (moved just past the last time stamp where
  // it would not be later); false when no value changed.
  bool change(std::uint64_t t, const capture::PortSample& s);
  // A time stamp at t with no change (where t is later than the last one), so
  // that a file cut off here still shows how long the run went on.
  void mark(std::uint64_t t);
  // The gap wire goes to 1 at t (the first deadline without a sample) and back
  // to 0 at end, the time of the sample that ends the gap; call before that
  // sample's change().
  void gap(std::uint64_t t, std::uint64_t end);
  bool started() const { return started_; }
  const capture::PortSample& last() const { return writer_.last(); }
  std::uint64_t last_stamp() const { return last_stamp_; }
  // The last time stamp that reached the file (what a failed write leaves).
  std::uint64_t written_stamp() const { return written_stamp_; }

  // Enough is waiting to be written now.
  bool full() const;
  // Writes what waits; the first failure is kept and no more is written after it.
  platform::Result<> flush();
  // The last state lasting until time unit t, then the closing comment (a
  // comment comes only after the last time stamp: some importers stop reading
  // at one), written out.
  platform::Result<> finish(std::uint64_t t, const std::string& comment);
  // Fills in a header field (a regular file only).
  void fill(Field field, const std::string& text);
  platform::Result<> close() { return file_.close(); }

  // Bytes written, and bytes written or waiting.
  std::uint64_t written() const { return file_.size(); }
  std::uint64_t size() const { return file_.size() + buf_.size(); }
  const platform::Result<>& failure() const { return failure_; }
  bool replaced() const { return file_.replaced(); }
  platform::Result<> sync_failure() const { return file_.sync_failure(); }

 private:
  capture::VcdWriter writer_;
  platform::RecordFile file_;
  std::string buf_;
  bool started_ = false;
  bool gap_wire_ = false;
  bool open_stamp_ = false;  // the last time stamp was a mark or a gap's end: changes may join it
  std::uint64_t last_stamp_ = 0;
  std::uint64_t written_stamp_ = 0;
  platform::Result<> failure_;
  std::array<std::size_t, FIELDS> at_{};  // where each field starts in the file
};

}  // namespace recorder
