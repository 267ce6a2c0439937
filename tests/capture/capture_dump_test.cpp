// SPDX-License-Identifier: MIT
// The capture as a value change dump and as CSV, read back by readers of the
// tests' own; the period file; and the osc2vcd program's files and errors.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "capture/capture_dump.hpp"
#include "monitor/oscilloscope.hpp"
#include "capture/vcd_reader.hpp"
#include "common/files.hpp"
#include "common/cp866.hpp"
#include "port/lpt.hpp"
#include "support/run_program.hpp"
#include "support/session.hpp"

namespace {

using capture::OSC_SAMPLES;
using Series = std::vector<std::uint8_t>;

// Where each line is, written out independently of the program's table:
// register (true = status), bit, and whether the connector level is the
// inverse of the bit.
struct Expected {
  const char* name;
  bool status;
  int bit;
  bool inverted;
};
constexpr std::array<Expected, 9> LINES{{
    {"nSTROBE", false, 0, true},
    {"nAUTOFD", false, 1, true},
    {"nINIT", false, 2, false},
    {"nSELIN", false, 3, true},
    {"nERROR", true, 3, false},
    {"SLCT", true, 4, false},
    {"PE", true, 5, false},
    {"nACK", true, 6, false},
    {"BUSY", true, 7, true},
}};

int level(const Expected& l, std::uint8_t status, std::uint8_t control) {
  const int bit = ((l.status ? status : control) >> l.bit) & 1;
  return l.inverted ? 1 - bit : bit;
}

// Runs of random lengths, so that some lines stay put for a while and others
// change at every sample.
capture::Capture random_capture(unsigned seed) {
  std::mt19937 gen(seed);
  capture::Capture c;
  std::uint8_t s = 0xDF, u = 0x0C;
  for (std::size_t k = 0; k < OSC_SAMPLES; ++k) {
    if (gen() % 4 == 0) s = static_cast<std::uint8_t>(gen());
    if (gen() % 9 == 0) u = static_cast<std::uint8_t>(u ^ (1u << (gen() % 8)));
    c.S[k] = s;
    c.U[k] = u;
  }
  return c;
}

// A period file's contents with a host-clock duration and nothing else.
capture::CaptureInfo info_of(std::string port, std::string adapter, std::string captured, std::uint64_t ns) {
  capture::CaptureInfo info;
  info.port = std::move(port);
  info.adapter = std::move(adapter);
  info.captured = std::move(captured);
  info.duration_ns = ns;
  return info;
}

std::string hex2(std::uint8_t v) {
  static const char* d = "0123456789ABCDEF";
  return {d[v >> 4], d[v & 15]};
}

// Every sample of the dump read back: all nine lines, each register bit as a
// wire of its scope unless the dump is of the lines only, and the registers as
// vectors with LINES_AND_REGISTERS.
void expect_dump_holds(const vcd_test::Dump& d, const capture::Capture& c, const capture::SamplePeriod& p,
                       capture::DumpVars vars = capture::DumpVars::LINES_AND_BITS) {
  const bool registers = vars == capture::DumpVars::LINES_AND_REGISTERS;
  const bool bits = vars != capture::DumpVars::LINES_ONLY;
  ASSERT_EQ(d.vars.size(), 9u + (bits ? 16u : 0u) + (registers ? 2u : 0u));
  for (const Expected& l : LINES) {
    EXPECT_EQ(d.var(l.name).width, 1) << l.name;
    EXPECT_EQ(d.var(l.name).type, "wire") << l.name;
  }
  if (registers) {
    EXPECT_EQ(d.var("status").width, 8);
    EXPECT_EQ(d.var("control").width, 8);
  }
  if (bits) {
    std::vector<std::string> scopes(d.scopes.begin() + 1, d.scopes.end());
    EXPECT_EQ(scopes, (std::vector<std::string>{"module status", "module control"}));
  }
  for (std::size_t k = 0; k < OSC_SAMPLES; ++k) {
    const std::uint64_t t = p.time_of(k);
    if (registers) {
      ASSERT_EQ(d.value_at("status", t), c.S[k]) << "sample " << k + 1;
      ASSERT_EQ(d.value_at("control", t), c.U[k]) << "sample " << k + 1;
    }
    for (int b = 0; bits && b < 8; ++b) {
      ASSERT_EQ(d.value_at("S" + std::to_string(b), t), (c.S[k] >> b) & 1u) << "S" << b << " at sample " << k + 1;
      ASSERT_EQ(d.value_at("C" + std::to_string(b), t), (c.U[k] >> b) & 1u) << "C" << b << " at sample " << k + 1;
    }
    for (const Expected& l : LINES)
      ASSERT_EQ(d.value_at(l.name, t), static_cast<std::uint64_t>(level(l, c.S[k], c.U[k])))
          << l.name << " at sample " << k + 1;
  }
  // Only changes: no variable repeats its value, no time stamp without a change
  // except the last, which marks where the last sample ends.
  for (const auto& [code, list] : d.changes)
    for (std::size_t i = 1; i < list.size(); ++i) ASSERT_NE(list[i].value, list[i - 1].value) << code;
  for (std::size_t i = 0; i + 1 < d.changes_at.size(); ++i) ASSERT_GT(d.changes_at[i], 0u) << d.times[i];
  ASSERT_FALSE(d.times.empty());
  EXPECT_EQ(d.times.back(), p.time_of(OSC_SAMPLES));
  EXPECT_EQ(d.changes_at.back(), 0u);
}

TEST(CaptureDump, EverySampleReadsBackFromTheDump) {
  const struct {
    unsigned seed;
    capture::SamplePeriod period;
  } cases[] = {
      {1, {1000, 1}},       // the default
      {2, {1406000, 700}},  // a measured capture: 2008.571… ns per sample
      {3, {1, 1}},          // the shortest period the time unit can show
      {4, {1500, 1000}},    // 1.5 ns: the time stamps alternate steps of 1 and 2
      // A host capture in three stretches: a pause of the host during the strobe.
      {5, {3'000'000, 700, {0, 99'000, 2'099'000, 3'000'000}}},
      {6, {700, 700, {0, 99, 199, 700}}},  // the shortest stretches: 1 ns a sample
  };
  using capture::DumpVars;
  for (const auto& c : cases) {
    for (const DumpVars vars : {DumpVars::LINES_AND_BITS, DumpVars::LINES_AND_REGISTERS, DumpVars::LINES_ONLY}) {
      SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", vars " << static_cast<int>(vars));
      const capture::Capture cap = random_capture(c.seed);
      const std::string text =
          capture::vcd_text(cap, {"2026-12-24T05:00:00Z", "osc2vcd 1.0", "LPT1"}, c.period, vars);
      const vcd_test::Dump d = vcd_test::read(text);
      expect_dump_holds(d, cap, c.period, vars);
      EXPECT_EQ(d.sections.at("timescale"), "1 ns");
      EXPECT_EQ(d.sections.at("date"), "2026-12-24T05:00:00Z");
      EXPECT_EQ(d.sections.at("version"), "osc2vcd 1.0");
      ASSERT_EQ(d.scopes.size(), vars == DumpVars::LINES_ONLY ? 1u : 3u);
      EXPECT_EQ(d.scopes[0], "module LPT1");
      if (vars == DumpVars::LINES_AND_REGISTERS) {
        EXPECT_EQ(d.var("status").range, "[7:0]");
      } else {
        // No vector anywhere, and the legend does not promise the registers.
        EXPECT_EQ(text.find("\nb"), std::string::npos);
        EXPECT_EQ(d.sections.at("comment").find("raw register bytes"), std::string::npos);
      }
    }
  }
}

TEST(CaptureDump, HeaderSaysWhichLinesAreActiveLowAndWhatTheAdapterInverts) {
  const capture::Capture cap = random_capture(7);
  const vcd_test::Dump d = vcd_test::read(capture::vcd_text(cap, {}, {}));
  const std::string& comment = d.sections.at("comment");
  EXPECT_NE(comment.find("Active low (asserted at 0): nSTROBE, nACK, nAUTOFD, nERROR, nINIT, nSELIN."),
            std::string::npos)
      << comment;
  EXPECT_NE(comment.find("Active high: BUSY, PE, SLCT."), std::string::npos) << comment;
  EXPECT_NE(comment.find("inverts nSTROBE, BUSY, nAUTOFD, nSELIN"), std::string::npos) << comment;
  EXPECT_NE(comment.find("nSTROBE pin 1 (control bit 0, \"STROBE\" on screen)"), std::string::npos) << comment;
  EXPECT_EQ(d.scopes.at(0), "module lpt");  // no port known
}

TEST(CaptureDump, SteadyCaptureHasOnlyTheInitialValuesAndHeaderTextCannotBreakTheDump) {
  capture::Capture steady;
  steady.U.fill(0x0C);
  steady.S.fill(0xDF);
  // A date or port from an edited period file must not end a section early.
  const std::string text =
      capture::vcd_text(steady, {"soon $end #5 1a", "x\ny", "LPT 1 $end"}, {1000, 1});
  const vcd_test::Dump d = vcd_test::read(text);
  EXPECT_EQ(d.times, (std::vector<std::uint64_t>{0, 700000}));
  EXPECT_EQ(d.changes_at.front(), 25u);  // nine lines and sixteen register bits
  EXPECT_EQ(d.sections.at("date"), "soon ?end #5 1a");
  EXPECT_EQ(d.scopes.at(0), "module LPT_1__end");
  // The idle printer port: strobe not asserted, printer selected, not busy.
  EXPECT_EQ(d.value_at("nSTROBE", 0), 1u);
  EXPECT_EQ(d.value_at("nSELIN", 0), 0u);
  EXPECT_EQ(d.value_at("BUSY", 0), 0u);
  EXPECT_EQ(d.value_at("nACK", 0), 1u);
}

TEST(CaptureDump, RefusesAPeriodBelowTheTimeUnit) {
  const capture::Capture c;
  EXPECT_THROW(capture::csv_text(c, {0, 1}), std::invalid_argument);
  EXPECT_THROW(capture::csv_text(c, {1, 0}), std::invalid_argument);
  EXPECT_THROW(capture::vcd_text(c, {}, {699, 700}), std::invalid_argument);
  EXPECT_NO_THROW(capture::vcd_text(c, {}, {700, 700}));
  // Stamped stretches shorter than 1 ns a sample, or not from 0.
  EXPECT_THROW(capture::vcd_text(c, {}, {700, 700, {0, 98, 199, 700}}), std::invalid_argument);
  EXPECT_THROW(capture::vcd_text(c, {}, {700, 700, {1, 100, 200, 701}}), std::invalid_argument);
  EXPECT_THROW(capture::csv_text(c, {700, 700, {0, 99, 199, 699}}), std::invalid_argument);
}

std::vector<std::vector<std::string>> read_csv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> row;
    std::istringstream fields(line);
    std::string f;
    while (std::getline(fields, f, ',')) row.push_back(f);
    rows.push_back(row);
  }
  return rows;
}

TEST(CaptureDump, EverySampleReadsBackFromTheCsv) {
  const capture::Capture cap = random_capture(11);
  const capture::SamplePeriod p{1406000, 700};
  const auto rows = read_csv(capture::csv_text(cap, p));
  ASSERT_EQ(rows.size(), OSC_SAMPLES + 1);
  ASSERT_EQ(rows[0].size(), 13u);
  EXPECT_EQ(rows[0][0], "sample");
  EXPECT_EQ(rows[0][1], "time_ns");
  EXPECT_EQ(rows[0][2], "status");
  EXPECT_EQ(rows[0][3], "control");
  for (std::size_t k = 0; k < OSC_SAMPLES; ++k) {
    const auto& r = rows[k + 1];
    ASSERT_EQ(r.size(), 13u) << k;
    EXPECT_EQ(r[0], std::to_string(k + 1));
    EXPECT_EQ(std::stoull(r[1]), p.time_of(k));
    EXPECT_EQ(r[2], hex2(cap.S[k]));
    EXPECT_EQ(r[3], hex2(cap.U[k]));
    for (std::size_t i = 4; i < 13; ++i) {
      const Expected* l = nullptr;
      for (const Expected& e : LINES)
        if (rows[0][i] == e.name) l = &e;
      ASSERT_NE(l, nullptr) << rows[0][i];
      EXPECT_EQ(r[i], std::to_string(level(*l, cap.S[k], cap.U[k]))) << l->name << " " << k;
    }
  }
  // 2008.571… ns per sample, rounded to the nearest nanosecond, without drift.
  EXPECT_EQ(rows[2][1], "2009");
  EXPECT_EQ(rows[700][1], "1403991");
}

TEST(CapturePeriod, FileRoundTripsAndGivesThePeriodPerSample) {
  capture::CaptureInfo info = info_of("LPT2", "ppdev:/dev/parport1", "2026-12-24T05:06:07Z", 1406000);
  info.id = "0123456789abcdef";
  info.stamps = {0, 99000, 1300000, 1406000};
  info.fault = "LPT2 (ppdev:/dev/parport1) stopped answering during the capture";
  const std::string text = capture::capture_info_text(info);
  EXPECT_EQ(text,
            "port=LPT2\nadapter=ppdev:/dev/parport1\ncaptured=2026-12-24T05:06:07Z\ncapture_id=0123456789abcdef\n"
            "clock=host\nduration_ns=1406000\nns_per_sample=2008.571\nstamps_ns=0,99000,1300000,1406000\n"
            "fault=LPT2 (ppdev:/dev/parport1) stopped answering during the capture\n");
  const auto back = capture::parse_capture_info(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->info.port, "LPT2");
  EXPECT_EQ(back->info.adapter, "ppdev:/dev/parport1");
  EXPECT_EQ(back->info.captured, "2026-12-24T05:06:07Z");
  EXPECT_EQ(back->info.id, info.id);
  EXPECT_EQ(back->info.fault, info.fault);
  EXPECT_EQ(back->info.clock, capture::CaptureClock::HOST);
  // The samples are placed by the stretches: 1000 ns apart up to sample 100,
  // then 12 010 ns (the host paused there), then 211.6 ns.
  EXPECT_EQ(back->period.time_of(1), 1000u);
  EXPECT_EQ(back->period.time_of(99), 99000u);
  EXPECT_EQ(back->period.time_of(100), 111010u);
  EXPECT_EQ(back->period.time_of(199), 1300000u);
  EXPECT_EQ(back->period.time_of(700), 1406000u);
  // Stamps that do not end at the duration, or do not increase, are not used.
  for (const char* bad : {"stamps_ns=0,99000,1300000,1406001\n", "stamps_ns=0,99000,98000,1406000\n",
                          "stamps_ns=0,99000,1300000\n", "stamps_ns=0,x,1300000,1406000\n"}) {
    const auto p = capture::parse_capture_info("duration_ns=1406000\n" + std::string(bad));
    ASSERT_TRUE(p) << bad;
    EXPECT_FALSE(p->period.stamped()) << bad;
    EXPECT_EQ(p->period.time_of(100), 200857u) << bad;
  }
  // A simulated capture says so, and has no stamps.
  capture::CaptureInfo sim = info_of("LPT1", "sim-printer", "", 1400000);
  sim.clock = capture::CaptureClock::SIMULATED;
  sim.stamps = {0, 198000, 398000, 1400000};
  const std::string sim_text = capture::capture_info_text(sim);
  EXPECT_NE(sim_text.find("\nclock=simulated\nduration_ns=1400000\nns_per_sample=2000.000\n"), std::string::npos);
  EXPECT_EQ(sim_text.find("stamps_ns"), std::string::npos);
  EXPECT_EQ(capture::parse_capture_info(sim_text)->info.clock, capture::CaptureClock::SIMULATED);
  // Rounding of the per-sample figure, and a value that would break the lines.
  EXPECT_NE(capture::capture_info_text(info_of("", "", "", 699999)).find("ns_per_sample=999.999\n"), std::string::npos);
  EXPECT_NE(capture::capture_info_text(info_of("", "", "", 700000 - 1)).find("ns_per_sample=999.999"), std::string::npos);
  EXPECT_NE(capture::capture_info_text(info_of("", "", "", 1399)).find("ns_per_sample=1.999\n"), std::string::npos);
  EXPECT_NE(capture::capture_info_text(info_of("", "", "", 700)).find("ns_per_sample=1.000\n"), std::string::npos);
  const auto odd = capture::parse_capture_info(capture::capture_info_text(info_of("LPT1", "sim-printer:/a\nport=x", "", 700)));
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->info.port, "LPT1");
}

