// SPDX-License-Identifier: MIT
// The recording's dump: header, changes, closing comment, into the record file.
#include "recorder/vcd_recording.hpp"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/config.hpp"
#include "machine/clock.hpp"

#ifndef VELKORA_VERSION
#define VELKORA_VERSION "0"
#endif

namespace recorder {

using capture::header_safe;
using capture::PortSample;

namespace {

constexpr std::size_t FLUSH_BYTES = std::size_t{64} * 1024;  // written whenever this much waits
// Width of a header field filled in at the end: room for the longest text one
// can get (the ending with a time, a port name and an error's text).
constexpr std::size_t FIELD = 160;
constexpr char GAP_CODE = '!';  // the gap wire's identifier

// The header's labels of the fields, in the order of Field.
constexpr std::array<const char*, FIELDS> LABELS{
    "   rate reached:     ", "   missed deadlines: ", "   gaps:             ", "   samples:          ",
    "   changes:          ", "   ended:            "};

std::string field(std::string text) {
  text.resize(FIELD, ' ');
  return text;
}

}  // namespace

VcdRecording::VcdRecording() : writer_(capture::DumpVars::LINES_AND_BITS, true) { buf_.reserve(FLUSH_BYTES * 2); }

platform::Result<> VcdRecording::start(const RecordingAbout& a) {
  // A regular file gets these fields written over at the end; a stream (standard
  // output, a pipe) cannot, so its fields point at the closing comment instead.
  const std::string pending = field(file_.regular() ? "(not filled in: the run was ended hard)"
                                                    : "(see the closing comment: the output is a stream)");
  char address[8];
  std::snprintf(address, sizeof address, "%03Xh", static_cast<unsigned>(a.base));
  std::string about = "   A recording of " + a.port + " (" + header_safe(a.adapter) + " at " + address +
                      ") by velkora " VELKORA_VERSION ".\n";
  about += "   started:          " + platform::iso8601_utc(a.start_ms) + ", time 0 is the first sample\n";
  about += "   rate asked:       " + a.rate_asked + "\n";
  about += "   time unit:        " + a.timescale + ", " + a.time_unit + "\n";
  about += "   registers:        " + a.registers + "\n";
  for (std::size_t i = 0; i < FIELDS; ++i) about += std::string(LABELS[i]) + pending + "\n";
  about += "   trigger:          " + a.trigger + "\n";
  about += "   Only changes are written, and a time stamp at least once a second. The times are the\n"
           "   host's monotonic clock.\n";
  if (a.gap_wire)
    about += "   gap is 1 from the first deadline of the schedule that got no sample, where several\n"
             "   in a row got none, to the sample that ended the gap.\n";
  std::string text =
      writer_.header({platform::iso8601_utc(a.start_ms), "velkora " VELKORA_VERSION, a.port}, about, a.timescale);
  gap_wire_ = a.gap_wire;
  if (gap_wire_) {
    const std::size_t at = text.rfind("$upscope");
    text.insert(at, std::string("$var wire 1 ") + GAP_CODE + " gap $end\n");
  }
  for (std::size_t i = 0; i < FIELDS; ++i) at_[i] = text.find(LABELS[i]) + std::strlen(LABELS[i]);
  return file_.append(text);
}

void VcdRecording::first(std::uint64_t t, const PortSample& s) {
  writer_.first(buf_, t, s);
  // The gap wire's first value joins the others inside $dumpvars.
  if (gap_wire_) buf_.insert(buf_.size() - std::strlen("$end\n"), std::string("0") + GAP_CODE + "\n");
  last_stamp_ = t;
  started_ = true;
  open_stamp_ = false;
}

bool VcdRecording::change(std::uint64_t t, const PortSample& s) {
  if (t == last_stamp_ && open_stamp_) {
    // The values go under the time stamp already written.
    std::string values;
    if (!writer_.next(values, t, s)) return false;
    buf_.append(values, values.find('\n') + 1);
    open_stamp_ = false;
    return true;
  }
  if (t <= last_stamp_) t = last_stamp_ + 1;  // two samples in one time unit
  if (!writer_.next(buf_, t, s)) return false;
  last_stamp_ = t;
  open_stamp_ = false;
  return true;
}

void VcdRecording::mark(std::uint64_t t) {
  if (!started_ || t <= last_stamp_) return;
  buf_ += "#" + std::to_string(t) + "\n";
  last_stamp_ = t;
  open_stamp_ = true;
}

void VcdRecording::gap(std::uint64_t t, std::uint64_t end) {
  if (!started_ || !gap_wire_ || t <= last_stamp_ || end <= t) return;
  buf_ += "#" + std::to_string(t) + "\n1" + GAP_CODE + "\n#" + std::to_string(end) + "\n0" + GAP_CODE + "\n";
  last_stamp_ = end;
  open_stamp_ = true;
}

bool VcdRecording::full() const { return buf_.size() >= FLUSH_BYTES; }

platform::Result<> VcdRecording::flush() {
  if (buf_.empty() || !failure_) return failure_;
  const std::uint64_t before = file_.size();
  failure_ = file_.append(buf_);
  if (failure_) {
    written_stamp_ = last_stamp_;
  } else {
    // A failed write keeps what it wrote up to a time stamp: the last one in
    // that part is where the file ends.
    const std::string_view kept(buf_.data(), static_cast<std::size_t>(file_.size() - before));
    for (std::size_t end = kept.size(); end > 0;) {
      const std::size_t at = kept.rfind('#', end - 1);
      if (at == std::string_view::npos) break;
      if (at == 0 || kept[at - 1] == '\n') {
        std::uint64_t t = 0;
        for (std::size_t k = at + 1; k < kept.size() && kept[k] >= '0' && kept[k] <= '9'; ++k)
          t = t * 10 + static_cast<std::uint64_t>(kept[k] - '0');
        written_stamp_ = t;
        break;
      }
      end = at;
    }
  }
  buf_.clear();
  return failure_;
}

platform::Result<> VcdRecording::finish(std::uint64_t t, const std::string& comment) {
  // The last state lasts until t, at least one unit (a mark at t is that stamp already).
  if (started_ && (t > last_stamp_ || !open_stamp_)) {
    if (t <= last_stamp_) t = last_stamp_ + 1;
    buf_ += "#" + std::to_string(t) + "\n";
    last_stamp_ = t;
  }
  buf_ += "$comment\n   " + comment + "\n$end\n";
  if (failure_) return flush();
  // The disk may have room for the end again once the cut piece is gone.
  (void)file_.append(buf_);
  buf_.clear();
  return failure_;
}

void VcdRecording::fill(Field f, const std::string& text) {
  if (file_.regular()) (void)file_.overwrite(at_[static_cast<std::size_t>(f)], field(header_safe(text)));
}

}  // namespace recorder
