// SPDX-License-Identifier: MIT
// The strobe-response capture against a plain loop of the same 1 404 register
// reads through the same port interface, on the simulated printer (LPT1) and
// the loopback plug (LPT2).
//
// The capture and the raw reads also run on LPT3, an adapter that is only a
// real adapter's interface (InterfaceOnly), against the same reads made
// straight through that interface (BM_AdapterReads): the difference is what
// the program adds per sample on a real port.
//
// Counters, per sample really taken (702: samples 100 and 200 are taken twice):
// ns_per_sample is host time (a status and a control read, plus the capture's
// stores); bus_us_per_sample is simulated bus time (every register access is
// one microsecond of bus time; the benchmark's host clock stands still, so
// nothing else adds to it: 1 407 accesses over 702 samples).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "monitor/oscilloscope.hpp"
#include "adapters/ports.hpp"
#include "adapters/simulated.hpp"
#include "host/command_line.hpp"
#include "machine/machine.hpp"
#include "port/lpt.hpp"

namespace {

// A host whose clock stands still: the simulated adapters run on bus time alone.
class StillHost : public platform::Host {
 public:
  std::uint64_t micros() override { return 0; }
  void wait(std::uint64_t) override {}
};

// A real adapter's interface at its cheapest: it says it is real (so the
// capture takes host time stamps, as on ppdev or io:), and a register read is
// one load of a byte that could change under it.
class InterfaceOnly : public platform::Adapter {
 public:
  std::uint8_t read(int reg, std::uint64_t) override { return registers_[reg & 3]; }
  void write(int reg, std::uint8_t value, std::uint64_t) override { registers_[reg & 3] = value; }
  std::string name() const override { return "interface"; }
  bool real() const override { return true; }

 private:
  volatile std::uint8_t registers_[4] = {0x00, 0xDF, 0x0C, 0xFF};
};

// The machine for the length of one benchmark run: LPT1 the simulated
// printer, LPT2 the loopback plug, LPT3 InterfaceOnly.
class Machine {
 public:
  Machine() {
    platform::Config config = platform::default_config();
    config.lpt[2] = *platform::parse_adapter("sim-unplugged");
    platform::start(config, host_);
    platform::swap_adapter(3, std::make_unique<InterfaceOnly>());
  }
  ~Machine() { platform::stop(); }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

 private:
  StillHost host_;
};

// The samples a capture really takes: 700, and samples 100 and 200 twice.
constexpr std::size_t TAKEN = capture::OSC_SAMPLES + 2;

// The counters of one benchmark whose loop began at `started`.
void report(benchmark::State& state, std::uint64_t bus_before, std::chrono::steady_clock::time_point started) {
  const double samples = static_cast<double>(state.iterations()) * TAKEN;
  const auto spent = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - started);
  state.counters["ns_per_sample"] = spent.count() / samples;
  state.counters["bus_us_per_sample"] = static_cast<double>(platform::bus_micros() - bus_before) / samples;
}

std::uint16_t base(const benchmark::State& state) {
  return lpt::GET_LPT_ADRESS(static_cast<std::uint8_t>(state.range(0)));
}

void BM_Capture(benchmark::State& state) {
  Machine machine;
  const std::uint16_t adr = base(state);
  capture::Capture c;
  const std::uint64_t bus_before = platform::bus_micros();
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    monitor::SAVE_OSC(adr, c);
    benchmark::DoNotOptimize(c);
  }
  report(state, bus_before, started);
}

// The same 1 404 status and control reads through the program's port access,
// with nothing else.
void BM_RawReads(benchmark::State& state) {
  Machine machine;
  const std::uint16_t adr = base(state);
  const std::uint64_t bus_before = platform::bus_micros();
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (std::size_t k = 0; k < TAKEN; ++k) {
      benchmark::DoNotOptimize(lpt::GET_LPT_SOST(adr));
      benchmark::DoNotOptimize(lpt::GET_LPT_UPR(adr));
    }
  }
  report(state, bus_before, started);
}

// The same reads straight through the adapter's interface: what a sample
// costs at the least, so that BM_Capture less this is what the program adds.
void BM_AdapterReads(benchmark::State& state) {
  Machine machine;
  platform::Adapter* a = platform::adapter(static_cast<unsigned>(state.range(0)));
  const std::uint64_t bus_before = platform::bus_micros();
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (std::size_t k = 0; k < TAKEN; ++k) {
      benchmark::DoNotOptimize(a->read(1, 0));
      benchmark::DoNotOptimize(a->read(2, 0));
    }
  }
  report(state, bus_before, started);
}

BENCHMARK(BM_Capture)->ArgName("lpt")->Arg(1)->Arg(2)->Arg(3);
BENCHMARK(BM_RawReads)->ArgName("lpt")->Arg(1)->Arg(2)->Arg(3);
BENCHMARK(BM_AdapterReads)->ArgName("lpt")->Arg(3);

}  // namespace

BENCHMARK_MAIN();