TEST(CapturePeriod, ReadsEditedFilesAndRefusesOnesWithoutAPeriod) {
  const struct {
    const char* text;
    bool ok;
    std::uint64_t at_700;  // time of sample index 700
  } cases[] = {
      {"duration_ns=700000\n", true, 700000},
      {"port=LPT1\r\nns_per_sample=2000.5\r\n", true, 1400350},
      {"duration_ns=bad\nns_per_sample=3\n", true, 2100},  // the other key serves
      {"ns_per_sample=3\nduration_ns=1400\n", true, 1400},  // the duration wins
      {"# note\n\nextra=1\nduration_ns=7000", true, 7000},
      {"", false, 0},
      {"duration_ns=0\n", false, 0},
      {"duration_ns=699\n", false, 0},  // below 1 ns per sample
      {"duration_ns=-5\n", false, 0},
      {"ns_per_sample=0.000\n", false, 0},
      {"duration_ns=99999999999999999999\n", false, 0},
      {"DURATION_NS=7000\n", false, 0},
  };
  for (const auto& c : cases) {
    const auto p = capture::parse_capture_info(c.text);
    ASSERT_EQ(p.has_value(), c.ok) << c.text;
    if (p) {
      EXPECT_EQ(p->period.time_of(700), c.at_700) << c.text;
    }
  }
}

