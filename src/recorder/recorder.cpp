// The recorder: sampling loop, trigger, file and progress.
#include "recorder/recorder.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "monitor/velkora.hpp"
#include "machine/clock.hpp"
#include "machine/machine.hpp"
#include "common/record_file.hpp"
#include "port/lpt.hpp"

#ifndef VELKORA_VERSION
#define VELKORA_VERSION "0"
#endif

namespace recorder {

using capture::header_safe;
using capture::PortSample;

namespace {

constexpr std::uint64_t SECOND = 1'000'000'000ULL;
constexpr std::uint64_t PROGRESS_NS = SECOND / 4;  // at most four updates a second
constexpr std::uint64_t SYNC_NS = SECOND;          // the file is written at least this often
constexpr std::size_t FLUSH_BYTES = std::size_t{64} * 1024;   // … and whenever this much waits
constexpr unsigned CLOCK_EVERY = 1024;             // samples between clock reads at max rate
constexpr std::size_t FIELD = 72;                  // width of a header field filled in at the end

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string rate_text(double hz) {
  if (hz >= 1e6) return fixed(hz / 1e6, 3) + " MHz";
  if (hz >= 1e4) return fixed(hz / 1e3, 2) + " kHz";
  return fixed(hz, 1) + " Hz";
}

struct Stamped {
  std::uint64_t ns = 0;
  PortSample sample;
};

// The last n samples before the trigger.
class Ring {
 public:
  explicit Ring(std::size_t n) : slots_(n) {}
  void push(const Stamped& s) {
    if (slots_.empty()) return;
    slots_[next_] = s;
    next_ = (next_ + 1) % slots_.size();
    used_ = std::min(used_ + 1, slots_.size());
  }
  std::size_t size() const { return used_; }
  // i = 0 is the oldest.
  const Stamped& at(std::size_t i) const { return slots_[(next_ + slots_.size() - used_ + i) % slots_.size()]; }

 private:
  std::vector<Stamped> slots_;
  std::size_t next_ = 0, used_ = 0;
};

enum class Ending { Running, Duration, Changes, Stopped, PortFailed, WriteFailed };

class Session {
 public:
  Session(const platform::RecordOptions& options, std::optional<Trigger> trigger, unsigned port,
          std::uint16_t base, std::string name, std::int64_t start_ms)
      : o_(options),
        trigger_(std::move(trigger)),
        port_(port),
        base_(base),
        name_(std::move(name)),
        start_ms_(start_ms),
        unit_(options.rate_hz == 0 ? 1 : 1000),
        ring_(trigger_ ? options.pre : 0),
        writer_(capture::DumpVars::LINES_AND_BITS, true),
        progress_(platform::stderr_is_terminal()) {}

  Outcome run();

 private:
  PortSample read() const {
    return {lpt::GET_LPT_LINES(base_), lpt::GET_LPT_SOST(base_), lpt::GET_LPT_UPR(base_)};
  }
  std::string port_name() const { return "LPT" + std::to_string(port_); }
  std::uint64_t stamp(std::uint64_t ns) const { return (ns - t0_) / unit_; }
  // Deadline k of the absolute schedule, and the period that holds time ns.
  std::uint64_t deadline(std::uint64_t k) const {
    const std::uint64_t r = o_.rate_hz;
    return t0_ + (k / r) * SECOND + ((k % r) * SECOND) / r;
  }
  std::uint64_t period_of(std::uint64_t ns) const {
    const std::uint64_t d = ns - t0_, r = o_.rate_hz;
    return (d / SECOND) * r + ((d % SECOND) * r) / SECOND;
  }
  std::string header();
  void take(const PortSample& s, std::uint64_t now);
  void change(const PortSample& s, std::uint64_t now);
  void write_first(const Stamped& s);
  void housekeeping(std::uint64_t now);
  void flush();
  void end(Ending why, std::uint64_t now) {
    if (ending_ == Ending::Running) ending_ = why, end_ns_ = now;
  }
  void draw_progress(std::uint64_t now);
  std::string ended_text() const;
  Outcome finish();

