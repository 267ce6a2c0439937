// SPDX-License-Identifier: MIT
// The oscilloscope's capture in forms other programs read: a value change dump
// for waveform viewers, a table of comma-separated values, and the small
// key=value file that records how long the capture took.
//
// Everything here is a pure function of its arguments (no files, no clock), so
// the converter, the tests and the fuzzers call it directly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "capture/capture.hpp"
#include "common/register_map.hpp"

namespace capture {

// Sample indices (0-based) where the capture's time stamps are taken: samples
// 1, 100 and 200, and the end of sample 700.
inline constexpr std::array<std::size_t, 4> STAMP_SAMPLES{0, OSC_RISE - 1, OSC_FALL - 1, OSC_SAMPLES};

// A sample period as a fraction, so that a measured period (the whole capture's
// duration over 700 samples) places every sample without rounding drift. With
// stamps (host time at STAMP_SAMPLES, the first 0), each of the three stretches
// between them places its own samples evenly instead, so that a pause of the
// host shows in the stretch where it happened.
struct SamplePeriod {
  std::uint64_t ns = 1000;  // nanoseconds …
  std::uint64_t per = 1;    // … per this many samples
  std::array<std::uint64_t, 4> stamps{};  // all 0: none
  bool stamped() const { return stamps[3] != 0; }
  // Time of sample index k (0-based) in whole nanoseconds, rounded to nearest
  // (128-bit products: a long capture's k × ns passes 2^64).
  std::uint64_t time_of(std::size_t k) const {
    __extension__ typedef unsigned __int128 wide;
    if (!stamped()) return static_cast<std::uint64_t>((wide{k} * ns * 2 + per) / (wide{per} * 2));
    std::size_t j = 0;
    while (j < 2 && k >= STAMP_SAMPLES[j + 1]) ++j;
    const std::uint64_t span = stamps[j + 1] - stamps[j], n = STAMP_SAMPLES[j + 1] - STAMP_SAMPLES[j];
    return stamps[j] + static_cast<std::uint64_t>((wide{k - STAMP_SAMPLES[j]} * span * 2 + n) / (wide{n} * 2));
  }
};

// Limits of what is accepted as a period, so that time_of cannot overflow:
// 1000 s per sample, and about 11.6 days for a whole capture.
inline constexpr std::uint64_t MAX_PERIOD_NS = 1'000'000'000'000ULL;
inline constexpr std::uint64_t MAX_DURATION_NS = 1'000'000'000'000'000ULL;

struct DumpHeader {
  std::string date;     // $date: when the capture was taken (or the dump was made)
  std::string version;  // $version: the program that wrote the dump
  std::string scope;    // name of the port, e.g. "LPT1"
};

// What a dump declares beside the nine lines: each bit of the status and
// control registers as a 1-bit wire in a scope of its own ("status", "control";
// wires S0 … S7 and C0 … C7), which every common viewer imports; those and the
// registers as 8-bit vectors as well; or nothing.
enum class DumpVars { LINES_AND_BITS, LINES_AND_REGISTERS, LINES_ONLY };

// The three registers read at one moment.
struct PortSample {
  std::uint8_t data = 0, status = 0, control = 0;
  bool operator==(const PortSample&) const = default;
};

// The dump's layout, written piece by piece so that a recording of any length
// streams out: the header once, then the first sample with every value, then
// each later sample's changes. The nine lines are 1-bit wires with their
// connector levels; with data lines, D0 … D7 too; unless LINES_ONLY, the
// status and control bits as wires in their scopes; with LINES_AND_REGISTERS
// the registers as 8-bit vectors beside them (data only with data lines).
class VcdWriter {
 public:
  VcdWriter(DumpVars vars, bool data_lines) : vars_(vars), data_lines_(data_lines) {}
  // $date … $enddefinitions. `about` opens the comment (what was sampled, one
  // or more lines, each starting with three spaces and ending with '\n');
  // `timescale` is the VCD unit, e.g. "1 ns".
  std::string header(const DumpHeader& header, std::string_view about, std::string_view timescale) const;
  // The first sample: its time stamp, and every value inside $dumpvars.
  void first(std::string& out, std::uint64_t time, const PortSample& sample);
  // A later sample: its time stamp and the values that changed since the
  // previous sample; nothing at all when none did. True when it wrote.
  bool next(std::string& out, std::uint64_t time, const PortSample& sample);
  const PortSample& last() const { return last_; }

