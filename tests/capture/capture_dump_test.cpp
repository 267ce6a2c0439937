// The capture as a value change dump and as CSV, read back by readers of the
// tests' own; the period file; and the osc2vcd program's files and errors.
#include <gtest/gtest.h>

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
#include "port/lpt.hpp"
#include "support/run_program.hpp"
#include "support/session.hpp"

namespace {

using monitor::OSC_SAMPLES;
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
monitor::CAPTURE random_capture(unsigned seed) {
  std::mt19937 gen(seed);
  monitor::CAPTURE c;
  std::uint8_t s = 0xDF, u = 0x0C;
  for (std::size_t k = 0; k < OSC_SAMPLES; ++k) {
    if (gen() % 4 == 0) s = static_cast<std::uint8_t>(gen());
    if (gen() % 9 == 0) u = static_cast<std::uint8_t>(u ^ (1u << (gen() % 8)));
    c.S[k] = s;
    c.U[k] = u;
  }
  return c;
}

std::string hex2(std::uint8_t v) {
  static const char* d = "0123456789ABCDEF";
  return {d[v >> 4], d[v & 15]};
}

// Every sample of the dump read back: all nine lines, and both registers
// unless the dump is of the wires only (then it declares nothing else).
void expect_dump_holds(const vcd_test::Dump& d, const monitor::CAPTURE& c, const monitor::SAMPLE_PERIOD& p,
                       monitor::DUMP_VARS vars = monitor::DUMP_VARS::LINES_AND_REGISTERS) {
  const bool registers = vars == monitor::DUMP_VARS::LINES_AND_REGISTERS;
  ASSERT_EQ(d.vars.size(), registers ? 11u : 9u);
  for (const Expected& l : LINES) {
    EXPECT_EQ(d.var(l.name).width, 1) << l.name;
    EXPECT_EQ(d.var(l.name).type, "wire") << l.name;
  }
  if (registers) {
    EXPECT_EQ(d.var("status").width, 8);
    EXPECT_EQ(d.var("control").width, 8);
  }
  for (std::size_t k = 0; k < OSC_SAMPLES; ++k) {
    const std::uint64_t t = p.time_of(k);
    if (registers) {
      ASSERT_EQ(d.value_at("status", t), c.S[k]) << "sample " << k + 1;
      ASSERT_EQ(d.value_at("control", t), c.U[k]) << "sample " << k + 1;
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
    monitor::SAMPLE_PERIOD period;
  } cases[] = {
      {1, {1000, 1}},       // the default
      {2, {1406000, 700}},  // a measured capture: 2008.571… ns per sample
      {3, {1, 1}},          // the shortest period the time unit can show
      {4, {1500, 1000}},    // 1.5 ns: the time stamps alternate steps of 1 and 2
  };
  using monitor::DUMP_VARS;
  for (const auto& c : cases) {
    for (const DUMP_VARS vars : {DUMP_VARS::LINES_AND_REGISTERS, DUMP_VARS::LINES_ONLY}) {
      SCOPED_TRACE(testing::Message() << "seed " << c.seed << (vars == DUMP_VARS::LINES_ONLY ? ", wires only" : ""));
      const monitor::CAPTURE cap = random_capture(c.seed);
      const std::string text =
          monitor::vcd_text(cap, {"2026-12-24T05:00:00Z", "osc2vcd 1.0", "LPT1"}, c.period, vars);
      const vcd_test::Dump d = vcd_test::read(text);
      expect_dump_holds(d, cap, c.period, vars);
      EXPECT_EQ(d.sections.at("timescale"), "1 ns");
      EXPECT_EQ(d.sections.at("date"), "2026-12-24T05:00:00Z");
      EXPECT_EQ(d.sections.at("version"), "osc2vcd 1.0");
      ASSERT_EQ(d.scopes.size(), 1u);
      EXPECT_EQ(d.scopes[0], "module LPT1");
      if (vars == DUMP_VARS::LINES_AND_REGISTERS) {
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
  const monitor::CAPTURE cap = random_capture(7);
  const vcd_test::Dump d = vcd_test::read(monitor::vcd_text(cap, {}, {}));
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
  monitor::CAPTURE steady;
  steady.U.fill(0x0C);
  steady.S.fill(0xDF);
  // A date or port from an edited period file must not end a section early.
  const std::string text =
      monitor::vcd_text(steady, {"soon $end #5 1a", "x\ny", "LPT 1 $end"}, {1000, 1});
  const vcd_test::Dump d = vcd_test::read(text);
  EXPECT_EQ(d.times, (std::vector<std::uint64_t>{0, 700000}));
  EXPECT_EQ(d.changes_at.front(), 11u);
  EXPECT_EQ(d.sections.at("date"), "soon ?end #5 1a");
  EXPECT_EQ(d.scopes.at(0), "module LPT_1__end");
  // The idle printer port: strobe not asserted, printer selected, not busy.
  EXPECT_EQ(d.value_at("nSTROBE", 0), 1u);
  EXPECT_EQ(d.value_at("nSELIN", 0), 0u);
  EXPECT_EQ(d.value_at("BUSY", 0), 0u);
  EXPECT_EQ(d.value_at("nACK", 0), 1u);
}

TEST(CaptureDump, RefusesAPeriodBelowTheTimeUnit) {
  const monitor::CAPTURE c;
  EXPECT_THROW(monitor::csv_text(c, {0, 1}), std::invalid_argument);
  EXPECT_THROW(monitor::csv_text(c, {1, 0}), std::invalid_argument);
  EXPECT_THROW(monitor::vcd_text(c, {}, {699, 700}), std::invalid_argument);
  EXPECT_NO_THROW(monitor::vcd_text(c, {}, {700, 700}));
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
  const monitor::CAPTURE cap = random_capture(11);
  const monitor::SAMPLE_PERIOD p{1406000, 700};
  const auto rows = read_csv(monitor::csv_text(cap, p));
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
  const monitor::CAPTURE_INFO info{"LPT2", "sim-loopback", "2026-12-24T05:06:07Z", 1406000};
  const std::string text = monitor::capture_info_text(info);
  EXPECT_EQ(text,
            "port=LPT2\nadapter=sim-loopback\ncaptured=2026-12-24T05:06:07Z\nduration_ns=1406000\n"
            "ns_per_sample=2008.571\n");
  const auto back = monitor::parse_capture_info(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->info.port, "LPT2");
  EXPECT_EQ(back->info.adapter, "sim-loopback");
  EXPECT_EQ(back->info.captured, "2026-12-24T05:06:07Z");
  EXPECT_EQ(back->period.time_of(700), 1406000u);
  // Rounding of the per-sample figure, and a value that would break the lines.
  EXPECT_NE(monitor::capture_info_text({"", "", "", 699999}).find("ns_per_sample=999.999\n"), std::string::npos);
  EXPECT_NE(monitor::capture_info_text({"", "", "", 700000 - 1}).find("ns_per_sample=999.999"), std::string::npos);
  EXPECT_NE(monitor::capture_info_text({"", "", "", 1399}).find("ns_per_sample=1.999\n"), std::string::npos);
  EXPECT_NE(monitor::capture_info_text({"", "", "", 700}).find("ns_per_sample=1.000\n"), std::string::npos);
  const auto odd = monitor::parse_capture_info(monitor::capture_info_text({"LPT1", "sim-printer:/a\nport=x", "", 700}));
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
    const auto p = monitor::parse_capture_info(c.text);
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
    const auto p = monitor::parse_period_ns(c.text);
    ASSERT_EQ(p.has_value(), c.per != 0) << c.text;
    if (p) {
      EXPECT_EQ(p->ns, c.ns) << c.text;
      EXPECT_EQ(p->per, c.per) << c.text;
    }
  }
}

// ---- the period file written with every capture -------------------------------

std::string text_of(const std::string& path) {
  const auto bytes = platform::READ_FILE(path, 4096);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("(missing)");
}

// A session whose host clock moves only while a register is accessed, by
// `cost` ns per access, the way a real port takes time; the bus time moves by
// 1 µs per access as always.
class SlowPort : public testing_support::Session {
 public:
  // Every access to the port of table entry n advances the host clock.
  SlowPort(unsigned n, std::uint64_t cost) {
    auto timed = std::make_unique<Timed>(*this, cost);
    Timed* t = timed.get();
    t->inner = platform::swap_adapter(n, std::move(timed));
  }
  std::uint64_t nanos() override { return host_ns_; }

 private:
  class Timed : public platform::Adapter {
   public:
    Timed(SlowPort& host, std::uint64_t cost) : host_(host), cost_(cost) {}
    std::uint8_t read(int reg, std::uint64_t now) override {
      host_.host_ns_ += cost_;
      return inner->read(reg, now);
    }
    void write(int reg, std::uint8_t value, std::uint64_t now) override {
      host_.host_ns_ += cost_;
      inner->write(reg, value, now);
    }
    std::string name() const override { return inner->name(); }
    std::unique_ptr<platform::Adapter> inner;

   private:
    SlowPort& host_;
    std::uint64_t cost_;
  };
  std::uint64_t host_ns_ = 5'000'000'000;
};

TEST(CapturePeriodFile, WrittenWithTheCaptureFromItsHostTime) {
  struct Case {
    unsigned port;
    std::uint64_t cost;  // host ns per register access
    std::uint64_t ns;
    const char* per_sample;
  };
  // The capture spans 1 406 accesses: 702 samples of two reads (samples 100
  // and 200 are taken twice) and the two writes of STROBE; the read of the
  // control register before sample 1 is outside it. None of the bus time.
  for (const Case& t : {Case{1, 3000, 4218000, "6025.714"}, Case{2, 1, 1406, "2.009"}}) {
    SCOPED_TRACE(testing::Message() << "LPT" << t.port << ", " << t.cost << " ns per access");
    SlowPort s(t.port, t.cost);
    monitor::CAPTURE c;
    s.run([&] {
      monitor::SAVE_OSC(lpt::GET_LPT_ADRESS(static_cast<std::uint8_t>(t.port)), c);
      EXPECT_TRUE(monitor::WRITE_OSC_FILES("", c).empty());
    });
    EXPECT_EQ(c.NS, t.ns);
    const auto info = monitor::parse_capture_info(text_of("demo.osc.txt"));
    ASSERT_TRUE(info) << text_of("demo.osc.txt");
    EXPECT_NE(text_of("demo.osc.txt").find("\nduration_ns=" + std::to_string(t.ns) + "\nns_per_sample=" +
                                           t.per_sample + "\n"),
              std::string::npos)
        << text_of("demo.osc.txt");
    EXPECT_EQ(info->info.port, "LPT" + std::to_string(t.port));
    EXPECT_EQ(info->info.adapter, t.port == 1 ? "sim-printer" : "sim-loopback");
    EXPECT_EQ(info->info.duration_ns, t.ns);
    std::string shape = info->info.captured;  // every digit as 9
    for (char& ch : shape)
      if (ch >= '0' && ch <= '9') ch = '9';
    EXPECT_EQ(shape, "9999-99-99T99:99:99.999Z") << info->info.captured;
  }
}

TEST(CapturePeriodFile, AFailureIsReportedLikeTheCapturesAndLosesNothing) {
  testing_support::Session s;
  std::filesystem::create_directory("demo.osc.txt");  // the name is taken
  monitor::CAPTURE c;
  std::vector<monitor::OSC_FILE_ERROR> failed;
  s.run([&] {
    monitor::SAVE_OSC(lpt::GET_LPT_ADRESS(1), c);
    failed = monitor::WRITE_OSC_FILES("", c);
  });
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].path, "demo.osc.txt");
  EXPECT_EQ(failed[0].error.code, EISDIR);
  EXPECT_TRUE(std::filesystem::is_directory("demo.osc.txt"));
  EXPECT_EQ(platform::READ_FILE("demo-u.osc", 1000), Series(c.U.begin(), c.U.end()));
  EXPECT_EQ(platform::READ_FILE("demo-s.osc", 1000), Series(c.S.begin(), c.S.end()));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 3);  // no temporary left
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
  monitor::CAPTURE cap = random_capture(21);
};

TEST_F(Osc2Vcd, ConvertsTheCaptureInADirectoryWithItsMeasuredPeriod) {
  std::ofstream(dir / "demo.osc.txt") << monitor::capture_info_text({"LPT2", "sim-loopback", "2026-12-24T05:06:07Z", 1406000});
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

  // --wires-only: the same lines and time base, without the register vectors.
  const auto wires = run("--wires-only");
  ASSERT_EQ(wires.status, 0) << wires.err;
  expect_dump_holds(vcd_test::read(wires.out), cap, {1406000, 700}, monitor::DUMP_VARS::LINES_ONLY);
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
  for (const char* word : {"--period-ns", "--csv", "--wires-only", "-o OUT", "--version", "DIR"})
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
      {"demo-u.osc short-s.osc", 1, "osc2vcd: short-s.osc is 699 bytes; a capture file has 700"},
      {"long-u.osc demo-s.osc", 1, "osc2vcd: long-u.osc is 4096 bytes; a capture file has 700"},
      {"-o no/such/dir/x.vcd", 1, "osc2vcd: cannot write no/such/dir/x.vcd"},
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
