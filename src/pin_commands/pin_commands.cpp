// SPDX-License-Identifier: MIT
// The pin commands: items parsed, steps run in order on the watched port.
#include "pin_commands/pin_commands.hpp"

#include <algorithm>
#include <cstdio>

#include "capture/capture_dump.hpp"
#include "common/hex.hpp"
#include "common/register_map.hpp"
#include "controls/edit.hpp"
#include "machine/machine.hpp"
#include "monitor/velkora.hpp"
#include "port/lpt.hpp"
#include "recorder/recorder.hpp"

namespace pin_commands {

namespace {

using capture::PortSample;
using platform::PinOptions;
using platform::PinStep;
using register_map::PORT_LINES;
using register_map::PortLine;

// Times in this file are 64-bit nanosecond counts from platform::host_nanos(), and this is the
// divisor that splits them into seconds.
constexpr std::uint64_t SECOND = 1'000'000'000ULL;
// A simulated device runs in real time while the steps sleep (a pulse's width,
// a wait's schedule), as on a real port and as in a recording.
constexpr platform::BusTime REAL_TIME = platform::BusTime::FollowsSleep;

// Changes only A to Z, without the locale, and leaves other bytes alone. It is used for the
// register names, while a line name reaches find_line as it was typed.
std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

std::string hex_byte(std::uint8_t v) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(v));
  return text;
}

// Cuts to whole microseconds instead of rounding: 1234567890 ns gives "1.234567". The six padded
// digits keep 5000 ns as "0.000005".
std::string seconds_text(std::uint64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu.%06llu", static_cast<unsigned long long>(ns / SECOND),
                static_cast<unsigned long long>(ns % SECOND / 1000));
  return text;
}

// "nACK (pin 10)".
std::string line_text(const PortLine& l) { return std::string(l.name) + " (pin " + std::to_string(l.pin) + ")"; }

// The output line a --set item or --pulse names, or why it names none.
std::optional<PortLine> output_line(std::string_view name, std::string& problem) {
  // A null result leaves the reason in problem. On success problem is not touched, so callers pass
  // in an empty string and may test it instead of the result.
  const auto index = register_map::find_line(name);
  if (!index) {
    problem = "no such line: give D0 ... D7, nSTROBE, nAUTOFD, nINIT or nSELIN";
    return std::nullopt;
  }
  const PortLine& l = PORT_LINES[*index];
  if (l.input()) {
    problem = line_text(l) + " is a status line, an input of the port: only data and control lines can be driven";
    return std::nullopt;
  }
  return l;
}

// Returns an empty string when the item is good. Then out holds either a whole register in value,
// or mask and bits for one line with value left empty, and Runner::set tells the two forms apart
// by that.
std::string set_item_problem(std::string_view item, SetItem& out) {
  const std::size_t eq = item.find('=');
  // Refuses "D0", "=1" and "D0=". Past this point name and value both have at least one character,
  // which value.back() below relies on.
  if (eq == std::string_view::npos || eq == 0 || eq + 1 == item.size())
    return "give NAME=VALUE: data=VALUE, control=VALUE, Dn=0|1 or a control line =0|1";
  const std::string_view name = item.substr(0, eq), value = item.substr(eq + 1);
  const std::string lower = lowered(name);
  if (lower == "data" || lower == "control") {
    out.reg = lower == "data" ? register_map::DATA : register_map::CONTROL;
    if (value.back() == '/') {
      // Base 2, as the number fields read it, but only binary digits, eight at most.
      const std::string_view bits = value.substr(0, value.size() - 1);
      if (bits.empty() || bits.find_first_not_of("01") != std::string_view::npos)
        return "not a number: give decimal, 0x, $ or h hexadecimal, or bits with a trailing /";
      // Counts the digits from the first 1, so leading zeros are free: "0000000011/" has two
      // significant digits and passes, while "100000000/" has nine and is refused.
      if (bits.find('1') != std::string_view::npos && bits.size() - bits.find('1') > 8)
        return "the value is over 255 (a register holds one byte)";
      // The digits dropped in front of the last eight can only be zeros after the check above, so
      // "0000000011/" becomes 00000011, that is 3.
      out.value = hex::BITSTOBYTE(bits.substr(bits.size() > 8 ? bits.size() - 8 : 0));
      return {};
    }
    const auto v = edit::parse_longint(value);
    if (!v) return "not a number: give decimal, 0x, $ or h hexadecimal, or bits with a trailing /";
    // The range is checked before the cast to one byte, which would turn 256 into 0.
    if (*v < 0 || *v > 255) return "the value is over 255 (a register holds one byte)";
    out.value = static_cast<std::uint8_t>(*v);
    return {};
  }
  if (lower == "status") return "status is the port's input register: it cannot be set";
  std::string problem;
  const auto l = output_line(name, problem);
  if (!l) return problem;
  if (value != "0" && value != "1") return "a line is set to 0 or 1 (its level on the connector)";
  out.reg = l->reg;
  out.mask = l->mask();
  // Starting from an empty register and masking leaves just this line's bit, set as the wanted
  // connector level needs it. Runner::set can then OR it into whatever the register holds.
  out.bits = l->with_level(0, value == "1" ? 1 : 0) & l->mask();
  return {};
}

