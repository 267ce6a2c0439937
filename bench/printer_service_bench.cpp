// SPDX-License-Identifier: MIT
// The printer service's own cost per byte on a real port, beyond the port
// accesses: one character through the service (BM_PrinterService) against the
// same six register accesses made one after the other (BM_PortAccesses), on a
// stand-in for a real port behind LPT1 whose printer is always ready and takes
// each byte at once (BUSY for the one status read after the strobe).
//
// Counters: ns_per_byte is host time per character; accesses_per_byte the
// register accesses the service made for it. The overhead is the difference of
// the two benchmarks' times; it includes the two 1 µs waits of the handshake
// (data set-up and strobe width), which the service spins on the clock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "adapters/simulated.hpp"
#include "host/command_line.hpp"
#include "machine/machine.hpp"

namespace {

// A real port with a printer that is ready at once: the service waits on it in
// real time, as on ppdev or direct I/O, but each access costs next to nothing.
class ReadyPrinterPort final : public platform::Adapter {
 public:
  std::uint8_t read(int reg, std::uint64_t) override {
    ++accesses;
    if (reg == 1) {
      const bool busy = taking_;
      taking_ = false;
      return busy ? 0x5F : 0xDF;
    }
    return reg == 2 ? control_ : data_;
  }
  void write(int reg, std::uint8_t value, std::uint64_t) override {
    ++accesses;
    if (reg == 0) data_ = value;
    if (reg != 2) return;
    if ((control_ & 0x01) && !(value & 0x01)) taking_ = true;  // the strobe ends: the byte is taken
    control_ = value;
  }
  std::string name() const override { return "ready-printer"; }
  bool real() const override { return true; }
  std::uint64_t accesses = 0;

 private:
  std::uint8_t data_ = 0, control_ = 0x0C;
  bool taking_ = false;
};

// The host's clock is the real one: a real port's waits are in real time.
class RealTimeHost : public platform::Host {
 public:
  std::uint64_t micros() override {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started_).count());
  }
  void wait(std::uint64_t) override {}

 private:
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

// The default machine for one benchmark run, with the stand-in put behind LPT1.
struct ReadyPrinterMachine {
  RealTimeHost host;
  ReadyPrinterPort* port = nullptr;
  ReadyPrinterMachine() {
    platform::start(platform::default_config(), host);
    auto replacement = std::make_unique<ReadyPrinterPort>();
    port = replacement.get();
    platform::swap_adapter(1, std::move(replacement));
  }
  ~ReadyPrinterMachine() { platform::stop(); }
  ReadyPrinterMachine(const ReadyPrinterMachine&) = delete;
  ReadyPrinterMachine& operator=(const ReadyPrinterMachine&) = delete;
};

void per_byte(benchmark::State& state, std::uint64_t accesses) {
  const auto bytes = static_cast<double>(state.iterations());
  state.counters["ns_per_byte"] = benchmark::Counter(bytes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["accesses_per_byte"] = static_cast<double>(accesses) / bytes;
}

void BM_PrinterService(benchmark::State& state) {
  ReadyPrinterMachine machine;
  platform::Regs r;
  std::uint8_t ch = 0;
  for (auto _ : state) {
    r.AX = static_cast<std::uint16_t>(0x41 + (ch++ & 0x0F));  // AH 0: print AL
    r.DX = 0;
    platform::PRINTER_BIOS(r);
    benchmark::DoNotOptimize(r);
    if (r.AH() & 0x01) {
      state.SkipWithError("the service timed out on a ready printer");
      break;
    }
  }
  per_byte(state, machine.port->accesses);
}

// What the service does to the port for one character, without the service.
void BM_PortAccesses(benchmark::State& state) {
  ReadyPrinterMachine machine;
  const std::uint16_t base = platform::LPT_BASE_TABLE(1);
  std::uint8_t ch = 0;
  for (auto _ : state) {
    platform::PORT_OUT(base, static_cast<std::uint8_t>(0x41 + (ch++ & 0x0F)));
    benchmark::DoNotOptimize(platform::PORT_IN(static_cast<std::uint16_t>(base + 1)));
    const std::uint8_t control = platform::PORT_IN(static_cast<std::uint16_t>(base + 2));
    platform::PORT_OUT(static_cast<std::uint16_t>(base + 2), static_cast<std::uint8_t>(control | 0x01));
    platform::PORT_OUT(static_cast<std::uint16_t>(base + 2), static_cast<std::uint8_t>(control & ~0x01));
    benchmark::DoNotOptimize(platform::PORT_IN(static_cast<std::uint16_t>(base + 1)));
  }
  per_byte(state, machine.port->accesses);
}

BENCHMARK(BM_PrinterService);
BENCHMARK(BM_PortAccesses);

}  // namespace

BENCHMARK_MAIN();