TEST(CapturePeriod, PeriodNumbersAreWholeOrDecimalAndPositive) {
  const struct {
    const char* text;
    std::uint64_t ns, per;  // per 0: refused
  } cases[] = {
      {"1000", 1000, 1},     {"2008.571", 2008571, 1000}, {"1.5", 15, 10},  {"007", 7, 1},
      {"1.000", 1000, 1000}, {"0.5", 0, 0}, {"0.999", 0, 0},
      {"1000000000000", 1000000000000, 1},
      {"", 0, 0},            {"0", 0, 0},                 {"0.000", 0, 0}, {"-5", 0, 0},
      {"1e3", 0, 0},         {"1.", 0, 0},                {".5", 0, 0},    {"1.2345", 0, 0},
      {"1000000000001", 0, 0}, {"99999999999999999999", 0, 0}, {"1000000000000.001", 0, 0},
      {" 5", 0, 0},
  };
  for (const auto& c : cases) {
    const auto p = capture::parse_period_ns(c.text);
    ASSERT_EQ(p.has_value(), c.per != 0) << c.text;
    if (p) {
      EXPECT_EQ(p->ns, c.ns) << c.text;
      EXPECT_EQ(p->per, c.per) << c.text;
    }
  }
}

// ---- the period file written with every capture -------------------------------

