// SPDX-License-Identifier: MIT
// The capture converter: the input is a capture (its first 1 400 bytes: the
// control series, then the status series, short inputs padded with zeros) and
// a period file (the rest). Whatever the period file holds, a period it gives
// makes a dump that the tests' own reader parses back to every sample, with
// only changes written, and a table with a row per sample.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "capture/capture_dump.hpp"
#include "capture/vcd_reader.hpp"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "capture dump: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using capture::OSC_SAMPLES;
  capture::Capture c;
  for (std::size_t k = 0; k < OSC_SAMPLES; ++k) {
    c.U[k] = k < size ? data[k] : 0;
    c.S[k] = OSC_SAMPLES + k < size ? data[OSC_SAMPLES + k] : 0;
  }
  const std::size_t skip = std::min(size, 2 * OSC_SAMPLES);
  const std::string_view text(reinterpret_cast<const char*>(data) + skip, size - skip);
  const auto info = capture::parse_capture_info(text);
  if (!info) return 0;
  const capture::SamplePeriod& p = info->period;
  if (p.ns < p.per) fail("a period below 1 ns was accepted");

  const std::string vcd =
      capture::vcd_text(c, {info->info.captured, "fuzz", info->info.port}, p, capture::DumpVars::LINES_AND_REGISTERS);
  vcd_test::Dump d;
  try {
    d = vcd_test::read(vcd);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    fail("the dump does not parse");
  }
  if (d.vars.size() != 27 || d.scopes.size() != 3) fail("wrong variables or scopes");
  for (std::size_t k = 0; k < OSC_SAMPLES; ++k) {
    const std::uint64_t t = p.time_of(k);
    if (d.value_at("status", t) != c.S[k] || d.value_at("control", t) != c.U[k]) fail("a register differs");
    for (int b = 0; b < 8; ++b)
      if (d.value_at("S" + std::to_string(b), t) != ((c.S[k] >> b) & 1u) ||
          d.value_at("C" + std::to_string(b), t) != ((c.U[k] >> b) & 1u))
        fail("a register bit differs");
    for (const register_map::Line& l : register_map::LINES)
      if (d.value_at(std::string(l.name), t) != static_cast<std::uint64_t>(register_map::line_level(l, c.S[k], c.U[k])))
        fail("a line differs");
  }
  for (const auto& [code, list] : d.changes)
    for (std::size_t i = 1; i < list.size(); ++i)
      if (list[i].value == list[i - 1].value) fail("a value written again without a change");

  const std::string csv = capture::csv_text(c, p);
  if (std::count(csv.begin(), csv.end(), '\n') != static_cast<std::ptrdiff_t>(OSC_SAMPLES + 1)) fail("csv rows");
  return 0;
}
