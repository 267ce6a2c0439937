// SPDX-License-Identifier: MIT
// The recording's session: sampling loop, trigger, housekeeping, progress, summary.
#include "recorder/record_session.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "machine/clock.hpp"
#include "common/register_map.hpp"
#include "machine/machine.hpp"
#include "port/lpt.hpp"
#include "recorder/record_text.hpp"

namespace recorder {

using capture::PortSample;

namespace {

constexpr std::uint64_t SECOND = 1'000'000'000ULL;
constexpr std::uint64_t PROGRESS_NS = SECOND / 4;  // at most four updates a second
constexpr std::uint64_t SYNC_NS = SECOND;          // the file is written at least this often
constexpr unsigned CLOCK_EVERY = 1024;             // samples between clock reads at max rate
constexpr std::size_t SAMPLE_BLOCK = 64;           // samples read in one call at max rate
constexpr unsigned CALIBRATION_READS = 4096;       // reads timed to choose the unit at max rate
// A gap is marked in the file where at least this many deadlines in a row got no sample.
constexpr std::uint64_t GAP_DEADLINES = 2;

// The largest time unit a value change dump can have (1, 10 or 100 times a
// power of ten of a second) that is at most ns, from 1 ns to 100 s.
std::uint64_t unit_at_most(std::uint64_t ns) {
  std::uint64_t unit = 1;
  while (unit * 10 <= ns && unit < 100 * SECOND) unit *= 10;
  return unit;
}

std::string unit_text(std::uint64_t unit_ns) {
  static constexpr const char* NAMES[] = {"ns", "us", "ms", "s"};
  std::size_t name = 0;
  while (unit_ns >= 1000 && name < 3) unit_ns /= 1000, ++name;
  return std::to_string(unit_ns) + " " + NAMES[name];
}

}  // namespace

Session::Session(const platform::RecordOptions& options, std::optional<Trigger> trigger, unsigned port,
                 std::uint16_t base, std::string name, std::int64_t start_ms)
    : o_(options),
      trigger_(std::move(trigger)),
      port_(port),
      base_(base),
      name_(std::move(name)),
      start_ms_(start_ms),
      ring_(trigger_ ? options.pre : 0),
      sampler_(port) {}

PortSample Session::read() {
  PortSample s;
  sampler_.read(s.data, s.status, s.control);
  return s;
}

std::uint64_t Session::deadline(std::uint64_t k) const {
  const std::uint64_t r = o_.rate_hz;
  return t0_ + (k / r) * SECOND + ((k % r) * SECOND) / r;
}

std::uint64_t Session::stamp(std::uint64_t ns) const {
  if (o_.rate_hz != 0) return deadline_stamp(period_of(ns));
  return (ns - t0_) / unit_ns_;
}

std::uint64_t Session::measured_unit() {
  // Read as the loop reads, in blocks.
  std::uint8_t block[SAMPLE_BLOCK][register_map::REGISTERS];
  sampler_.read_block(block, SAMPLE_BLOCK);  // a first block warms up
  // Each block is timed on its own and the fastest counts: a block that the
  // scheduler interrupted says nothing of the port, and a unit taken from it
  // would be coarser than the samples the run then takes.
  std::uint64_t fastest = ~std::uint64_t{0};
  for (unsigned i = 0; i < CALIBRATION_READS; i += SAMPLE_BLOCK) {
    const std::uint64_t from = platform::host_nanos();
    sampler_.read_block(block, SAMPLE_BLOCK);
    fastest = std::min(fastest, platform::host_nanos() - from);
  }
  return unit_at_most(fastest / SAMPLE_BLOCK);
}

std::uint64_t Session::period_of(std::uint64_t ns) const {
  const std::uint64_t d = ns - t0_, r = o_.rate_hz;
  return (d / SECOND) * r + ((d % SECOND) * r) / SECOND;
}

void Session::write_first(const Stamped& s) { dump_.first(stamp(s.ns), s.sample); }

void Session::take(const PortSample& s, std::uint64_t now) {
  last_ns_ = now;
  if (!triggered_) {
    // Nor is it an edge.
    if (s != prev_ && platform::port_failed(port_)) {
      end(Ending::PortFailed, now);
      return;
    }
    if (trigger_->fires(prev_, s)) {
      triggered_ = true;
      if (ring_.size() == 0) {
        write_first({now, s});
      } else {
        write_first(ring_.at(0));
        for (std::size_t i = 1; i < ring_.size(); ++i) change(ring_.at(i).sample, ring_.at(i).ns);
        change(s, now);
      }
    } else {
      ring_.push({now, s});
    }
    prev_ = s;
    return;
  }
  if (s == prev_) return;
  prev_ = s;
  change(s, now);
}

void Session::change(const PortSample& s, std::uint64_t now) {
  if (s == dump_.last()) return;
  // A failing device reads FFh or 00h: that is no change of the lines.
  if (platform::port_failed(port_)) {
    end(Ending::PortFailed, now);
    return;
  }
  if (!dump_.change(stamp(now), s)) return;
  last_change_ns_ = now;
  ++changes_;
  if (o_.changes != 0 && changes_ >= o_.changes) end(Ending::Changes, now);
  if (dump_.full()) flush();
}

void Session::flush() {
  if (write_error_ != 0) return;
  if (const auto r = dump_.flush(); !r) {
    write_error_ = r.error().code;
    end(Ending::WriteFailed, last_ns_);
  }
}

void Session::housekeeping(std::uint64_t now) {
  if (now >= next_sync_) {
    if (platform::port_failed(port_)) end(Ending::PortFailed, now);
    if (const auto synced = dump_.sync_failure(); !synced && write_error_ == 0) {
      write_error_ = synced.error().code;
      end(Ending::WriteFailed, now);
    }
    // The length of the run so far is in the file even when nothing changed.
    dump_.mark(stamp(last_ns_));
    flush();
    next_sync_ = now + SYNC_NS;
  }
  if (progress_.shown() && now >= next_progress_) {
    draw_progress(now);
    next_progress_ = now + PROGRESS_NS;
  }
  next_house_ = progress_.shown() ? std::min(next_sync_, next_progress_) : next_sync_;
  if (o_.duration_ns != 0 && now - t0_ >= o_.duration_ns) end(Ending::Duration, now);
}

void Session::draw_progress(std::uint64_t now) {
  const double seconds = static_cast<double>(now - t0_) / 1e9;
  std::string line = "\r" + port_name() + " " + elapsed_text(now - t0_) + "  " +
                     (seconds > 0 ? rate_text(static_cast<double>(samples_) / seconds) : std::string("-")) + "  " +
                     std::to_string(changes_) + " changes  last " +
                     (changes_ != 0 ? elapsed_text(last_change_ns_ - t0_) : std::string("-")) + "  " +
                     size_text(dump_.size());
  if (trigger_ && !triggered_) line += "  waiting for " + trigger_->text;
  line += "\x1b[K";
  progress_.write(line);
  progress_drawn_ = true;
}

std::string Session::ended_text() const {
  const std::string at = platform::iso8601_utc(start_ms_ + static_cast<std::int64_t>((end_ns_ - t0_) / 1'000'000));
  switch (ending_) {
    case Ending::Duration:
      return "after the duration, at " + at;
    case Ending::Changes:
      return "after " + std::to_string(changes_) + " changes, at " + at;
    case Ending::Stopped:
      return "stopped by a signal at " + at;
    case Ending::PortFailed:
      return port_name() + " failed at " + at + ": its device stopped answering";
    case Ending::WriteFailed:
      return std::string("the file could not be written at ") + at + ": " + std::strerror(write_error_);
    case Ending::Running:
      break;
  }
  return "running";
}

std::string Session::gaps_text() const {
  if (o_.rate_hz == 0) return "no gaps marked (the maximum rate has no schedule)";
  if (gaps_ == 0) return "0 gaps";
  return std::to_string(gaps_) + (gaps_ == 1 ? " gap" : " gaps") + ", the longest " + std::to_string(longest_gap_) +
         " deadlines (" + elapsed_text(longest_gap_ * SECOND / o_.rate_hz) + ")";
}

Outcome Session::finish() {
  const std::uint64_t elapsed = end_ns_ - t0_;
  const double seconds = static_cast<double>(elapsed) / 1e9;
  // On a schedule: samples per deadline passed, the last sample's period
  // included, so that a run ended early (changes, a signal, a failure)
  // reaches no more than the rate asked.
  const double hz = o_.rate_hz != 0 ? static_cast<double>(samples_) * static_cast<double>(o_.rate_hz) /
                                          static_cast<double>(period_of(last_ns_) + 1)
                    : seconds > 0 ? static_cast<double>(samples_) / seconds
                                  : 0;
  const std::string reached = hz > 0 ? rate_text(hz) : std::string("(one sample)");
  const std::string ended = ended_text();
  // The last state lasts until the end; the reason closes the file.
  const auto finished = dump_.finish(stamp(std::max(end_ns_, last_ns_)),
                     "ended: " + ended + "; " + std::to_string(samples_) + " samples in " + elapsed_text(elapsed) +
                         ", rate reached " + reached + ", " + std::to_string(missed_) + " missed deadlines, " +
                         std::to_string(changes_) + " changes" +
                         ", " + gaps_text() +
                         (trigger_ && !triggered_ ? ", " + trigger_->text + " never came" : std::string()));
  // A last write that fails fails the run, whatever ended it.
  if (!finished && write_error_ == 0) {
    write_error_ = finished.error().code;
    ending_ = Ending::WriteFailed;
  }
  dump_.fill(Field::Reached, reached);
  dump_.fill(Field::Missed, std::to_string(missed_));
  dump_.fill(Field::Gaps, gaps_text());
  dump_.fill(Field::Samples, std::to_string(samples_));
  dump_.fill(Field::Changes, std::to_string(changes_));
  dump_.fill(Field::Ended, ended);
  const auto closed = dump_.close();
  if (!closed && write_error_ == 0) {
    write_error_ = closed.error().code;
    ending_ = Ending::WriteFailed;
  }
  if (progress_drawn_) progress_.write("\r\x1b[K");

  const std::string where = name_ == "-"             ? std::string("standard output")
                            : dump_.replaced() ? platform::printable(name_) + " (an existing file, replaced)"
                                               : platform::printable(name_);
  std::string summary = port_name() + ": " + elapsed_text(elapsed) + " recorded, " + std::to_string(samples_) +
                        " samples (" + reached +
                        (o_.rate_hz != 0 ? " of " + std::to_string(o_.rate_hz) + " Hz" : std::string()) + "), " +
                        std::to_string(changes_) + " changes, " + std::to_string(missed_) + " missed deadlines, " +
                        size_text(dump_.written()) + " in " + where;
  if (trigger_ && !triggered_) summary += "; " + trigger_->text + " never came";
  switch (ending_) {
    case Ending::PortFailed:
      return {1, "velkora: " + ended + "; " + summary + ", everything before the failure kept", false};
    case Ending::WriteFailed:
      return {1, "velkora: cannot write " + where + ": " + std::strerror(write_error_) + "; " + summary +
                     ", what was written before is kept (the first " +
                     elapsed_text(dump_.written_stamp() * unit_ns_) + ")",
              false};
    default:
      return {0, summary, name_ != "-"};
  }
}

void Session::run_at_rate() {
  std::uint64_t k = 1;
  while (ending_ == Ending::Running) {
    if (platform::stop_requested()) {
      end(Ending::Stopped, platform::host_nanos());
      break;
    }
    const std::uint64_t due = deadline(k);
    // The duration ends the run where it ends, with no sample at that time.
    if (o_.duration_ns != 0 && due - t0_ >= o_.duration_ns) {
      const std::uint64_t stop_at = t0_ + o_.duration_ns;
      platform::sleep_until_nanos(stop_at, platform::BusTime::FollowsSleep);
      if (platform::host_nanos() < stop_at) continue;  // a signal: the loop's top sees it
      end(Ending::Duration, stop_at);
      break;
    }
    platform::sleep_until_nanos(due, platform::BusTime::FollowsSleep);
    const std::uint64_t now = platform::host_nanos();
    if (now < due) continue;  // woken early by a signal
    const PortSample s = read();
    ++samples_;
    // Deadlines that passed while this one was late get no sample of their
    // own: the sample is that of the period it was taken in. Several in a
    // row are a gap, marked in the file.
    const std::uint64_t p = period_of(now);
    if (p > k) {
      missed_ += p - k;
      if (p - k >= GAP_DEADLINES) {
        ++gaps_;
        longest_gap_ = std::max(longest_gap_, p - k);
        if (triggered_) dump_.gap(deadline_stamp(k), deadline_stamp(p));
      }
    }
    take(s, now);
    k = std::max(k, p) + 1;
    if (now >= next_house_) housekeeping(now);
  }
}

void Session::run_at_max() {
  // Blocks of samples read back to back in one call into the adapter; the
  // clock is read where a block holds a change, and every CLOCK_EVERY samples
  // otherwise. A change's time is set between the two clock reads around it,
  // by its place among the samples between them.
  std::uint8_t block[SAMPLE_BLOCK][register_map::REGISTERS];
  std::uint64_t clock_at = platform::host_nanos(), since = 0;
  while (ending_ == Ending::Running) {
    sampler_.read_block(block, SAMPLE_BLOCK);
    bool changed = !triggered_;
    for (std::size_t i = 0; i < SAMPLE_BLOCK && !changed; ++i)
      changed = block[i][register_map::DATA] != prev_.data || block[i][register_map::STATUS] != prev_.status ||
                block[i][register_map::CONTROL] != prev_.control;
    since += SAMPLE_BLOCK;
    if (!changed && since < CLOCK_EVERY) {
      samples_ += SAMPLE_BLOCK;
      continue;
    }
    const std::uint64_t now = platform::host_nanos();
    const std::uint64_t first = since - SAMPLE_BLOCK;  // samples before this block since the clock read
    for (std::size_t i = 0; i < SAMPLE_BLOCK && ending_ == Ending::Running; ++i) {
      ++samples_;
      const PortSample s{block[i][register_map::DATA], block[i][register_map::STATUS],
                         block[i][register_map::CONTROL]};
      if (triggered_ && s == prev_) continue;
      take(s, clock_at + (now - clock_at) * (first + i + 1) / since);
    }
    clock_at = now, since = 0;
    last_ns_ = now;
    if (now >= next_house_ || o_.duration_ns != 0) housekeeping(now);
    if (platform::stop_requested()) end(Ending::Stopped, now);
  }
}

Outcome Session::run() {
  if (auto r = dump_.open(name_); !r) {
    // A directory is named as the other kinds are.
    const std::string why = r.error().code == EISDIR ? "it is a directory, not a regular file" : r.error().cause;
    return {2, "velkora: cannot record into " + platform::printable(name_) + ": " + why, false};
  }
  // At a fixed rate the unit is the period (or the largest unit below it that
  // a dump can have), so that a viewer imports one sample a deadline; at the
  // maximum rate, the largest unit below the time a read takes.
  unit_ns_ = o_.rate_hz != 0 ? unit_at_most(SECOND / o_.rate_hz) : measured_unit();
  const bool one_a_period = o_.rate_hz != 0 && unit_ns_ * o_.rate_hz == SECOND;
  RecordingAbout about{port_name(),
                       platform::adapter_name(port_),
                       base_,
                       start_ms_,
                       o_.rate_hz == 0 ? std::string("max") : std::to_string(o_.rate_hz) + " Hz",
                       trigger_ ? trigger_->text + ", " + std::to_string(o_.pre) + " samples kept from before it"
                                : std::string("none"),
                       unit_text(unit_ns_),
                       o_.rate_hz == 0   ? "below the time one sample took when measured at the start"
                       : one_a_period    ? "the sample period: each time stamp is a deadline of the schedule"
                                         : "the largest below the sample period; the time stamps are the "
                                           "deadlines of the schedule",
                       sampler_.registers_text(),
                       o_.rate_hz != 0};
  if (auto r = dump_.start(about); !r) {
    const int error = r.error().code;
    (void)dump_.close();
    // A standard output that fails is reported as by every headless mode.
    if (name_ == "-") return {1, std::string("velkora: cannot write to standard output: ") + std::strerror(error), false};
    return {2, "velkora: cannot write " + platform::printable(name_) + ": " + std::strerror(error), false};
  }

  t0_ = platform::host_nanos();
  const PortSample s = read();
  samples_ = 1;
  last_ns_ = t0_;
  prev_ = s;
  if (trigger_) {
    ring_.push({t0_, s});
  } else {
    triggered_ = true;
    write_first({t0_, s});
  }
  if (platform::port_failed(port_)) end(Ending::PortFailed, t0_);
  housekeeping(t0_);
  if (o_.rate_hz != 0)
    run_at_rate();
  else
    run_at_max();
  return finish();
}

}  // namespace recorder