std::string text_of(const std::string& path) {
  const auto bytes = platform::read_file(path, 4096);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("(missing)");
}

// A session whose host clock moves only while a register is accessed, by
// `cost` ns per access (and once by `pause` ns more at access `pause_at`, as
// when the host schedules something else), the way a real port takes time;
// the bus time moves by 1 µs per access as always. `real`: the port says it
// is a real one.
class SlowPort : public testing_support::Session {
 public:
  SlowPort(unsigned n, std::uint64_t cost, bool real, std::uint64_t pause_at = 0, std::uint64_t pause = 0) {
    auto timed = std::make_unique<Timed>(*this, cost, real, pause_at, pause);
    Timed* t = timed.get();
    t->inner = platform::swap_adapter(n, std::move(timed));
  }
  std::uint64_t nanos() override { return host_ns_; }

 private:
  class Timed : public platform::Adapter {
   public:
    Timed(SlowPort& host, std::uint64_t cost, bool real, std::uint64_t pause_at, std::uint64_t pause)
        : host_(host), cost_(cost), real_(real), pause_at_(pause_at), pause_(pause) {}
    std::uint8_t read(int reg, std::uint64_t now) override {
      tick();
      return inner->read(reg, now);
    }
    void write(int reg, std::uint8_t value, std::uint64_t now) override {
      tick();
      inner->write(reg, value, now);
    }
    std::string name() const override { return inner->name(); }
    bool real() const override { return real_; }
    std::unique_ptr<platform::Adapter> inner;