 private:
  void values(std::string& out, const PortSample& sample, bool all) const;
  DumpVars vars_;
  bool data_lines_;
  PortSample last_;
};

// The capture as a value change dump: time unit 1 ns, the nine lines as 1-bit
// wires with their connector levels, the register bits as wires (unless
// LINES_ONLY) and the registers as 8-bit vectors (LINES_AND_REGISTERS), one sample per period step, values written only when
// they change, and a last time stamp where the final sample ends. The period
// must be at least 1 ns (the time unit), so that every sample has a time stamp
// of its own; a shorter one throws std::invalid_argument.
std::string vcd_text(const Capture& capture, const DumpHeader& header, const SamplePeriod& period,
                     DumpVars vars = DumpVars::LINES_AND_BITS);

// The capture as comma-separated values: a header row, then one row per
// sample: number (1 … 700), time in ns, status and control in hex, and the
// nine lines' connector levels in register_map::LINES order. Same requirements as vcd_text.
std::string csv_text(const Capture& capture, const SamplePeriod& period);

// ---- the capture's period file -----------------------------------------------

// What clocked the samples: the simulated bus (the same picture on every run,
// a sample every two register accesses of bus time) or the host's clock.
enum class CaptureClock { HOST, SIMULATED };

struct CaptureInfo {
  std::string port;      // "LPT1"
  std::string adapter;   // the adapter's name, e.g. "sim-printer"
  std::string captured;  // ISO 8601 time of the capture (UTC)
  std::uint64_t duration_ns = 0;  // from before the first sample to after the last
  std::string id;        // capture_id of the two capture files (capture_id())
  CaptureClock clock = CaptureClock::HOST;
  std::array<std::uint64_t, 4> stamps{};  // host clock: ns at STAMP_SAMPLES (stamps[3] = duration_ns)
  std::string fault;     // why the samples cannot be trusted (the port failed); empty: none
  // Sample period: duration_ns / OSC_SAMPLES, in stretches where stamped.
  SamplePeriod period() const { return {duration_ns, OSC_SAMPLES, stamps}; }
};

// The checksum of a capture's two files (demo-u.osc, then demo-s.osc) that the
// period file carries, so that one written for other samples is told apart:
// 64-bit FNV-1a, as 16 lower-case hex digits.
std::string capture_id(const Capture& capture);

// A header text made safe for a dump or a period file: texts may come from
// files the user edited, so they are kept on one line and free of '$', which
// would end a section of the dump early.
std::string header_safe(std::string_view text);

// The duration over OSC_SAMPLES, in ns with three decimals: "2008.571".
std::string ns_per_sample_text(std::uint64_t duration_ns);

// key=value lines: port, adapter, captured, capture_id, clock (simulated or
// host), duration_ns, ns_per_sample, stamps_ns (host clock: four numbers) and,
// for a capture whose port failed, fault.
std::string capture_info_text(const CaptureInfo& info);

// Reads the file back. Unknown keys and blank lines are skipped; the period
// comes from duration_ns (in stretches when stamps_ns is valid: starting at 0,
// ending at duration_ns, each stretch at least 1 ns a sample), or from
// ns_per_sample (a decimal number) when duration_ns is missing. nullopt when
// neither gives a period of 1 ns or more within the limits above.
struct ParsedCaptureInfo {
  CaptureInfo info;
  SamplePeriod period;
};
std::optional<ParsedCaptureInfo> parse_capture_info(std::string_view text);

// A period in ns, a whole or decimal number ("2000", "2008.571") with at most
// three decimals; nullopt for anything else, below 1 or above MAX_PERIOD_NS.
std::optional<SamplePeriod> parse_period_ns(std::string_view text);

}  // namespace capture
