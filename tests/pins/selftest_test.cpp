// SPDX-License-Identifier: MIT
// The loopback self-test against the simulated plug, an unplugged port, the
// printer, no port at all, and plugs with a stuck or two shorted lines.
#include "pins/selftest.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adapters/simulated.hpp"

namespace {

// A port on an adapter, each access one microsecond of bus time.
class AdapterPort : public pins::Port {
 public:
  explicit AdapterPort(platform::Adapter& a) : a_(a) {}
  std::uint8_t read(int reg) override { return a_.read(reg, ++now_); }
  void write(int reg, std::uint8_t v) override { a_.write(reg, v, ++now_); }

 private:
  platform::Adapter& a_;
  std::uint64_t now_ = 0;
};

// Connector levels as an array indexed by pin number.
using Pins = std::array<int, 26>;

// A loopback plug whose connector a fault rewrites: the fault gets the levels
// the port drives and the plug gives back, and may change them.
class FaultyPlug : public platform::SimAdapter {
 public:
  explicit FaultyPlug(std::function<void(Pins&)> fault) : fault_(std::move(fault)) {}
  std::string name() const override { return "faulty-plug"; }
  std::uint8_t read(int reg, std::uint64_t now) override {
    if (reg != register_map::CONTROL) return SimAdapter::read(reg, now);
    // The control lines read back from the connector.
    const Pins p = connector();
    std::uint8_t c = control_;
    for (int n : {1, 14, 16, 17}) set(c, n, p[static_cast<std::size_t>(n)]);
    return c;
  }

 protected:
  std::uint8_t status(std::uint64_t) override {
    const Pins p = connector();
    std::uint8_t s = 0x07;
    for (int n : {10, 11, 12, 13, 15}) set(s, n, p[static_cast<std::size_t>(n)]);
    return s;
  }