   private:
    void tick() {
      host_.host_ns_ += cost_;
      if (++accesses_ == pause_at_) host_.host_ns_ += pause_;
    }
    SlowPort& host_;
    std::uint64_t cost_;
    bool real_;
    std::uint64_t pause_at_, pause_, accesses_ = 0;
  };
  std::uint64_t host_ns_ = 5'000'000'000;
};

TEST(CapturePeriodFile, SimulatedPortsRecordBusTimeAndRealOnesTheHostClockInThreeStretches) {
  struct Case {
    const char* what;
    bool real;
    std::uint64_t pause_at, pause;
    const char* lines;  // of the period file, from clock= on
  };
  // 3000 ns per access. Access 1 reads the control register before sample 1;
  // the rise stamp follows 200 reads (samples 1 … 100) and the STROBE write,
  // the fall stamp 202 reads and a write more, the end 1 002 reads more.
  const Case cases[] = {
      {"simulated", false, 0, 0, "clock=simulated\nduration_ns=1400000\nns_per_sample=2000.000\n"},
      {"real", true, 0, 0,
       "clock=host\nduration_ns=4218000\nns_per_sample=6025.714\nstamps_ns=0,603000,1212000,4218000\n"},
      {"real, the host pauses 1 ms during the strobe", true, 300, 1000000,
       "clock=host\nduration_ns=5218000\nns_per_sample=7454.286\nstamps_ns=0,603000,2212000,5218000\n"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    SlowPort s(1, 3000, t.real, t.pause_at, t.pause);
    capture::Capture c;
    s.run([&] {
      monitor::SAVE_OSC(lpt::GET_LPT_ADRESS(1), c);
      EXPECT_TRUE(monitor::write_osc_files("", c).empty());
    });
    const std::string text = text_of("demo.osc.txt");
    const std::size_t at = text.find("clock=");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.substr(at), t.lines);
    const auto info = capture::parse_capture_info(text);
    ASSERT_TRUE(info) << text;
    EXPECT_EQ(info->info.port, "LPT1");
    EXPECT_EQ(info->info.adapter, "sim-printer");
    EXPECT_EQ(info->info.id, capture::capture_id(c));
    EXPECT_EQ(info->info.fault, "");
    std::string shape = info->info.captured;  // every digit as 9
    for (char& ch : shape)
      if (ch >= '0' && ch <= '9') ch = '9';
    EXPECT_EQ(shape, "9999-99-99T99:99:99.999Z") << info->info.captured;
  }
}

