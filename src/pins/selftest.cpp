// SPDX-License-Identifier: MIT
#include "pins/selftest.hpp"

#include <cstdio>

namespace pins {

namespace {

constexpr std::size_t WIRES = LOOPBACK_WIRING.size();
using Levels = std::array<int, WIRES>;

// The output levels of the test: all low, all high, a walking one, a walking zero.
std::vector<Levels> patterns() {
  std::vector<Levels> all;
  all.push_back(Levels{});
  all.push_back(Levels{1, 1, 1, 1, 1});
  for (std::size_t k = 0; k < WIRES; ++k) {
    Levels one{}, zero{1, 1, 1, 1, 1};
    one[k] = 1;
    zero[k] = 0;
    all.push_back(one);
    all.push_back(zero);
  }
  return all;
}

// The registers that put these levels on the outputs, from the bytes found
// (the data direction out, the other bits kept).
Registers driving(const Levels& out, Registers base) {
  base.control = static_cast<std::uint8_t>(base.control & ~register_map::CONTROL_REVERSE);
  for (std::size_t k = 0; k < WIRES; ++k) {
    const Pin& p = pin(LOOPBACK_WIRING[k].from);
    const bool bit = (out[k] != 0) != p.inverted;
    std::uint8_t& b = p.reg == Reg::DATA ? base.data : base.control;
    b = static_cast<std::uint8_t>(bit ? b | p.mask() : b & ~p.mask());
  }
  return base;
}

// One line's levels over the patterns against what they should have been.
LineOutcome judge(const std::vector<int>& seen, const std::vector<int>& wanted) {
  if (seen == wanted) return LineOutcome::PASS;
  bool all0 = true, all1 = true;
  for (int v : seen) (v != 0 ? all0 : all1) = false;
  if (all0) return LineOutcome::STUCK_0;
  if (all1) return LineOutcome::STUCK_1;
  return LineOutcome::NOT_FOLLOWING;
}

Likeness likeness_of(const Registers& rest) {
  if (rest.data == 0xFF && rest.status == 0xFF && rest.control == 0xFF) return Likeness::NO_PORT;
  const auto lvl = [&](int n) { return level(pin(n), rest); };
  if (lvl(15) && lvl(13) && lvl(12) && lvl(10) && lvl(11)) return Likeness::NOTHING_PLUGGED;
  if (lvl(13) && lvl(15) && !lvl(12)) return Likeness::PRINTER;
  return Likeness::OTHER;
}

}  // namespace

int SelftestReport::passed() const {
  int n = 0;
  for (const LineResult& l : lines) n += l.outcome == LineOutcome::PASS;
  return n;
}

SelftestReport run_selftest(Port& port) {
  const Registers found = port.read_all();
  SelftestReport report;
  report.status = found.status;

  const std::vector<Levels> all = patterns();
  // Per wire: levels written, the output read back, the input read.
  std::array<std::vector<int>, WIRES> written, back, in;
  for (const Levels& out : all) {
    const Registers w = driving(out, found);
    port.write(register_map::DATA, w.data);
    port.write(register_map::CONTROL, w.control);
    port.read(register_map::STATUS);  // the lines settle
    const Registers now{w.data, port.read(register_map::STATUS), port.read(register_map::CONTROL)};
    for (std::size_t k = 0; k < WIRES; ++k) {
      const Pin& from = pin(LOOPBACK_WIRING[k].from);
      written[k].push_back(out[k]);
      // The control lines read back from the connector; the data register only holds what was written.
      back[k].push_back(from.reg == Reg::CONTROL ? level(from, now) : out[k]);
      in[k].push_back(level(pin(LOOPBACK_WIRING[k].to), now));
    }
  }
  // The data lines read in gave what the device drives, not the byte latched:
  // that byte is only put back when the port drove them.
  if (!found.data_input()) port.write(register_map::DATA, found.data);
  port.write(register_map::CONTROL, found.control);

  std::array<LineResult, WIRES> outputs{}, inputs{};
  for (std::size_t k = 0; k < WIRES; ++k) {
    const Pin& from = pin(LOOPBACK_WIRING[k].from);
    const Pin& to = pin(LOOPBACK_WIRING[k].to);
    outputs[k] = {&from, &to, judge(back[k], written[k]), nullptr};
    // An input follows the level its output really has.
    inputs[k] = {&to, &from, judge(in[k], back[k]), nullptr};
  }
  // A line that follows another line than its own is shorted to it.
  for (std::size_t k = 0; k < WIRES; ++k) {
    for (std::size_t j = 0; j < WIRES && inputs[k].outcome == LineOutcome::NOT_FOLLOWING; ++j) {
      if (j == k) continue;
      if (in[k] == in[j]) inputs[k] = {inputs[k].line, inputs[k].partner, LineOutcome::SHORTED, inputs[j].line};
      else if (in[k] == back[j]) inputs[k] = {inputs[k].line, inputs[k].partner, LineOutcome::SHORTED, outputs[j].line};
    }
    for (std::size_t j = 0; j < WIRES && outputs[k].outcome == LineOutcome::NOT_FOLLOWING; ++j)
      if (j != k && back[k] == back[j]) outputs[k] = {outputs[k].line, outputs[k].partner, LineOutcome::SHORTED, outputs[j].line};
  }
  for (std::size_t k = 0; k < WIRES; ++k)
    if (outputs[k].line->reg == Reg::CONTROL) report.lines.push_back(outputs[k]);
  for (std::size_t k = 0; k < WIRES; ++k) report.lines.push_back(inputs[k]);

  // A plug is there when some input follows some output: as written, or as
  // it reads back where that changes at all.
  const auto varies = [](const std::vector<int>& v) { return v != std::vector<int>(v.size(), v.front()); };
  bool any_input_follows = false;
  for (std::size_t k = 0; k < WIRES; ++k)
    for (std::size_t j = 0; j < WIRES; ++j)
      any_input_follows = any_input_follows || in[k] == written[j] || (varies(back[j]) && in[k] == back[j]);
  if (!any_input_follows) {
    report.verdict = Verdict::NO_PLUG;
    report.likeness = likeness_of(found);
  } else {
    report.verdict = report.passed() == static_cast<int>(report.lines.size()) ? Verdict::PASS : Verdict::FAIL;
  }
  return report;
}

std::string pin_text(const Pin& p) {
  return std::string(p.name) + " (pin " + std::to_string(p.number) + ")";
}

std::string outcome_text(const LineResult& r) {
  switch (r.outcome) {
    case LineOutcome::PASS: return "pass";
    case LineOutcome::STUCK_0: return "stuck at 0";
    case LineOutcome::STUCK_1: return "stuck at 1";
    case LineOutcome::SHORTED: return "shorted to " + pin_text(*r.other);
    case LineOutcome::NOT_FOLLOWING: return "does not follow " + pin_text(*r.partner);
  }
  return {};
}

std::string line_text(const LineResult& r) {
  const bool input = r.line->reg == Reg::STATUS;
  return pin_text(*r.line) + (input ? " <- " : " -> ") + pin_text(*r.partner) + ": " + outcome_text(r);
}

std::string verdict_text(const SelftestReport& r) {
  const std::string lines = std::to_string(r.lines.size());
  if (r.verdict == Verdict::PASS) return "loopback plug: all " + lines + " lines pass";
  if (r.verdict == Verdict::NO_PLUG) {
    std::string text = "no loopback plug: the inputs do not follow the outputs, the port answers ";
    switch (r.likeness) {
      case Likeness::PRINTER: return text + "like a printer";
      case Likeness::NOTHING_PLUGGED: return text + "like nothing plugged in";
      case Likeness::NO_PORT: return text + "like no port (every register reads FFh)";
      default: break;
    }
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", r.status);
    return text + "with status " + hex + "h";
  }
  std::string text;
  for (const LineResult& l : r.lines) {
    if (l.outcome == LineOutcome::PASS) continue;
    if (!text.empty()) text += "; ";
    text += pin_text(*l.line) + " " + outcome_text(l);
  }
  return text;
}

}  // namespace pins