// One --wait: its line and edge, as --trigger reads them.
std::optional<recorder::Trigger> wait_trigger(const PinStep& step) { return recorder::parse_trigger(step.item); }

std::string wait_problem(const PinStep& step) {
  if (wait_trigger(step)) return {};
  return "give LINE:EDGE, a line nSTROBE, nACK, BUSY, PE, SLCT, nAUTOFD, nERROR, nINIT, nSELIN or D0 ... D7 and an "
         "edge rise, fall or any";
}

// Runs the same parsers as the steps themselves. A step that passes here can be dereferenced
// without a test in arm() and pulse(), so a change to one side has to be made on the other.
std::string step_problem(const PinStep& step) {
  switch (step.kind) {
    case PinStep::Kind::Get:
      return {};
    case PinStep::Kind::Set:
      return parse_set(step.item).problem;
    case PinStep::Kind::Pulse: {
      std::string problem;
      (void)output_line(step.item, problem);
      return problem;
    }
    case PinStep::Kind::Wait:
      return wait_problem(step);
  }
  return {};
}

// The recorder's absolute schedule: sample k is due k/rate seconds after t0;
// a late one is skipped, never caught up.
struct Schedule {
  // A rate of 0 would divide by zero in both methods. Runner uses them only when rate_hz is not 0.
  std::uint64_t t0 = 0, rate = 0;
  // Whole seconds and the rest are scaled apart, so that k * SECOND cannot overflow on a long
  // wait. At rate 3, sample 4 is due 1 s + 1000000000 / 3 ns, that is 1333333333 ns, after t0.
  std::uint64_t due(std::uint64_t k) const { return t0 + (k / rate) * SECOND + ((k % rate) * SECOND) / rate; }
  // The first sample due after time now.
  std::uint64_t next_after(std::uint64_t now) const {
    // The difference is unsigned, so now must not lie before t0. At 1000 samples a second and
    // 2500000 ns after t0 the result is 2 + 1 = 3, due at 3 ms; samples missed in between are
    // passed over.
    const std::uint64_t d = now - t0;
    return (d / SECOND) * rate + ((d % SECOND) * rate) / SECOND + 1;
  }
};

// A wait watching from the start of the step before it: the edge that step
// makes, or that the device gives in answer while it runs, counts.
struct Watch {
  recorder::Trigger trigger;
  int reg = 0;  // the register the line is in: only that one is read
  // The sample before the current one. Only the field of register reg is filled in; the other two
  // keep their initial values.
  PortSample prev;
  // When the watch was armed. Both the timeout and the reported seconds count from here, so they
  // include the driving step before the wait.
  std::uint64_t since = 0;
  std::optional<std::uint64_t> fired;  // when the edge came
  Schedule schedule;
};

// Runs the steps one after another. Each step method returns nothing to go on, or an Outcome that
// ends the run. The steps share watch_, which is armed before a driving step and used up by the
// wait after it. The options and the print function are held by reference and must outlive the
// object.
class Runner {
 public:
  Runner(const PinOptions& o, const Print& print, unsigned port, std::uint16_t base)
      : o_(o), print_(print), port_(port), base_(base) {}
  Outcome run();