// The three files are one set: when any of them cannot be replaced, none is,
// and nothing is left beside them.
TEST(CaptureSet, OneFileThatCannotBeReplacedKeepsTheWholeOldSet) {
  for (const char* blocked : {capture::OSC_FILE_U, capture::OSC_FILE_S, capture::OSC_FILE_INFO}) {
    for (const bool fifo : {false, true}) {
      SCOPED_TRACE(testing::Message() << blocked << (fifo ? " is a FIFO" : " is a directory"));
      testing_support::Session s;
      capture::Capture old, c;
      s.run([&] {
        monitor::SAVE_OSC(lpt::GET_LPT_ADRESS(2), old);  // the loopback plug
        ASSERT_TRUE(monitor::write_osc_files("", old).empty());
        std::filesystem::remove(blocked);
        if (fifo)
          ASSERT_EQ(::mkfifo(blocked, 0644), 0);
        else
          std::filesystem::create_directory(blocked);
        monitor::SAVE_OSC(lpt::GET_LPT_ADRESS(1), c);
        const auto failed = monitor::write_osc_files("", c);
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].path, blocked);
        EXPECT_EQ(cp866::to_utf8(failed[0].error.reason),
                  fifo ? "под этим именем канал (FIFO), а не файл" : "под этим именем есть каталог");
        EXPECT_EQ(failed[0].error.cause, fifo ? "it is a FIFO, not a regular file" : "Is a directory");
      });
      for (const char* name : {capture::OSC_FILE_U, capture::OSC_FILE_S}) {
        if (name == std::string(blocked)) continue;
        const auto& want = name == std::string(capture::OSC_FILE_U) ? old.U : old.S;
        EXPECT_EQ(platform::read_file(name, 1000), Series(want.begin(), want.end())) << name;
      }
      if (blocked != std::string(capture::OSC_FILE_INFO)) {
        EXPECT_EQ(capture::parse_capture_info(text_of(capture::OSC_FILE_INFO))->info.id, capture::capture_id(old));
      }
      struct stat st {};
      ASSERT_EQ(::lstat(blocked, &st), 0);
      EXPECT_TRUE(fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 3);  // no temporary left
    }
  }
}

// ---- the osc2vcd program -------------------------------------------------------

void write_bytes(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class Osc2Vcd : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(testing_support::built("osc2vcd"))) GTEST_SKIP() << "osc2vcd is not built";
    write_bytes(dir / "demo-u.osc", cap.U);
    write_bytes(dir / "demo-s.osc", cap.S);
  }
  testing_support::Outcome run(const std::string& args) {
    return testing_support::run_program(testing_support::built("osc2vcd"), args, dir.path());
  }
  testing_support::TempDir dir{"velkora-osc2vcd"};
  capture::Capture cap = random_capture(21);
};

TEST_F(Osc2Vcd, ConvertsTheCaptureInADirectoryWithItsMeasuredPeriod) {
  std::ofstream(dir / "demo.osc.txt") << capture::capture_info_text(info_of("LPT2", "sim-loopback", "2026-12-24T05:06:07Z", 1406000));
  const auto o = run("");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  const vcd_test::Dump d = vcd_test::read(o.out);
  expect_dump_holds(d, cap, {1406000, 700});
  EXPECT_EQ(d.sections.at("date"), "2026-12-24T05:06:07Z");
  EXPECT_EQ(d.scopes.at(0), "module LPT2");
  EXPECT_EQ(d.sections.at("version").rfind("osc2vcd ", 0), 0u);

  // --period-ns wins over the file; -o writes a file and nothing to the output.
  const auto given = run("--period-ns 250 -o out.vcd .");
  ASSERT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(given.out, "");
  expect_dump_holds(vcd_test::read(testing_support::slurp(dir / "out.vcd")), cap, {250, 1});
  EXPECT_EQ(run("--period-ns 250 -o - .").out, testing_support::slurp(dir / "out.vcd"));

  // --wires-only: the same lines and time base, nothing else; --vectors: the
  // registers as vectors beside the bits.
  const auto wires = run("--wires-only");
  ASSERT_EQ(wires.status, 0) << wires.err;
  expect_dump_holds(vcd_test::read(wires.out), cap, {1406000, 700}, capture::DumpVars::LINES_ONLY);
  const auto vectors = run("--vectors");
  ASSERT_EQ(vectors.status, 0) << vectors.err;
  expect_dump_holds(vcd_test::read(vectors.out), cap, {1406000, 700}, capture::DumpVars::LINES_AND_REGISTERS);
}