 private:
  static void set(std::uint8_t& b, int n, int lvl) {
    const pins::Pin& pin = pins::pin(n);
    if ((lvl != 0) != pin.inverted) b = static_cast<std::uint8_t>(b | pin.mask());
    else b = static_cast<std::uint8_t>(b & ~pin.mask());
  }
  Pins connector() const {
    Pins p{};
    const pins::Registers r{data_, 0, control_};
    for (int n : {1, 2, 14, 16, 17}) p[static_cast<std::size_t>(n)] = pins::level(pins::pin(n), r);
    fault_(p);  // a stuck or shorted output first
    for (const pins::Wire& w : pins::LOOPBACK_WIRING) p[static_cast<std::size_t>(w.to)] = p[static_cast<std::size_t>(w.from)];
    fault_(p);  // then the inputs
    return p;
  }
  std::function<void(Pins&)> fault_;
};

// Every register reads FFh: an address with nothing behind it.
class NoPort : public platform::Adapter {
 public:
  std::uint8_t read(int, std::uint64_t) override { return 0xFF; }
  void write(int, std::uint8_t, std::uint64_t) override {}
  std::string name() const override { return "no-port"; }
};

struct Outcome {
  std::string verdict;
  std::vector<std::string> lines;
  int exit;
};

Outcome test(platform::Adapter& a) {
  AdapterPort port(a);
  const pins::SelftestReport r = pins::run_selftest(port);
  Outcome o{pins::verdict_text(r), {}, pins::exit_code(r)};
  for (const pins::LineResult& l : r.lines) o.lines.push_back(pins::line_text(l));
  return o;
}

TEST(Selftest, TheLoopbackPlugPassesEveryLineAndIsLeftAsFound) {
  platform::SimLoopback plug;
  plug.write(register_map::DATA, 0x5A, 0);
  plug.write(register_map::CONTROL, 0xC5, 0);
  const Outcome o = test(plug);
  EXPECT_EQ(o.verdict, "loopback plug: all 9 lines pass");
  EXPECT_EQ(o.exit, 0);
  EXPECT_EQ(o.lines, (std::vector<std::string>{
                         "nSTROBE (pin 1) -> SLCT (pin 13): pass",
                         "nAUTOFD (pin 14) -> PE (pin 12): pass",
                         "nINIT (pin 16) -> nACK (pin 10): pass",
                         "nSELIN (pin 17) -> BUSY (pin 11): pass",
                         "SLCT (pin 13) <- nSTROBE (pin 1): pass",
                         "PE (pin 12) <- nAUTOFD (pin 14): pass",
                         "nACK (pin 10) <- nINIT (pin 16): pass",
                         "BUSY (pin 11) <- nSELIN (pin 17): pass",
                         "nERROR (pin 15) <- D0 (pin 2): pass",
                     }));
  EXPECT_EQ(plug.data(), 0x5A);
  EXPECT_EQ(plug.control(), 0xC5);

  // Found reading in, the port reads in again afterwards, and still passes.
  plug.write(register_map::CONTROL, 0x2C, 0);
  EXPECT_EQ(test(plug).exit, 0);
  EXPECT_EQ(plug.control(), 0x2C);
}

TEST(Selftest, WithoutAPlugThePortIsNamedForWhatItAnswersLike) {
  platform::SimUnplugged unplugged;
  platform::SimPrinter printer;
  NoPort none;
  const std::string no_plug = "no loopback plug: the inputs do not follow the outputs, the port answers ";
  struct Case {
    platform::Adapter* adapter;
    std::string verdict;
  };
  for (const Case& c : std::vector<Case>{{&unplugged, no_plug + "like nothing plugged in"},
                                        {&printer, no_plug + "like a printer"},
                                        {&none, no_plug + "like no port (every register reads FFh)"}}) {
    const Outcome o = test(*c.adapter);
    EXPECT_EQ(o.verdict, c.verdict) << c.adapter->name();
    EXPECT_EQ(o.exit, 1) << c.adapter->name();
  }
}

TEST(Selftest, AStuckOrShortedLineIsNamedWithItsPin) {
  struct Case {
    const char* what;
    std::function<void(Pins&)> fault;
    std::string verdict;
  };
  const std::vector<Case> cases{
      {"nACK high", [](Pins& p) { p[10] = 1; }, "nACK (pin 10) stuck at 1"},
      {"PE low", [](Pins& p) { p[12] = 0; }, "PE (pin 12) stuck at 0"},
      // An output held low: its input follows the stuck pin and passes.
      {"nSTROBE low", [](Pins& p) { p[1] = 0; }, "nSTROBE (pin 1) stuck at 0"},
      // Two inputs touching: the low one wins on both.
      {"SLCT-PE", [](Pins& p) { p[13] = p[12] = p[13] & p[12]; },
       "SLCT (pin 13) shorted to PE (pin 12); PE (pin 12) shorted to SLCT (pin 13)"},
      // Two crossed wires.
      {"crossed", [](Pins& p) { std::swap(p[10], p[11]); },
       "nACK (pin 10) shorted to nSELIN (pin 17); BUSY (pin 11) shorted to nINIT (pin 16)"},
  };
  for (const Case& c : cases) {
    FaultyPlug plug(c.fault);
    const Outcome o = test(plug);
    EXPECT_EQ(o.verdict, c.verdict) << c.what;
    EXPECT_EQ(o.exit, 1) << c.what;
  }
}

TEST(Selftest, TheWiringIsTheSimulatedPlugs) {
  // The plug's status for every data and control byte, from the wiring table.
  for (int data : {0x00, 0x01, 0xFE, 0xFF})
    for (int control = 0; control < 0x40; ++control) {
      pins::Registers r{static_cast<std::uint8_t>(data), 0, static_cast<std::uint8_t>(control)};
      if (r.data_input()) r.data = 0xFF;
      std::uint8_t want = 0x07;
      for (const pins::Wire& w : pins::LOOPBACK_WIRING) {
        const pins::Pin& to = pins::pin(w.to);
        if ((pins::level(pins::pin(w.from), r) != 0) != to.inverted) want = static_cast<std::uint8_t>(want | to.mask());
      }
      EXPECT_EQ(register_map::loopback_status(static_cast<std::uint8_t>(data), static_cast<std::uint8_t>(control)), want)
          << data << " " << control;
    }
}

}  // namespace