  const platform::RecordOptions& o_;
  std::optional<Trigger> trigger_;
  unsigned port_;
  std::uint16_t base_;
  std::string name_;
  std::int64_t start_ms_;
  std::uint64_t unit_;  // ns per time unit of the dump
  Ring ring_;
  capture::VcdWriter writer_;
  bool progress_;
  bool progress_shown_ = false;
  platform::RecordFile file_;
  std::string buf_;
  std::uint64_t t0_ = 0, last_ns_ = 0, end_ns_ = 0;
  std::uint64_t samples_ = 0, changes_ = 0, missed_ = 0;
  std::uint64_t last_stamp_ = 0, last_change_ns_ = 0;
  bool wrote_first_ = false;
  bool triggered_ = false;
  std::uint64_t trigger_ns_ = 0;
  PortSample prev_;
  std::uint64_t next_sync_ = 0, next_progress_ = 0, next_house_ = 0;
  Ending ending_ = Ending::Running;
  int write_error_ = 0;
  // Where the fields filled in at the end start in the file.
  std::size_t at_reached_ = 0, at_missed_ = 0, at_samples_ = 0, at_changes_ = 0, at_ended_ = 0;
};

std::string field(std::string text) {
  text.resize(FIELD, ' ');
  return text;
}

std::string Session::header() {
  const std::string pending = field("(not filled in: the run was ended hard)");
  char address[8];
  std::snprintf(address, sizeof address, "%03Xh", static_cast<unsigned>(base_));
  std::string about = "   A recording of " + port_name() + " (" + header_safe(platform::adapter_name(port_)) +
                      " at " + address + ") by velkora " VELKORA_VERSION ".\n";
  about += "   started:          " + platform::iso8601_utc(start_ms_) + ", time 0 is the first sample\n";
  about += "   rate asked:       " + (o_.rate_hz == 0 ? std::string("max") : std::to_string(o_.rate_hz) + " Hz") +
           "\n";
  about += "   rate reached:     " + pending + "\n";
  about += "   missed deadlines: " + pending + "\n";
  about += "   samples:          " + pending + "\n";
  about += "   changes:          " + pending + "\n";
  about += "   ended:            " + pending + "\n";
  about += "   trigger:          " +
           (trigger_ ? trigger_->text + ", " + std::to_string(o_.pre) + " samples kept from before it"
                     : std::string("none")) +
           "\n";
  about += "   Only changes are written. The time stamps are the host's monotonic clock.\n";
  std::string text = writer_.header({platform::iso8601_utc(start_ms_), "velkora " VELKORA_VERSION, port_name()},
                                    about, unit_ == 1 ? "1 ns" : "1 us");
  const auto at = [&](const char* label) { return text.find(label) + std::strlen(label); };
  at_reached_ = at("   rate reached:     ");
  at_missed_ = at("   missed deadlines: ");
  at_samples_ = at("   samples:          ");
  at_changes_ = at("   changes:          ");
  at_ended_ = at("   ended:            ");
  return text;
}

void Session::write_first(const Stamped& s) {
  const std::uint64_t t = stamp(s.ns);
  writer_.first(buf_, t, s.sample);
  last_stamp_ = t;
  wrote_first_ = true;
}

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
      trigger_ns_ = now;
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
  if (s == writer_.last()) return;
  // A failing device reads FFh or 00h: that is no change of the lines.
  if (platform::port_failed(port_)) {
    end(Ending::PortFailed, now);
    return;
  }
  std::uint64_t t = stamp(now);
  if (t <= last_stamp_) t = last_stamp_ + 1;  // two samples in one time unit
  if (!writer_.next(buf_, t, s)) return;
  last_stamp_ = t;
  last_change_ns_ = now;
  ++changes_;
  if (o_.changes != 0 && changes_ >= o_.changes) end(Ending::Changes, now);
  if (buf_.size() >= FLUSH_BYTES) flush();
}

void Session::flush() {
  if (buf_.empty() || write_error_ != 0) return;
  if (auto r = file_.append(buf_); !r) {
    write_error_ = r.error().code;
    end(Ending::WriteFailed, last_ns_);
  }
  buf_.clear();
}

void Session::housekeeping(std::uint64_t now) {
  if (now >= next_sync_) {
    if (platform::port_failed(port_)) end(Ending::PortFailed, now);
    flush();
    next_sync_ = now + SYNC_NS;
  }
  if (progress_ && now >= next_progress_) {
    draw_progress(now);
    next_progress_ = now + PROGRESS_NS;
  }
  next_house_ = progress_ ? std::min(next_sync_, next_progress_) : next_sync_;
  if (o_.duration_ns != 0 && now - t0_ >= o_.duration_ns) end(Ending::Duration, now);
}

void Session::draw_progress(std::uint64_t now) {
  const double seconds = static_cast<double>(now - t0_) / 1e9;
  std::string line = "\r" + port_name() + " " + elapsed_text(now - t0_) + "  " +
                     (seconds > 0 ? rate_text(static_cast<double>(samples_) / seconds) : std::string("-")) + "  " +
                     std::to_string(changes_) + " changes  last " +
                     (changes_ != 0 ? elapsed_text(last_change_ns_ - t0_) : std::string("-")) + "  " +
                     size_text(file_.size() + buf_.size());
  if (trigger_ && !triggered_) line += "  waiting for " + trigger_->text;
  line += "\x1b[K";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  progress_shown_ = true;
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

Outcome Session::finish() {
  const std::uint64_t elapsed = end_ns_ - t0_;
  const double seconds = static_cast<double>(elapsed) / 1e9;
  const std::string reached =
      seconds > 0 ? rate_text(static_cast<double>(samples_) / seconds) : std::string("(one sample)");
  const std::string ended = ended_text();
  // The last state lasts until the end; the reason closes the file. A
  // comment comes only here, after the last time stamp: some importers stop
  // reading at one.
  if (wrote_first_) {
    std::uint64_t t = stamp(std::max(end_ns_, last_ns_));
    if (t <= last_stamp_) t = last_stamp_ + 1;
    buf_ += "#" + std::to_string(t) + "\n";
  }
  buf_ += "$comment\n   ended: " + ended + "; " + std::to_string(samples_) + " samples in " + elapsed_text(elapsed) +
          ", rate reached " + reached + ", " + std::to_string(missed_) + " missed deadlines, " +
          std::to_string(changes_) + " changes" +
          (trigger_ && !triggered_ ? ", " + trigger_->text + " never came" : std::string()) + "\n$end\n";
  if (write_error_ == 0) {
    flush();
  } else {
    (void)file_.append(buf_);  // the disk may have room for the end again once the cut piece is gone
    buf_.clear();
  }
  if (file_.regular()) {
    (void)file_.overwrite(at_reached_, field(reached));
    (void)file_.overwrite(at_missed_, field(std::to_string(missed_)));
    (void)file_.overwrite(at_samples_, field(std::to_string(samples_)));
    (void)file_.overwrite(at_changes_, field(std::to_string(changes_)));
    (void)file_.overwrite(at_ended_, field(header_safe(ended)));
  }
  const auto closed = file_.close();
  if (!closed && write_error_ == 0) {
    write_error_ = closed.error().code;
    ending_ = Ending::WriteFailed;
  }
  if (progress_shown_) std::fputs("\r\x1b[K", stderr);

  const std::string where = name_ == "-" ? std::string("standard output") : platform::printable(name_);
  std::string summary = port_name() + ": " + elapsed_text(elapsed) + " recorded, " + std::to_string(samples_) +
                        " samples (" + reached +
                        (o_.rate_hz != 0 ? " of " + std::to_string(o_.rate_hz) + " Hz" : std::string()) + "), " +
                        std::to_string(changes_) + " changes, " + std::to_string(missed_) + " missed deadlines, " +
                        size_text(file_.size()) + " in " + where;
  if (trigger_ && !triggered_) summary += "; " + trigger_->text + " never came";
  switch (ending_) {
    case Ending::PortFailed:
      return {1, "velkora: " + ended + "; " + summary + ", everything before the failure kept", false};
    case Ending::WriteFailed:
      return {1, "velkora: cannot write " + where + ": " + std::strerror(write_error_) + "; " + summary +
                     ", what was written before is kept",
              false};
    default:
      return {0, summary, name_ != "-"};
  }
}

Outcome Session::run() {
  if (auto r = file_.open(name_); !r) {
    // A directory is named as the other kinds are.
    const std::string why = r.error().code == EISDIR ? "it is a directory, not a regular file" : r.error().cause;
    return {2, "velkora: cannot record into " + platform::printable(name_) + ": " + why, false};
  }
  buf_.reserve(FLUSH_BYTES * 2);
  const std::string head = header();
  if (auto r = file_.append(head); !r) {
    const int error = r.error().code;
    (void)file_.close();
    // A standard output that fails is reported as by every headless mode.
    if (name_ == "-") return {1, std::string("velkora: cannot write to standard output: ") + std::strerror(error), false};
    return {2, "velkora: cannot write " + platform::printable(name_) + ": " + std::strerror(error), false};
  }

  t0_ = platform::host_nanos();
  PortSample s = read();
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

  if (o_.rate_hz != 0) {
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
        platform::sleep_until_nanos(stop_at);
        if (platform::host_nanos() < stop_at) continue;  // a signal: the loop's top sees it
        end(Ending::Duration, stop_at);
        break;
      }
      platform::sleep_until_nanos(due);
      std::uint64_t now = platform::host_nanos();
      if (now < due) continue;  // woken early by a signal
      s = read();
      ++samples_;
      take(s, now);
      // Deadlines that passed while this one was late get no sample of their own.
      const std::uint64_t p = period_of(now);
      if (p > k) missed_ += p - k;
      k = std::max(k, p) + 1;
      if (now >= next_house_) housekeeping(now);
    }
  } else {
    unsigned n = 0;
    while (ending_ == Ending::Running) {
      s = read();
      ++samples_;
      if (triggered_ && s == prev_) {
        if (++n < CLOCK_EVERY) continue;
        n = 0;
        const std::uint64_t now = platform::host_nanos();
        last_ns_ = now;
        if (now >= next_house_ || o_.duration_ns != 0) housekeeping(now);
        if (platform::stop_requested()) end(Ending::Stopped, now);
        continue;
      }
      const std::uint64_t now = platform::host_nanos();
      take(s, now);
      if (now >= next_house_ || o_.duration_ns != 0) housekeeping(now);
      if (platform::stop_requested()) end(Ending::Stopped, now);
    }
  }
  return finish();
}

}  // namespace