// A period file that is not of these samples, or of a capture whose port
// failed, is refused unless --force, which says what it does.
TEST_F(Osc2Vcd, RefusesAPeriodFileOfOtherSamplesOrAFailedPortUnlessForced) {
  capture::CaptureInfo info = info_of("LPT1", "ppdev:/dev/parport0", "2026-12-24T05:06:07Z", 1406000);
  info.id = capture::capture_id(random_capture(22));
  std::ofstream(dir / "demo.osc.txt") << capture::capture_info_text(info);
  const std::string mixed = "osc2vcd: ./demo.osc.txt belongs to another capture (its capture_id " + info.id +
                            ", the files' " + capture::capture_id(cap) + ")";
  auto o = run("");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, mixed + ": the set is mixed; --force converts the files without it\n");
  o = run("--force");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, mixed + "; converting the files without it\n");
  expect_dump_holds(vcd_test::read(o.out), cap, {1000, 1});  // the period file was not used

  info.id = capture::capture_id(cap);
  info.fault = "LPT1 (ppdev:/dev/parport0) stopped answering during the capture";
  std::ofstream(dir / "demo.osc.txt") << capture::capture_info_text(info);
  o = run("");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "osc2vcd: ./demo.osc.txt: the capture cannot be trusted: " + info.fault +
                       "; --force converts it anyway\n");
  o = run("--force");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "osc2vcd: ./demo.osc.txt: " + info.fault + "; converting it anyway\n");
  expect_dump_holds(vcd_test::read(o.out), cap, {1406000, 700});
}