 private:
  std::uint8_t in(int reg) const { return platform::PORT_IN(static_cast<std::uint16_t>(base_ + reg)); }
  void out(int reg, std::uint8_t v) const { platform::PORT_OUT(static_cast<std::uint16_t>(base_ + reg), v); }
  void arm(const PinStep& wait);
  void observe();
  void hold_until(std::uint64_t end);
  Outcome failed(const PinStep& step, const std::string& why) const {
    return {1, "velkora: " + step.text + ": " + why};
  }
  bool port_failed() const { return platform::port_failed(port_); }
  std::optional<Outcome> get(const PinStep& step);
  std::optional<Outcome> set(const PinStep& step);
  std::optional<Outcome> pulse(const PinStep& step);
  std::optional<Outcome> wait(const PinStep& step);

  const PinOptions& o_;
  const Print& print_;
  unsigned port_;
  std::uint16_t base_;
  std::optional<Watch> watch_;
};

// Replaces any earlier watch. It must run before the step drives a line, because the register read
// here is the level the first edge is measured against.
void Runner::arm(const PinStep& wait) {
  Watch w;
  w.trigger = *wait_trigger(wait);
  w.reg = PORT_LINES[static_cast<std::size_t>(w.trigger.line)].reg;
  w.since = platform::host_nanos();
  w.schedule = {w.since, o_.rate_hz};
  watch_ = w;
  // An edge needs an earlier sample, so a line that already stands at the wanted level does not
  // end the wait.
  PortSample s;
  (w.reg == register_map::DATA ? s.data : w.reg == register_map::STATUS ? s.status : s.control) = in(w.reg);
  watch_->prev = s;
}

void Runner::observe() {
  if (!watch_) return;
  PortSample s;
  const int reg = watch_->reg;
  (reg == register_map::DATA ? s.data : reg == register_map::STATUS ? s.status : s.control) = in(reg);
  // Only the first edge is kept. Its time is taken after the read that showed it, so it is no
  // finer than the spacing of the samples.
  if (!watch_->fired && watch_->trigger.fires(watch_->prev, s)) watch_->fired = platform::host_nanos();
  watch_->prev = s;
}

// Sleeps until end; with a wait armed, samples its line on the way as the wait itself would.
void Runner::hold_until(std::uint64_t end) {
  while (!platform::stop_requested()) {
    const std::uint64_t now = platform::host_nanos();
    if (now >= end) return;
    // With no edge left to look for, the rest is slept in one go. The loop goes round again
    // because a signal can end the sleep early.
    if (!watch_ || watch_->fired) {
      platform::sleep_until_nanos(end, REAL_TIME);
      continue;
    }
    // A rate of 0 means no schedule: the line is read as fast as the loop turns.
    if (o_.rate_hz != 0) {
      // At 1000 samples a second the first sample is due 1 ms after arming. A 500 us pulse ends
      // before that, so the smaller time is taken and the pulse is not stretched to the sample.
      const std::uint64_t due = watch_->schedule.due(watch_->schedule.next_after(now));
      platform::sleep_until_nanos(std::min(due, end), REAL_TIME);
      if (platform::host_nanos() < std::min(due, end)) continue;  // a signal
    }
    observe();
  }
}

std::optional<Outcome> Runner::get(const PinStep& step) {
  const std::uint8_t data = in(register_map::DATA), status = in(register_map::STATUS),
                     control = in(register_map::CONTROL);
  // Asked after the reads, so that values from a device that failed during them are not printed.
  if (port_failed()) return failed(step, "LPT" + std::to_string(port_) + " failed: its device stopped answering");
  // When the output refuses the line, the run ends with code 1 and no message.
  if (!print_(registers_text(data, status, control, o_.json))) return Outcome{1, {}};
  return std::nullopt;
}

