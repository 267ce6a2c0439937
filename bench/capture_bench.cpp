// The strobe-response capture against a plain loop of the same 1 400 register
// reads through the same port interface, on the simulated printer (LPT1) and
// the loopback plug (LPT2).
//
// Counters: host_time_per_sample is host time per sample (a status and a
// control read, plus the capture's stores); bus_us_per_sample is simulated bus
// time per sample (every register access is one microsecond of bus time; the
// benchmark's host clock stands still, so nothing else adds to it).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "monitor/oscilloscope.hpp"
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

// The machine with the default adapters for the length of one benchmark run.
class Machine {
 public:
  Machine() { platform::start(platform::default_config(), host_); }
  ~Machine() { platform::stop(); }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

 private:
  StillHost host_;
};

void report(benchmark::State& state, std::uint64_t bus_before) {
  const double samples = static_cast<double>(state.iterations()) * monitor::OSC_SAMPLES;
  state.counters["host_time_per_sample"] =
      benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["bus_us_per_sample"] = static_cast<double>(platform::bus_micros() - bus_before) / samples;
}

void BM_Capture(benchmark::State& state) {
  Machine machine;
  const std::uint16_t adr = lpt::GET_LPT_ADRESS(static_cast<std::uint8_t>(state.range(0)));
  monitor::CAPTURE c;
  const std::uint64_t bus_before = platform::bus_micros();
  for (auto _ : state) {
    monitor::SAVE_OSC(adr, c);
    benchmark::DoNotOptimize(c);
  }
  report(state, bus_before);
}

void BM_RawReads(benchmark::State& state) {
  Machine machine;
  const std::uint16_t adr = lpt::GET_LPT_ADRESS(static_cast<std::uint8_t>(state.range(0)));
  const std::uint64_t bus_before = platform::bus_micros();
  for (auto _ : state) {
    for (std::size_t k = 0; k < monitor::OSC_SAMPLES; ++k) {
      benchmark::DoNotOptimize(lpt::GET_LPT_SOST(adr));
      benchmark::DoNotOptimize(lpt::GET_LPT_UPR(adr));
    }
  }
  report(state, bus_before);
}

BENCHMARK(BM_Capture)->ArgName("lpt")->Arg(1)->Arg(2);
BENCHMARK(BM_RawReads)->ArgName("lpt")->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
