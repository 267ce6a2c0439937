// The recording's dump: header, changes, closing comment, into the record file.
#include "recorder/vcd_recording.hpp"

#include <cstdio>
#include <cstring>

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
constexpr std::size_t FIELD = 72;                             // width of a header field filled in at the end

// The header's labels of the fields, in the order of Field.
constexpr std::array<const char*, FIELDS> LABELS{
    "   rate reached:     ", "   missed deadlines: ", "   samples:          ", "   changes:          ",
    "   ended:            "};

std::string field(std::string text) {
  text.resize(FIELD, ' ');
  return text;
}

}  // namespace

VcdRecording::VcdRecording() : writer_(capture::DumpVars::LINES_AND_BITS, true) { buf_.reserve(FLUSH_BYTES * 2); }

platform::Result<> VcdRecording::start(const RecordingAbout& a) {
  const std::string pending = field("(not filled in: the run was ended hard)");
  char address[8];
  std::snprintf(address, sizeof address, "%03Xh", static_cast<unsigned>(a.base));
  std::string about = "   A recording of " + a.port + " (" + header_safe(a.adapter) + " at " + address +
                      ") by velkora " VELKORA_VERSION ".\n";
  about += "   started:          " + platform::iso8601_utc(a.start_ms) + ", time 0 is the first sample\n";
  about += "   rate asked:       " + a.rate_asked + "\n";
  for (std::size_t i = 0; i < FIELDS; ++i) about += std::string(LABELS[i]) + pending + "\n";
  about += "   trigger:          " + a.trigger + "\n";
  about += "   Only changes are written. The time stamps are the host's monotonic clock.\n";
  const std::string text =
      writer_.header({platform::iso8601_utc(a.start_ms), "velkora " VELKORA_VERSION, a.port}, about, a.timescale);
  for (std::size_t i = 0; i < FIELDS; ++i) at_[i] = text.find(LABELS[i]) + std::strlen(LABELS[i]);
  return file_.append(text);
}

void VcdRecording::first(std::uint64_t t, const PortSample& s) {
  writer_.first(buf_, t, s);
  last_stamp_ = t;
  started_ = true;
}

bool VcdRecording::change(std::uint64_t t, const PortSample& s) {
  if (t <= last_stamp_) t = last_stamp_ + 1;  // two samples in one time unit
  if (!writer_.next(buf_, t, s)) return false;
  last_stamp_ = t;
  return true;
}

bool VcdRecording::full() const { return buf_.size() >= FLUSH_BYTES; }

platform::Result<> VcdRecording::flush() {
  if (buf_.empty() || !failure_) return failure_;
  failure_ = file_.append(buf_);
  buf_.clear();
  return failure_;
}

platform::Result<> VcdRecording::finish(std::uint64_t t, const std::string& comment) {
  if (started_) {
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