std::optional<Outcome> Runner::set(const PinStep& step) {
  // The text is parsed again here; check() has already refused a faulty one.
  const ParsedSet parsed = parse_set(step.item);
  // Read-modify-write: a register is read only when an item keeps some of its bits.
  std::optional<std::uint8_t> regs[3];
  bool touched[3] = {false, false, false};
  // Items change copies in memory, in the order given, and nothing is written until all are
  // applied. "data=0x0F,D7=1" gives 0x8F, while "D7=1,data=0x0F" ends at 0x0F because a whole
  // value replaces what came before.
  for (const SetItem& item : parsed.items) {
    auto& r = regs[item.reg];
    if (item.value) {
      r = *item.value;
    } else {
      // The register is read once at most. For "D0=1,D1=1" the second item works on the copy that
      // already holds D0; a second read would lose it.
      if (!r) r = in(item.reg);
      r = static_cast<std::uint8_t>((*r & ~item.mask) | item.bits);
    }
    touched[item.reg] = true;
  }
  // Data before control, so that a strobe set in the same step latches the new byte.
  for (const int reg : {register_map::DATA, register_map::CONTROL}) {
    if (!touched[reg]) continue;
    out(reg, *regs[reg]);
    // Sampling after each write lets an armed wait see the edge of this write before the next one.
    observe();
  }
  if (port_failed()) return failed(step, "LPT" + std::to_string(port_) + " failed: its device stopped answering");
  return std::nullopt;
}

std::optional<Outcome> Runner::pulse(const PinStep& step) {
  std::string problem;
  const PortLine l = *output_line(step.item, problem);
  // Both writes below start from this value, so the other bits of the register stay as they were.
  const std::uint8_t before = in(l.reg);
  // Taken before the write, so the width includes the time the write takes.
  const std::uint64_t start = platform::host_nanos();
  out(l.reg, l.with_level(before, l.active_level()));
  // Catches the leading edge at once, even when the pulse is shorter than the sample period.
  observe();
  hold_until(start + step.width_ns);
  // Back to the line's inactive level, also when a signal cut the pulse short.
  out(l.reg, l.with_level(before, 1 - l.active_level()));
  // Lets a wait for the trailing edge fire on the pulse's own end.
  observe();
  if (port_failed()) return failed(step, "LPT" + std::to_string(port_) + " failed: its device stopped answering");
  return std::nullopt;
}

std::optional<Outcome> Runner::wait(const PinStep& step) {
  // A set or pulse just before this step has armed the watch already. After a get, another wait or
  // at the start, watching begins here.
  if (!watch_) arm(step);
  Watch& w = *watch_;
  // A timeout of 0 means no limit. A 2 s pulse before a wait with a 1 s timeout has used the time
  // up, so the wait succeeds only if the edge came during the pulse.
  const std::uint64_t deadline = o_.timeout_ns == 0 ? UINT64_MAX : w.since + o_.timeout_ns;
  while (!w.fired) {
    // Not a success: run() asks for the stop itself after the step and builds the message.
    if (platform::stop_requested()) return std::nullopt;
    if (port_failed()) return failed(step, "LPT" + std::to_string(port_) + " failed: its device stopped answering");
    const std::uint64_t now = platform::host_nanos();
    if (now >= deadline) {
      const auto& l = PORT_LINES[static_cast<std::size_t>(w.trigger.line)];
      return Outcome{1, "velkora: " + step.text + ": timed out after " + seconds_text(o_.timeout_ns) + " s, " +
                            std::string(l.name) + " at " +
                            std::to_string(l.level(w.prev.data, w.prev.status, w.prev.control))};
    }
    if (o_.rate_hz != 0) {
      // The deadline caps the sleep, so one last sample is taken there before the wait gives up.
      const std::uint64_t due = std::min(w.schedule.due(w.schedule.next_after(now)), deadline);
      platform::sleep_until_nanos(due, REAL_TIME);
      if (platform::host_nanos() < due) continue;  // woken early by a signal
    }
    observe();
  }
  const std::uint64_t waited = *w.fired - w.since;
  watch_.reset();
  const std::string line = o_.json ? "{\"wait\":\"" + w.trigger.text + "\",\"seconds\":" + seconds_text(waited) + "}"
                                   : "wait=" + w.trigger.text + " seconds=" + seconds_text(waited);
  if (!print_(line)) return Outcome{1, {}};
  return std::nullopt;
}