// -o replaces only a regular file (or makes a new one): anything else is left
// alone with the reason; a symlink's target is replaced and the link kept; the
// old file's mode is kept and a new one has the umask's.
TEST_F(Osc2Vcd, OutputReplacesOnlyRegularFilesAndKeepsLinksAndModes) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  std::filesystem::create_directory(dir / "adir");
  // A device node: root makes one of its own (a null device), so that a fault
  // here could never replace the system's; anyone else may not replace /dev/null.
  const std::string device = ::geteuid() == 0 && ::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0
                                 ? "null"
                                 : "/dev/null";
  const struct {
    std::string out;
    std::string message;
  } refused[] = {
      {"fifo", "osc2vcd: cannot write fifo: it is a FIFO, not a regular file"},
      {device, "osc2vcd: cannot write " + device + ": it is a device, not a regular file"},
      {"adir", "osc2vcd: cannot write adir: Is a directory"},
      {"no/such/dir/x.vcd", "osc2vcd: cannot write no/such/dir/x.vcd: No such file or directory"},
  };
  for (const auto& r : refused) {
    const auto o = run("-o " + r.out);
    EXPECT_EQ(o.status, 1) << r.out;
    EXPECT_EQ(o.err, r.message + "\n") << r.out;
  }
  struct stat st {};
  ASSERT_EQ(::lstat((dir / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::lstat(device.front() == '/' ? device.c_str() : (dir / device).c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  std::ofstream(dir / "kept.vcd") << "old";
  ASSERT_EQ(::chmod((dir / "kept.vcd").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "sub");
  std::ofstream(dir / "sub/target.vcd") << "old";
  ASSERT_EQ(::chmod((dir / "sub/target.vcd").c_str(), 0640), 0);
  std::filesystem::create_symlink("sub/target.vcd", dir / "link.vcd");
  const std::string want = run("").out;
  ASSERT_FALSE(want.empty());
  for (const char* out : {"kept.vcd", "link.vcd", "new.vcd"}) {
    const auto o = testing_support::run_program(testing_support::built("osc2vcd"), std::string("-o ") + out,
                                                dir.path(), "umask 027;");
    EXPECT_EQ(o.status, 0) << out << ": " << o.err;
  }
  EXPECT_EQ(testing_support::slurp(dir / "kept.vcd").size(), want.size());
  ASSERT_EQ(::stat((dir / "kept.vcd").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_TRUE(std::filesystem::is_symlink(dir / "link.vcd"));
  EXPECT_EQ(std::filesystem::read_symlink(dir / "link.vcd"), "sub/target.vcd");
  EXPECT_EQ(testing_support::slurp(dir / "sub/target.vcd").size(), want.size());
  ASSERT_EQ(::stat((dir / "sub/target.vcd").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(::stat((dir / "new.vcd").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);  // 0666 less the umask 027
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_FALSE(platform::is_temporary_name(e.path().filename().string())) << e.path();
  for (const auto& e : std::filesystem::directory_iterator(dir / "sub"))
    EXPECT_FALSE(platform::is_temporary_name(e.path().filename().string())) << e.path();
}

TEST_F(Osc2Vcd, NamedFilesAndCsvWithTheDefaultPeriod) {
  std::filesystem::create_directory(dir / "sub");
  write_bytes(dir / "sub/run3-u.osc", cap.U);
  write_bytes(dir / "sub/run3-s.osc", cap.S);
  const auto o = run("--csv sub/run3-u.osc sub/run3-s.osc");
  ASSERT_EQ(o.status, 0) << o.err;
  const auto rows = read_csv(o.out);
  ASSERT_EQ(rows.size(), OSC_SAMPLES + 1);
  EXPECT_EQ(rows[700][1], "699000");  // no period file: 1000 ns
  EXPECT_EQ(rows[700][2], hex2(cap.S[699]));
  EXPECT_EQ(rows[700][3], hex2(cap.U[699]));
  // The period file of run3-u.osc is run3.osc.txt.
  std::ofstream(dir / "sub/run3.osc.txt") << "duration_ns=7000\n";
  const auto timed = run("--csv sub/run3-u.osc sub/run3-s.osc");
  EXPECT_EQ(read_csv(timed.out).at(700).at(1), "6990");
}

TEST_F(Osc2Vcd, HelpNamesEveryOptionAndFitsAnEightyColumnTerminal) {
  const auto o = run("--help");
  ASSERT_EQ(o.status, 0) << o.err;
  for (const char* word : {"--period-ns", "--csv", "--wires-only", "--vectors", "--force", "-o OUT", "--version", "DIR"})
    EXPECT_NE(o.out.find(word), std::string::npos) << word;
  std::istringstream lines(o.out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

TEST_F(Osc2Vcd, EachErrorIsOneLineWithItsStatusAndLeavesTheOutputAlone) {
  write_bytes(dir / "short-s.osc", Series(699, 0));
  write_bytes(dir / "long-u.osc", Series(4096, 0));
  std::filesystem::create_directory(dir / "bad");
  write_bytes(dir / "bad/demo-u.osc", cap.U);
  write_bytes(dir / "bad/demo-s.osc", cap.S);
  std::ofstream(dir / "bad/demo.osc.txt") << "port=LPT1\n";
  std::ofstream(dir / "keep.vcd") << "old";
  const struct {
    std::string args;
    int status;
    std::string message;
  } cases[] = {
      {"nowhere", 1, "osc2vcd: cannot read nowhere: no such directory"},
      {"missing-u.osc demo-s.osc", 1, "osc2vcd: cannot read missing-u.osc: no such file"},
      {"demo-u.osc /dev/null", 1, "osc2vcd: cannot read /dev/null: it is not a regular file"},
      {"demo-u.osc short-s.osc", 1, "osc2vcd: short-s.osc is 699 bytes; a capture file has 700"},
      {"long-u.osc demo-s.osc", 1, "osc2vcd: long-u.osc is 4096 bytes; a capture file has 700"},
      {"-o no/such/dir/x.vcd", 1, "osc2vcd: cannot write no/such/dir/x.vcd: No such file or directory"},
      {"bad", 1, "osc2vcd: bad/demo.osc.txt holds no sample period; give one with --period-ns"},
      {"--period-ns 0", 2, "osc2vcd: --period-ns: '0' is not a number of nanoseconds from 1 up"},
      {"--period-ns", 2, "osc2vcd: --period-ns needs a value (see --help)"},
      {"--frob", 2, "osc2vcd: unknown option '--frob' (see --help)"},
      {"--csv --wires-only", 2, "osc2vcd: --wires-only is for the value change dump, not --csv"},
      {"a b c", 2, "osc2vcd: give a directory or the control and the status file (see --help)"},
      {"demo-u.osc", 2, "osc2vcd: demo-u.osc is not a directory; give a directory or two files"},
      {"-o keep.vcd demo-u.osc short-s.osc", 1, "osc2vcd: short-s.osc is 699 bytes; a capture file has 700"},
  };
  for (const auto& c : cases) {
    const auto o = run(c.args);
    EXPECT_EQ(o.status, c.status) << c.args;
    EXPECT_EQ(o.err, c.message + "\n") << c.args;
    EXPECT_EQ(o.out, "") << c.args;
  }
  EXPECT_EQ(testing_support::slurp(dir / "keep.vcd"), "old");
  // The bad period file is no error when the period is given.
  EXPECT_EQ(run("--period-ns 5 bad").status, 0);
}

}  // namespace