int Trigger::level(const PortSample& s) const {
  return register_map::PORT_LINES[static_cast<std::size_t>(line)].level(s.data, s.status, s.control);
}

bool Trigger::fires(const PortSample& before, const PortSample& now) const {
  const int a = level(before), b = level(now);
  if (a == b) return false;
  return edge == Edge::Any || (edge == Edge::Rise) == (b == 1);
}

std::optional<Trigger> parse_trigger(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto index = register_map::find_line(text.substr(0, colon));
  if (!index) return std::nullopt;
  const std::string edge = lowered(text.substr(colon + 1));
  Trigger t;
  t.line = static_cast<int>(*index);
  const std::string name(register_map::PORT_LINES[*index].name);
  if (edge == "rise") t.edge = Trigger::Edge::Rise;
  else if (edge == "fall") t.edge = Trigger::Edge::Fall;
  else if (edge == "any") t.edge = Trigger::Edge::Any;
  else return std::nullopt;
  t.text = name + ":" + edge;
  return t;
}

std::string trigger_problem(std::string_view text) {
  if (text.empty() || parse_trigger(text)) return {};
  return "velkora: bad --trigger '" + platform::printable(text) +
         "': give LINE:EDGE, a line nSTROBE, nACK, BUSY, PE, SLCT, nAUTOFD, nERROR, nINIT, nSELIN or D0 ... D7 "
         "and an edge rise, fall or any";
}