Outcome Runner::run() {
  const auto& steps = o_.steps;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const PinStep& step = steps[i];
    const bool drives = step.kind == PinStep::Kind::Set || step.kind == PinStep::Kind::Pulse;
    // Arming comes before the step runs, because a short answer from the device could be over by
    // the time the wait begins.
    if (drives && i + 1 < steps.size() && steps[i + 1].kind == PinStep::Kind::Wait) arm(steps[i + 1]);
    std::optional<Outcome> ended;
    switch (step.kind) {
      case PinStep::Kind::Get: ended = get(step); break;
      case PinStep::Kind::Set: ended = set(step); break;
      case PinStep::Kind::Pulse: ended = pulse(step); break;
      case PinStep::Kind::Wait: ended = wait(step); break;
    }
    // A step's own failure is reported in preference to a stop signal that arrived in the same
    // step.
    if (ended) return *ended;
    if (platform::stop_requested())
      return {1, "velkora: stopped by a signal in " + step.text + (i + 1 < steps.size() ? "; the steps after it were not run" : "") +
                     "; the lines keep the state they had"};
  }
  return {};
}

}  // namespace

// An empty list and a trailing comma are refused, since each yields an empty item without "=". The
// result therefore holds either at least one item or a problem.
ParsedSet parse_set(std::string_view items) {
  ParsedSet parsed;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = items.find(',', start);
    const std::string_view item = items.substr(start, comma == std::string_view::npos ? items.npos : comma - start);
    SetItem one;
    if (const std::string why = set_item_problem(item, one); !why.empty()) {
      // Cleared so that the good items before the faulty one cannot be applied on their own.
      parsed.items.clear();
      // An item among others is named; a lone one is the option itself.
      parsed.problem = item.size() == items.size() ? why : platform::printable(item) + ": " + why;
      return parsed;
    }
    parsed.items.push_back(one);
    if (comma == std::string_view::npos) return parsed;
    start = comma + 1;
  }
}

// Reports the first faulty step and touches no port. It has to pass before run(), whose steps do
// not test their text again.
std::string check(const PinOptions& options) {
  for (const PinStep& step : options.steps)
    if (const std::string why = step_problem(step); !why.empty())
      return "velkora: " + platform::printable(step.text) + ": " + why;
  return {};
}

std::string registers_text(std::uint8_t data, std::uint8_t status, std::uint8_t control, bool json) {
  std::string text = json ? "{" : "";
  const auto field = [&](std::string_view name, const std::string& value) {
    // An empty text or a lone "{" means this is the first field, which takes no separator.
    if (text.size() > 1) text += json ? "," : " ";
    text += json ? "\"" + std::string(name) + "\":" + value : std::string(name) + "=" + value;
  };
  // JSON has no hexadecimal numbers, so the registers are decimal there: 255 in JSON, 0xFF in the
  // plain line.
  field("data", json ? std::to_string(data) : hex_byte(data));
  field("status", json ? std::to_string(status) : hex_byte(status));
  field("control", json ? std::to_string(control) : hex_byte(control));
  // The data lines first, then the nine lines in pin order.
  std::vector<const PortLine*> order;
  for (const PortLine& l : PORT_LINES)
    if (l.reg == register_map::DATA) order.push_back(&l);
  for (const PortLine& l : PORT_LINES)
    if (l.reg != register_map::DATA) order.push_back(&l);
  for (const PortLine* l : order) field(l->name, std::to_string(l->level(data, status, control)));
  if (json) text += "}";
  return text;
}

Outcome run(const PinOptions& options, const Print& print) {
  // Comes first because it sets PORT_NOMER and PORT_ADRES, both read below. The refusals that
  // follow return 2 before any step has run; a step that fails later returns 1.
  monitor::select_watched_port();
  const unsigned port = lpt::PORT_NOMER;
  const std::string name = "LPT" + std::to_string(port);
  if (!platform::port_present(port)) return {2, "velkora: " + name + " has no port"};
  // A device that was meant to be there is never stood in for by a simulated one.
  if (const std::string refusal = monitor::replaced_port_refusal("nothing was done"); !refusal.empty())
    return {2, "velkora: " + refusal};
  if (platform::port_failed(port)) return {2, "velkora: " + name + " does not answer"};
  Runner runner(options, print, port, lpt::PORT_ADRES);
  return runner.run();
}

}  // namespace pin_commands
