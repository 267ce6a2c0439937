// SPDX-License-Identifier: MIT
// The recorder in the rig: a script drives the simulated port on the rig's
// clock while the recorder samples it, and the file is read back.
#include "recorder/recorder.hpp"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "capture/vcd_reader.hpp"
#include "common/record_file.hpp"
#include "host/command_line.hpp"
#include "support/rig.hpp"
#include "adapters/simulated.hpp"
#include "machine/io_bus.hpp"
#include "machine/machine.hpp"
#include "support/run_program.hpp"

namespace {

using testing_support::slurp;

constexpr std::uint16_t DATA = 0x378, CONTROL = 0x37A;

// One recording of LPT1 in a rig; script runs at every wake-up with the
// rig's time in µs and may drive the port or stop the run.
struct Recording {
  recorder::Outcome outcome;
  std::string text;
  vcd_test::Dump dump;
};

Recording record(platform::RecordOptions options, const std::function<void(rig::Rig&, std::uint64_t)>& script) {
  platform::clear_stop();
  rig::Rig r;
  options.file = "rec.vcd";
  r.on_sleep([&](rig::Rig& s) { script(s, s.micros()); });
  Recording out;
  r.run([&] { out.outcome = recorder::record_port(options); });
  platform::clear_stop();
  out.text = slurp("rec.vcd");
  out.dump = vcd_test::read(out.text);
  return out;
}

// Times (in the dump's unit) at which a wire went to each level after the first value.
std::vector<vcd_test::Change> edges(const vcd_test::Dump& d, const std::string& name) {
  const auto& all = d.changes.at(d.var(name).code);
  return {all.begin() + 1, all.end()};
}

void strobe(bool low) {
  const std::uint8_t c = platform::PORT_IN(CONTROL);
  // nSTROBE is inverted by the adapter: control bit 0 set drives the line low.
  platform::PORT_OUT(CONTROL, static_cast<std::uint8_t>(low ? c | 1 : c & ~1));
}

TEST(Recorder, StrobesMadeByAScriptAreInTheFileAtTheTimesMade) {
  platform::RecordOptions o;
  o.rate_hz = 1000;
  o.duration_ns = 200'000'000;
  // Strobes of 3 ms every 20 ms from 10 ms on, at times off the sample grid.
  std::vector<std::uint64_t> made;
  const Recording rec = record(o, [&](rig::Rig&, std::uint64_t us) {
    for (std::uint64_t start = 10'250; start < 190'000; start += 20'000) {
      for (const std::uint64_t edge : {start, start + 3'000}) {
        if (us >= edge && (made.empty() || made.back() < edge)) {
          strobe(edge == start);
          made.push_back(edge);
        }
      }
    }
  });
  EXPECT_EQ(rec.outcome.status, 0) << rec.outcome.message;
  // The unit is the period; each time stamp is the deadline of the sample.
  EXPECT_EQ(rec.dump.sections.at("timescale"), "1 ms");
  const auto got = edges(rec.dump, "nSTROBE");
  ASSERT_EQ(got.size(), made.size());
  for (std::size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(got[i].time * 1000, made[i]);
    EXPECT_LE(got[i].time * 1000, made[i] + 1000);  // within one sample period
    EXPECT_EQ(got[i].value, i % 2 == 0 ? 0u : 1u);
  }
  EXPECT_EQ(rec.dump.value_at("nSTROBE", 0), 1u);
  // Only changes: the steady lines have their first value alone.
  EXPECT_EQ(rec.dump.changes.at(rec.dump.var("D0").code).size(), 1u);
  // 200 samples a 1 ms, the last state lasting to the end.
  EXPECT_GE(rec.dump.times.back(), 199u);
  ASSERT_EQ(rec.dump.notes.size(), 1u);
  EXPECT_NE(rec.dump.notes[0].second.find("after the duration"), std::string::npos);
  EXPECT_NE(rec.text.find("rate reached:     1000.0 Hz"), std::string::npos) << rec.text.substr(0, 600);
  EXPECT_NE(rec.text.find("samples:          200 "), std::string::npos);
  EXPECT_NE(rec.outcome.message.find("200 samples"), std::string::npos) << rec.outcome.message;
}

TEST(Recorder, ALateWakeUpCountsItsMissedDeadlinesAndIsNotCaughtUp) {
  platform::RecordOptions o;
  o.rate_hz = 1000;
  o.duration_ns = 50'000'000;
  bool late = false;
  std::vector<std::uint64_t> wakes;
  const Recording rec = record(o, [&](rig::Rig& r, std::uint64_t us) {
    wakes.push_back(us);
    if (us == 20'000 && !late) {
      late = true;
      r.sleep_until(25'500'000);  // 5.5 ms asleep: deadlines 21 … 25 pass
    }
  });
  EXPECT_EQ(rec.outcome.status, 0) << rec.outcome.message;
  EXPECT_NE(rec.text.find("missed deadlines: 5 "), std::string::npos) << rec.text.substr(0, 700);
  EXPECT_NE(rec.outcome.message.find("5 missed deadlines"), std::string::npos) << rec.outcome.message;
  // The deadlines 20 … 24 got no sample: a gap from 20 ms to the sample at 25 ms.
  const auto gap = rec.dump.changes.at(rec.dump.var("gap").code);
  ASSERT_EQ(gap.size(), 3u);
  EXPECT_EQ(gap[0].value, 0u);
  EXPECT_EQ(gap[1].time, 20u);
  EXPECT_EQ(gap[1].value, 1u);
  EXPECT_EQ(gap[2].time, 25u);
  EXPECT_EQ(gap[2].value, 0u);
  EXPECT_NE(rec.text.find("gaps:             1 gap, the longest 5 deadlines (0:00:00.005)"), std::string::npos);
  // The gap wire keeps the file readable for GTKWave's converter.
  if (std::system("command -v vcd2fst >/dev/null 2>&1") == 0) {
    std::FILE* f = std::fopen("gap.vcd", "w");
    ASSERT_NE(f, nullptr);
    std::fputs(rec.text.c_str(), f);
    std::fclose(f);
    EXPECT_EQ(std::system("vcd2fst gap.vcd gap.fst > gap.log 2>&1"), 0) << slurp("gap.log");
  }
  // After the late one, the next wake-up is the next deadline of the schedule, not a burst.
  const auto after = std::find(wakes.begin(), wakes.end(), 25'500);
  ASSERT_NE(after, wakes.end());
  ASSERT_NE(after + 1, wakes.end());
  EXPECT_EQ(*(after + 1), 26'000u);
}

TEST(Recorder, TriggerStartsTheFileWithTheSamplesKeptFromBeforeIt) {
  platform::RecordOptions o;
  o.rate_hz = 1000;
  o.duration_ns = 100'000'000;
  o.trigger = "nstrobe:FALL";
  o.pre = 5;
  // D1 changes before the trigger (at 30 ms, too early to be kept, and at
  // 48 ms, inside the kept samples); nSTROBE falls at 50 ms and rises at 60 ms.
  const Recording rec = record(o, [&](rig::Rig&, std::uint64_t us) {
    if (us == 30'000) platform::PORT_OUT(DATA, 0x01);
    if (us == 48'000) platform::PORT_OUT(DATA, 0x03);
    if (us == 50'000) strobe(true);
    if (us == 60'000) strobe(false);
  });
  EXPECT_EQ(rec.outcome.status, 0) << rec.outcome.message;
  ASSERT_FALSE(rec.dump.times.empty());
  EXPECT_EQ(rec.dump.times.front(), 45u);  // the five samples 45 … 49 ms
  EXPECT_EQ(rec.dump.value_at("D0", 45), 1u);
  EXPECT_EQ(rec.dump.value_at("D1", 45), 0u);
  EXPECT_EQ(rec.dump.value_at("D1", 48), 1u);
  EXPECT_EQ(rec.dump.value_at("nSTROBE", 49), 1u);
  const auto got = edges(rec.dump, "nSTROBE");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].time, 50u);
  EXPECT_EQ(got[1].time, 60u);
  EXPECT_NE(rec.text.find("trigger:          nSTROBE:fall, 5 samples kept from before it"), std::string::npos);
}

TEST(Recorder, ATriggerThatNeverComesLeavesTheHeaderAndSaysSo) {
  platform::RecordOptions o;
  o.duration_ns = 20'000'000;
  o.trigger = "BUSY:rise";
  const Recording rec = record(o, [](rig::Rig&, std::uint64_t) {});
  EXPECT_EQ(rec.outcome.status, 0);
  EXPECT_TRUE(rec.dump.times.empty());
  EXPECT_NE(rec.outcome.message.find("BUSY:rise never came"), std::string::npos) << rec.outcome.message;
}

TEST(Recorder, ChangesLimitAndStopRequestEndTheRun) {
  platform::RecordOptions o;
  o.changes = 3;
  Recording rec = record(o, [](rig::Rig&, std::uint64_t us) {
    if (us % 10'000 == 0) platform::PORT_OUT(DATA, static_cast<std::uint8_t>(us / 10'000));
  });
  EXPECT_EQ(rec.outcome.status, 0);
  EXPECT_NE(rec.dump.notes.at(0).second.find("after 3 changes"), std::string::npos);
  EXPECT_EQ(rec.dump.times.size(), 5u);  // the first values, three changes, the end
  // A sample at every deadline up to the end: the rate asked, never more.
  EXPECT_NE(rec.text.find("rate reached:     1000.0 Hz"), std::string::npos) << rec.text.substr(0, 700);
  EXPECT_NE(rec.outcome.message.find("(1000.0 Hz of 1000 Hz)"), std::string::npos) << rec.outcome.message;

  o.changes = 0;
  rec = record(o, [](rig::Rig&, std::uint64_t us) {
    if (us == 7'000) platform::request_stop();
  });
  EXPECT_EQ(rec.outcome.status, 0);
  EXPECT_NE(rec.dump.notes.at(0).second.find("stopped by a signal"), std::string::npos);
  EXPECT_EQ(rec.dump.times.back(), 7u);  // the sample of the wake-up that asked for the stop
  EXPECT_NE(rec.outcome.message.find("8 samples (1000.0 Hz of 1000 Hz)"), std::string::npos) << rec.outcome.message;
}

// On a port where nothing changes the file still gets a time stamp at every
// flush, so that a run cut off shows its length; a change at a marked time
// joins that time stamp.
TEST(Recorder, AnIdlePortGetsATimeStampEverySecond) {
  platform::RecordOptions o;
  o.rate_hz = 100;
  o.duration_ns = 3'500'000'000;
  const Recording rec = record(o, [](rig::Rig&, std::uint64_t us) {
    if (us == 2'000'000) platform::PORT_OUT(DATA, 0x55);
  });
  EXPECT_EQ(rec.outcome.status, 0) << rec.outcome.message;
  EXPECT_EQ(rec.dump.sections.at("timescale"), "10 ms");
  // 0, the flushes at 1, 2 and 3 s (the change at 2 s under the same stamp), the end.
  EXPECT_EQ(rec.dump.times, (std::vector<std::uint64_t>{0, 100, 200, 300, 350}));
  EXPECT_EQ(rec.dump.value_at("D0", 200), 1u);
  EXPECT_EQ(rec.dump.value_at("D0", 199), 0u);
}

// An hour at 1 kHz on the rig's clock: the heap in use stays where it was
// after the first minutes, whatever the run's length.
TEST(Recorder, AnHourKeepsMemoryConstant) {
  platform::RecordOptions o;
  o.rate_hz = 1000;
  o.duration_ns = 3600ULL * 1'000'000'000;
  std::size_t at_10_min = 0, at_60_min = 0;
  const Recording rec = record(o, [&](rig::Rig&, std::uint64_t us) {
    if (us % 1'000'000 == 0) platform::PORT_OUT(DATA, static_cast<std::uint8_t>(us / 1'000'000));
    if (us == 600'000'000) at_10_min = mallinfo2().uordblks;
    if (us == 3'599'000'000) at_60_min = mallinfo2().uordblks;
  });
  EXPECT_EQ(rec.outcome.status, 0) << rec.outcome.message;
  EXPECT_NE(rec.text.find("samples:          3600000 "), std::string::npos);
  EXPECT_EQ(rec.dump.changes.at(rec.dump.var("D0").code).size(), 3600u);
  if (at_10_min == 0) GTEST_SKIP() << "the allocator reports no heap use (a sanitizer's)";
  std::printf("heap in use: %zu bytes at 10 min, %zu bytes at 60 min\n", at_10_min, at_60_min);
  EXPECT_LT(at_60_min, at_10_min + 16 * 1024) << "heap at 10 min " << at_10_min << ", at 60 min " << at_60_min;
}

// An adapter whose status alone can change by itself, counting its reads.
class StatusOnly : public platform::Adapter {
 public:
  std::uint8_t read(int reg, std::uint64_t) override {
    ++reads[reg];
    return reg == 1 ? status++ : regs[reg];
  }
  void write(int reg, std::uint8_t value, std::uint64_t) override { regs[reg] = value; }
  std::string name() const override { return "status-only"; }
  platform::LiveRegisters live_registers() const override { return {false, true, false}; }
  std::uint8_t regs[3] = {0x11, 0, 0x0C};
  std::uint8_t status = 0;
  int reads[3] = {0, 0, 0};
};

// The sampler reads what can change at every sample, the rest once and again
// after a write of the program; the header says which is which.
TEST(PortSampler, ReadsTheLiveRegistersAndTheOthersAfterAWrite) {
  rig::Rig r;
  auto owned = std::make_unique<StatusOnly>();
  StatusOnly& a = *owned;
  platform::swap_adapter(1, std::move(owned));
  platform::PortSampler sampler(1);
  std::uint8_t data = 0, status = 0, control = 0;
  for (int i = 0; i < 100; ++i) sampler.read(data, status, control);
  EXPECT_EQ(a.reads[1], 101);
  EXPECT_EQ(a.reads[0], 1);
  EXPECT_EQ(a.reads[2], 1);
  EXPECT_EQ(data, 0x11);
  platform::PORT_OUT(CONTROL, 0x0D);
  sampler.read(data, status, control);
  EXPECT_EQ(control, 0x0D);
  EXPECT_EQ(a.reads[2], 2);
  EXPECT_NE(sampler.registers_text().find("status read at every sample; data and control"), std::string::npos);
}

// The background sync's failure (the kernel reports a failed write-back once
// per file) is kept until the end and fails the close.
TEST(RecordFileSync, AWriteBackErrorIsKeptAndFailsTheClose) {
  const testing_support::TempDir dir("velkora-sync");
  platform::RecordFile file([](int) {
    errno = EIO;
    return -1;
  });
  ASSERT_TRUE(file.open(dir / "r.vcd"));
  ASSERT_TRUE(file.append("#0\n"));
  for (int i = 0; i < 500 && file.sync_failure(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const auto failure = file.sync_failure();
  ASSERT_FALSE(failure) << "the sync ran no time in 5 s";
  EXPECT_EQ(failure.error().code, EIO);
  EXPECT_STREQ(failure.error().call, "fdatasync");
  const auto closed = file.close();
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().code, EIO);
}

TEST(Recorder, TriggerNames) {
  struct Case {
    const char* text;
    bool ok;
    const char* name;
  };
  for (const Case& c : std::initializer_list<Case>{{"nACK:fall", true, "nACK:fall"},
                                                    {"busy:RISE", true, "BUSY:rise"},
                                                    {"D3:any", true, "D3:any"},
                                                    {"d7:fall", true, "D7:fall"},
                                                    {"nSELIN:any", true, "nSELIN:any"},
                                                    {"D8:any", false, ""},
                                                    {"ACK:fall", false, ""},
                                                    {"nACK", false, ""},
                                                    {"nACK:down", false, ""},
                                                    {":rise", false, ""}}) {
    SCOPED_TRACE(c.text);
    const auto t = recorder::parse_trigger(c.text);
    ASSERT_EQ(t.has_value(), c.ok);
    if (t) {
      EXPECT_EQ(t->text, c.name);
    }
    EXPECT_EQ(recorder::trigger_problem(c.text).empty(), c.ok);
  }
  // Edges on the connector level: nSTROBE falls when control bit 0 is set.
  const auto t = recorder::parse_trigger("nSTROBE:fall");
  EXPECT_TRUE(t->fires({0, 0, 0x0C}, {0, 0, 0x0D}));
  EXPECT_FALSE(t->fires({0, 0, 0x0D}, {0, 0, 0x0C}));
}

TEST(Recorder, CommandLineOptions) {
  const auto parse = [](std::vector<const char*> args) {
    args.insert(args.begin(), "velkora");
    return platform::parse_command_line(static_cast<int>(args.size()), args.data(),
                                        [](const char*) -> const char* { return nullptr; });
  };
  auto r = parse({"--record", "--rate=max", "--duration=8h", "--trigger=nACK:fall", "--pre=100"});
  ASSERT_TRUE(r.error.empty()) << r.error;
  ASSERT_TRUE(r.config.record);
  EXPECT_EQ(r.config.record->file, "");
  EXPECT_EQ(r.config.record->rate_hz, 0u);
  EXPECT_EQ(r.config.record->duration_ns, 8 * 3600ULL * 1'000'000'000);
  EXPECT_EQ(r.config.record->pre, 100u);
  r = parse({"--rate=10000", "--record=-", "--changes=5"});  // in any order
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(r.config.record->file, "-");
  EXPECT_EQ(r.config.record->rate_hz, 10000u);
  EXPECT_EQ(r.config.record->changes, 5u);
  for (const auto& bad : std::vector<std::vector<const char*>>{{"--record", "--rate=0"},
                                                                {"--record", "--rate=1000001"},
                                                                {"--record", "--rate=fast"},
                                                                {"--record", "--duration=8x"},
                                                                {"--record", "--duration=0s"},
                                                                {"--record", "--duration=101d"},
                                                                {"--record", "--changes=0"},
                                                                {"--record", "--pre=5"},
                                                                {"--record", "--trigger=nACK:fall", "--pre=1000001"},
                                                                {"--record="},
                                                                {"--rate=100"},
                                                                {"--record", "--capture"},
                                                                {"--record", "--prefix=1"}}) {
    const auto p = parse(bad);
    EXPECT_FALSE(p.error.empty()) << bad.back();
  }
  EXPECT_EQ(platform::parse_duration("90s"), 90'000'000'000ULL);
  EXPECT_EQ(platform::parse_duration("15m"), 900'000'000'000ULL);
  EXPECT_EQ(platform::parse_duration("500ms"), 500'000'000ULL);
  EXPECT_EQ(platform::parse_duration("2"), 2'000'000'000ULL);
  EXPECT_EQ(platform::parse_duration("h"), std::nullopt);
}

}  // namespace