Outcome record_port(const platform::RecordOptions& options) {
  const auto fail = [](const std::string& text) { return Outcome{2, "velkora: " + text, false}; };
  if (const std::string problem = trigger_problem(options.trigger); !problem.empty()) return {2, problem, false};
  std::optional<Trigger> trigger;
  if (!options.trigger.empty()) trigger = parse_trigger(options.trigger);
  monitor::select_watched_port();
  const unsigned port = lpt::PORT_NOMER;
  const std::string name = "LPT" + std::to_string(port);
  if (!platform::port_present(port)) return fail(name + " has no port");
  if (lpt::PORT_ADRES == 0) return fail(name + " has no address in the port table");
  if (platform::port_failed(port)) return fail(name + " does not answer");
  const std::int64_t start_ms = platform::utc_millis();
  const std::string file =
      options.file.empty() ? "velkora-" + platform::local_file_stamp(start_ms) + ".vcd" : options.file;
  Session session(options, trigger, port, lpt::PORT_ADRES, file, start_ms);
  return session.run();
}

std::string elapsed_text(std::uint64_t ns) {
  const std::uint64_t ms = ns / 1'000'000;
  char text[48];
  std::snprintf(text, sizeof text, "%llu:%02u:%02u.%03u", static_cast<unsigned long long>(ms / 3'600'000),
                static_cast<unsigned>(ms / 60'000 % 60), static_cast<unsigned>(ms / 1000 % 60),
                static_cast<unsigned>(ms % 1000));
  return text;
}

std::string size_text(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  if (bytes < 1024ULL * 1024) return fixed(static_cast<double>(bytes) / 1024, 1) + " KiB";
  if (bytes < 1024ULL * 1024 * 1024) return fixed(static_cast<double>(bytes) / (1024.0 * 1024), 1) + " MiB";
  return fixed(static_cast<double>(bytes) / (1024.0 * 1024 * 1024), 2) + " GiB";
}

}  // namespace recorder
