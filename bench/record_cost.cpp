// SPDX-License-Identifier: MIT
// What the recorder costs (velkora --record), for bench/record_cost.py.
//
//   record_cost floor HZ SECONDS   the floor: a loop that sleeps on the same
//                                  absolute schedule as the recorder and does
//                                  nothing else (its CPU time is read by the
//                                  script, side by side with the recorder's)
//   record_cost max [REPEATS]      in one process, on the simulated printer:
//                                  the recorder at --rate=max for 0.5 s against
//                                  a bare loop of the three register reads
//                                  through the adapter's own interface (no
//                                  routing, no bus), interleaved; prints
//                                  read_ns=, record_ns= and added_ns= (medians,
//                                  per sample)
//   record_cost hour FILE          writes, with the recorder's own dump
//                                  writer, what an hour at 1 kHz with a change
//                                  every 10 ms gives (for the import bench)
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "adapters/ports.hpp"
#include "adapters/simulated.hpp"
#include "host/command_line.hpp"
#include "host/headless.hpp"
#include "machine/machine.hpp"
#include "recorder/recorder.hpp"
#include "recorder/vcd_recording.hpp"

namespace {

int floor_loop(long hz, long seconds) {
  struct timespec t {};
  clock_gettime(CLOCK_MONOTONIC, &t);
  const long long start = t.tv_sec * 1'000'000'000LL + t.tv_nsec;
  const long long samples = static_cast<long long>(hz) * seconds;
  for (long long k = 1; k <= samples; ++k) {
    const long long due = start + (k / hz) * 1'000'000'000LL + ((k % hz) * 1'000'000'000LL) / hz;
    const struct timespec d {static_cast<time_t>(due / 1'000'000'000LL), static_cast<long>(due % 1'000'000'000LL)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &d, nullptr);
  }
  return 0;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Samples in the recorder's summary line: "… recorded, N samples (…".
double samples_of(const std::string& summary) {
  const std::size_t at = summary.find(" recorded, ");
  return at == std::string::npos ? 0 : std::strtod(summary.c_str() + at + 11, nullptr);
}

int max_rate(int repeats) {
  platform::Config config = platform::default_config();
  config.lpt[2] = *platform::parse_adapter("absent");
  config.lpt[3] = *platform::parse_adapter("absent");
  const std::string file = (std::filesystem::temp_directory_path() / "record_cost.vcd").string();
  std::vector<double> reads, records;
  const int status = platform::run_headless(config, [&] {
    for (int r = 0; r < repeats; ++r) {
      constexpr int N = 2'000'000;
      volatile std::uint8_t sink = 0;
      platform::Adapter& a = *platform::adapter(1);
      const std::uint64_t t0 = platform::host_nanos();
      for (int i = 0; i < N; ++i) {
        const auto at = static_cast<std::uint64_t>(i) * 3;
        sink = a.read(0, at);
        sink = a.read(1, at + 1);
        sink = a.read(2, at + 2);
      }
      reads.push_back(static_cast<double>(platform::host_nanos() - t0) / N);
      (void)sink;
      platform::RecordOptions o;
      o.file = file;
      o.rate_hz = 0;
      o.duration_ns = 500'000'000;
      const recorder::Outcome out = recorder::record_port(o);
      const double samples = samples_of(out.message);
      if (out.status != 0 || samples <= 0) {
        std::fprintf(stderr, "record_cost: the recording failed: %s\n", out.message.c_str());
        return 1;
      }
      records.push_back(5e8 / samples);
    }
    return 0;
  });
  std::filesystem::remove(file);
  if (status != 0) return status;
  const double read_ns = median(reads), record_ns = median(records);
  std::printf("read_ns=%.2f\nrecord_ns=%.2f\nadded_ns=%.2f\n", read_ns, record_ns, record_ns - read_ns);
  return 0;
}

int hour_file(const char* file) {
  recorder::VcdRecording dump;
  if (!dump.open(file)) return 1;
  recorder::RecordingAbout about{"LPT1", "sim-printer", 0x378, 0, "1000 Hz", "none", "1 ms",
                                 "the sample period", "data, status and control, each read at every sample", true};
  if (!dump.start(about)) return 1;
  capture::PortSample s{0, 0xDF, 0x0C};
  dump.first(0, s);
  constexpr std::uint64_t HOUR_MS = 3'600'000;
  for (std::uint64_t t = 10; t < HOUR_MS; t += 10) {
    s.data = static_cast<std::uint8_t>(s.data + 1);
    (void)dump.change(t, s);
    if (dump.full() && !dump.flush()) return 1;
  }
  if (!dump.finish(HOUR_MS, "ended: after the duration")) return 1;
  return dump.close() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "hour") == 0) return hour_file(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "floor") == 0) return floor_loop(std::atol(argv[2]), std::atol(argv[3]));
  if (argc >= 2 && std::strcmp(argv[1], "max") == 0) return max_rate(argc > 2 ? std::atoi(argv[2]) : 7);
  std::fprintf(stderr, "usage: record_cost floor HZ SECONDS | record_cost max [REPEATS] | record_cost hour FILE\n");
  return 2;
}
