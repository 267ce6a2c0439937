// SPDX-License-Identifier: MIT
// The strobe-response analyser: the capture as a register trace, the capture
// files, and the oscilloscope window.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fixtures.hpp"
#include "help/help.hpp"
#include "monitor/oscilloscope.hpp"
#include "monitor/velkora.hpp"
#include "common/files.hpp"
#include "common/register_map.hpp"
#include "port/lpt.hpp"
#include "windos/cells.hpp"
#include "windos/menus.hpp"

namespace {

using capture::Capture;
using rig::Key;

std::vector<std::uint8_t> bytes_of(const std::array<std::uint8_t, capture::OSC_SAMPLES>& a) {
  return {a.begin(), a.end()};
}

// The first sample k (1-based) at or after `from` whose status bit is `level`; 0 if none.
std::size_t first_with(const Capture& c, std::size_t from, int bit, bool level) {
  for (std::size_t k = from; k <= capture::OSC_SAMPLES; ++k)
    if (((c.S[k - 1] >> bit) & 1) == static_cast<int>(level)) return k;
  return 0;
}

TEST(Capture, StrobeRaisedForSamples100To199ThenDroppedForGood) {
  struct Case {
    unsigned port;
    std::uint8_t control_before;
  };
  for (const Case& t : {Case{1, 0x0C}, Case{1, 0x0D}, Case{2, 0x04}, Case{2, 0x2F}}) {
    SCOPED_TRACE(testing::Message() << "LPT" << t.port << " control " << int(t.control_before));
    testing_support::Session s;
    Capture c;
    s.run([&] {
      const std::uint16_t adr = lpt::GET_LPT_ADRESS(static_cast<std::uint8_t>(t.port));
      lpt::SET_LPT_UPR(adr, t.control_before);
      monitor::SAVE_OSC(adr, c);
      const std::uint8_t after = lpt::GET_LPT_UPR(adr);
      EXPECT_EQ(after, t.control_before & 0xFE);
      EXPECT_EQ(monitor::BB, t.control_before & 0xFE);
    });
    // Before the pulse the register reads as it was (STROBE included).
    for (std::size_t k = 1; k <= capture::OSC_SAMPLES; ++k) {
      const int want = k < 100 ? t.control_before : k < 200 ? (t.control_before | 1) : (t.control_before & 0xFE);
      ASSERT_EQ(c.U[k - 1], want) << "sample " << k;
    }
  }
}

TEST(Capture, PrinterAnswersWithBusyAndThenAcknowledgeAfterTheRise) {
  testing_support::Session s;
  Capture c;
  s.run([&] { monitor::SAVE_OSC(lpt::GET_LPT_ADRESS(1), c); });
  for (std::size_t k = 1; k < 100; ++k) ASSERT_EQ(c.S[k - 1], 0xDF) << "sample " << k;  // ready
  const std::size_t busy = first_with(c, 1, 7, false);     // BUSY shows as bit 7 at 0
  ASSERT_GT(busy, 100u);
  const std::size_t not_busy = first_with(c, busy, 7, true);
  ASSERT_GT(not_busy, busy);
  const std::size_t ack = first_with(c, busy, 6, false);   // the acknowledge pulse, low
  ASSERT_GE(ack, not_busy);
  const std::size_t ack_end = first_with(c, ack, 6, true);
  ASSERT_GT(ack_end, ack);
  EXPECT_EQ(c.S[capture::OSC_SAMPLES - 1], 0xDF);  // ready again at the end
  EXPECT_EQ(s.printer(1).received(), std::string(1, '\0'));  // one byte latched by the pulse
}

// A host whose clock jumps on by a random few microseconds whenever it is
// read, as a busy machine's scheduler moves a real one.
class JitteryHost : public platform::Host {
 public:
  explicit JitteryHost(unsigned seed) : rng_(seed) {}
  std::uint64_t micros() override { return now_ += rng_() % 40; }
  std::uint64_t nanos() override { return micros() * 1000; }
  void wait(std::uint64_t deadline_us) override { now_ = std::max(now_, deadline_us); }

 private:
  std::mt19937 rng_;
  std::uint64_t now_ = 1000;
};

// A simulated port sees bus time only between two waits: captures under two
// different host clocks are the same bytes, and the same as in the rig.
TEST(Capture, SimulatedCaptureIsTheSameWhateverTheHostClockDoes) {
  std::vector<Capture> captures;
  for (const unsigned seed : {1u, 2u}) {
    JitteryHost host(seed);
    platform::start(platform::default_config(), host);
    platform::idle();  // the host's time moves the bus on here, and only here
    Capture c;
    monitor::SAVE_OSC(lpt::GET_LPT_ADRESS(1), c);
    const std::uint64_t bus = platform::bus_micros();
    for (int i = 0; i < 100; ++i) (void)platform::PORT_IN(0x379);
    EXPECT_EQ(platform::bus_micros(), bus + 100);  // one microsecond an access, nothing else
    platform::stop();
    EXPECT_TRUE(c.simulated);
    EXPECT_EQ(c.duration_ns, 1400000u);
    captures.push_back(c);
  }
  testing_support::Session s;
  Capture in_rig;
  s.run([&] { monitor::SAVE_OSC(lpt::GET_LPT_ADRESS(1), in_rig); });
  captures.push_back(in_rig);
  for (const Capture& c : captures) {
    EXPECT_EQ(c.S, captures[0].S);
    EXPECT_EQ(c.U, captures[0].U);
  }
  // The printer's answer lies where its bus-time model puts it: BUSY 10 µs after
  // the rise (the write before sample 100), for 150 µs.
  EXPECT_EQ(first_with(captures[0], 1, 7, false), 105u);
  EXPECT_EQ(first_with(captures[0], 105, 7, true), 180u);
}

TEST(Capture, LoopbackAnswersEachSampleOfTheControlLines) {
  testing_support::Session s;
  Capture c;
  s.run([&] {
    const std::uint16_t adr = lpt::GET_LPT_ADRESS(2);
    lpt::SET_LPT_LINES(adr, 0x15);
    monitor::SAVE_OSC(adr, c);
  });
  // D0 comes back on nERROR, STROBE (raised for samples 100 … 199) on SLCT.
  for (std::size_t i = 0; i < c.S.size(); ++i) ASSERT_EQ(c.S[i], register_map::loopback_status(0x15, c.U[i])) << i;
  EXPECT_EQ(c.S[0], 0xFF);
  EXPECT_EQ(c.S[150], 0xEF);
}

// Files: 700 bytes each, byte n = sample n + 1, U in demo-u.osc and S in demo-s.osc.
Capture pattern(std::uint8_t salt) {
  Capture c;
  for (std::size_t i = 0; i < capture::OSC_SAMPLES; ++i) {
    c.S[i] = static_cast<std::uint8_t>(i * 7 + salt);
    c.U[i] = static_cast<std::uint8_t>(i * 3 + salt + 1);
  }
  return c;
}

int leftovers(const std::string& dir) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    n += name != "demo-u.osc" && name != "demo-s.osc" && name != "demo.osc.txt";
  }
  return n;
}

TEST(CaptureFiles, RawBytesReplacedByEveryWrite) {
  testing_support::Session s;
  std::filesystem::create_directory("sub");
  for (const std::string& dir : {std::string(), std::string("sub"), s.dir()}) {
    SCOPED_TRACE(dir);
    const std::string prefix = dir.empty() ? "" : dir + "/";
    for (std::uint8_t salt : {0, 1}) {
      const Capture c = pattern(salt);
      EXPECT_TRUE(monitor::write_osc_files(dir, c).empty());
      EXPECT_EQ(platform::read_file(prefix + "demo-u.osc", 1000), bytes_of(c.U));
      EXPECT_EQ(platform::read_file(prefix + "demo-s.osc", 1000), bytes_of(c.S));
    }
  }
  EXPECT_EQ(leftovers(s.dir()), 1);  // only "sub"
}

TEST(CaptureFiles, NameTakenByADirectoryFailsTheSetAndKeepsTheOtherFiles) {
  testing_support::Session s;
  const Capture old = pattern(0);
  ASSERT_TRUE(monitor::write_osc_files("", old).empty());
  std::filesystem::remove("demo-u.osc");
  std::filesystem::create_directory("demo-u.osc");
  const auto failed = monitor::write_osc_files("", pattern(5));
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].path, "demo-u.osc");
  EXPECT_EQ(failed[0].error.code, EISDIR);
  EXPECT_EQ(cp866::to_utf8(failed[0].error.reason), "под этим именем есть каталог");
  EXPECT_TRUE(std::filesystem::is_directory("demo-u.osc"));
  EXPECT_EQ(platform::read_file("demo-s.osc", 1000), bytes_of(old.S));  // the old set stays whole
  EXPECT_EQ(leftovers(s.dir()), 0);  // no temporary file left behind
}

TEST(CaptureFiles, MissingDirectoryFailsAll) {
  testing_support::Session s;
  const auto failed = monitor::write_osc_files("missing", pattern(0));
  ASSERT_EQ(failed.size(), 3u);
  EXPECT_EQ(failed[0].path, "missing/demo-u.osc");
  EXPECT_EQ(failed[1].path, "missing/demo-s.osc");
  EXPECT_EQ(failed[2].path, "missing/demo.osc.txt");
  EXPECT_EQ(failed[1].error.code, ENOENT);
  EXPECT_EQ(cp866::to_utf8(failed[1].error.reason), "нет такого каталога");
  EXPECT_EQ(leftovers(s.dir()), 0);
}

TEST(CaptureFiles, ReadOnlyDirectoryKeepsTheOldFiles) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: a read-only directory does not stop writes";
  testing_support::Session s;
  const Capture old = pattern(0);
  ASSERT_TRUE(monitor::write_osc_files("", old).empty());
  ASSERT_EQ(::chmod(s.dir().c_str(), 0555), 0);
  const auto old_info = platform::read_file("demo.osc.txt", 1000);
  const auto failed = monitor::write_osc_files("", pattern(9));
  ::chmod(s.dir().c_str(), 0755);
  ASSERT_EQ(failed.size(), 3u);
  EXPECT_EQ(platform::read_file("demo.osc.txt", 1000), old_info);
  EXPECT_EQ(failed[0].path, "demo-u.osc");
  EXPECT_EQ(failed[1].path, "demo-s.osc");
  EXPECT_EQ(failed[0].error.code, EACCES);
  EXPECT_EQ(platform::read_file("demo-u.osc", 1000), bytes_of(old.U));
  EXPECT_EQ(platform::read_file("demo-s.osc", 1000), bytes_of(old.S));
  EXPECT_EQ(leftovers(s.dir()), 0);
}

// ---- the window ---------------------------------------------------------------

// A port whose status register gives, at the status read that takes sample k
// of a capture, the value status(k); control works as on any simulated port.
class Patterned : public platform::SimAdapter {
 public:
  explicit Patterned(std::function<std::uint8_t(std::size_t)> f) : f_(std::move(f)) {}
  std::string name() const override { return "patterned"; }

 protected:
  std::uint8_t status(std::uint64_t) override {
    // Reads 100 and 200 (0-based) take the samples 100 and 200 again.
    const std::size_t r = reads_++;
    return f_(r < 100 ? r + 1 : r < 201 ? r : r - 1);
  }

 private:
  std::function<std::uint8_t(std::size_t)> f_;
  std::size_t reads_ = 0;
};

// Runs the oscilloscope on LPT1 (the printer) after the script; false when it did not return.
bool run_oscilloscope(testing_support::Session& s) { return monitor_test::run_tool(s, 1, monitor::SPEEDOSCIL); }

// The columns 11 … 79 of a signal's two rows: '1' where only the level-1 row
// has the line, '0' where only the level-0 row has it, '2' both, ' ' neither.
std::string levels(rig::Rig& r, int row) {
  std::string out;
  for (int x = 11; x <= 79; ++x) {
    const bool up = r.text(x, row, 1) == "─", down = r.text(x, row + 1, 1) == "─";
    out += up && down ? '2' : up ? '1' : down ? '0' : ' ';
  }
  return out;
}

// What the marker readout rows say, each trimmed at the end.
std::string readout(rig::Rig& r, int row) {
  std::string t = r.text(3, row, 60);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

constexpr int BUSY = 3, ASC = 5, ERROR = 7, STROBE = 9;  // level-1 rows

TEST(Oscilloscope, EntryPicture) {
  testing_support::Session s;
  s.check([](rig::Rig& r) {
     EXPECT_EQ(r.text(36, 1, 11), " Порт LPT1 ");
     EXPECT_EQ(r.attr(36, 1), 0x1E);
     EXPECT_EQ(r.text(8, 1, 4), " 1  ");
     EXPECT_EQ(r.text(1, 25, 29), "Окно скоростного осцилографа ");
     const std::vector<std::pair<int, std::string>> labels = {
         {BUSY, " BUSY  1"}, {ASC, " ASC   1"}, {ERROR, " Error 1"}, {STROBE, "Strobe 1"}};
     for (const auto& [row, label] : labels) {
       EXPECT_EQ(r.text(2, row, 8), label);
       EXPECT_EQ(r.text(2, row + 1, 8), "       0");
     }
     // A ready printer before the pulse: BUSY, ASC and Error lines high, STROBE low.
     EXPECT_EQ(levels(r, BUSY), std::string(69, '1'));
     EXPECT_EQ(levels(r, ASC), std::string(69, '1'));
     EXPECT_EQ(levels(r, ERROR), std::string(69, '1'));
     EXPECT_EQ(levels(r, STROBE), std::string(69, '0'));
     EXPECT_EQ(r.ch(11, 2), 0x1F);  // the marker over column 11 …
     EXPECT_EQ(r.ch(11, 11), 0x1E);  // … and under it
     EXPECT_EQ(r.text(12, 2, 68), std::string(68, ' '));
     EXPECT_EQ(readout(r, 20), " Позиция маркера    1");
     EXPECT_EQ(readout(r, 21), " Регистр состояния  DFh (11011111)");
     EXPECT_EQ(readout(r, 22), " Регистр управления 0Ch (00001100)");
     EXPECT_EQ(r.text(3, 13, 13), " F1  - Помощь");
     EXPECT_EQ(r.text(3, 18, 28), " < и > - перемещение маркера");
     EXPECT_EQ(r.attr(3, 18), 0x1F);
     EXPECT_EQ(r.text(2, 24, 3), "◄■▒");  // the bar at position 1
   })
      .key(Key::F10);
  EXPECT_TRUE(run_oscilloscope(s));
}

TEST(Oscilloscope, KeysMoveTheViewAndTheScale) {
  struct Case {
    const char* name;
    std::function<void(rig::Rig&)> keys;
    std::string position;  // the text at column 8 of row 1
    std::string strobe;    // the STROBE levels of columns 11 … 79
    std::string readout;   // row 20
  };
  const auto runs = [](std::initializer_list<std::pair<char, int>> parts) {
    std::string out;
    for (const auto& [c, n] : parts) out += std::string(static_cast<std::size_t>(n), c);
    return out;
  };
  const std::vector<Case> cases = {
      {"F2", [](rig::Rig& r) { r.key(Key::F2); }, " 90  ", runs({{'0', 10}, {'1', 59}}), " Позиция маркера    90"},
      {"F3", [](rig::Rig& r) { r.key(Key::F3); }, " 180  ", runs({{'1', 20}, {'0', 49}}), " Позиция маркера    180"},
      {"Right", [](rig::Rig& r) { r.key(Key::Right); }, " 11  ", runs({{'0', 69}}), " Позиция маркера    11"},
      {"Down, Up, Up", [](rig::Rig& r) { r.key(Key::Down).key(Key::Down).key(Key::Up); }, " 51  ",
       runs({{'0', 49}, {'1', 20}}), " Позиция маркера    51"},
      {"1:10", [](rig::Rig& r) { r.key(Key::F8); }, " 1  ", runs({{'0', 9}, {'1', 10}, {'0', 50}}),
       " Позиция маркера    10"},
      {"1:10 and Right", [](rig::Rig& r) { r.key(Key::F8).key(Key::Right); }, " 101  ",
       runs({{'1', 9}, {'0', 51}, {' ', 9}}), " Позиция маркера    110"},  // 110 … 700
      {"1:2 from F2", [](rig::Rig& r) { r.key(Key::F2).key(Key::F6); }, " 90  ",
       runs({{'0', 5}, {'1', 50}, {'0', 14}}), " Позиция маркера    91"},
      {"1:5 back to 1:1", [](rig::Rig& r) { r.key(Key::F7).key(Key::F5).key(Key::F2); }, " 90  ",
       runs({{'0', 10}, {'1', 59}}), " Позиция маркера    90"},
      {"Esc and F4 do nothing", [](rig::Rig& r) { r.key(Key::F2).key(Key::Esc).key(Key::F4).key(Key::Tab); },
       " 90  ", runs({{'0', 10}, {'1', 59}}), " Позиция маркера    90"},
      {"Left at the start", [](rig::Rig& r) { r.key(Key::Left); }, " 1  ", runs({{'0', 69}}),
       " Позиция маркера    1"},
      {"Down to the end", [](rig::Rig& r) { for (int i = 0; i < 15; ++i) r.key(Key::Down); }, " 700  ",
       "0" + std::string(68, ' '), " Позиция маркера    700"},
      {"the bar's right arrow", [](rig::Rig& r) { r.click(79, 24).click(79, 24); }, " 3  ", runs({{'0', 69}}),
       " Позиция маркера    3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::Session s;
    c.keys(s);
    s.check([&](rig::Rig& r) {
       EXPECT_EQ(r.text(8, 1, static_cast<int>(c.position.size())), c.position);
       EXPECT_EQ(levels(r, STROBE), c.strobe);
       EXPECT_EQ(readout(r, 20), c.readout);
     }).key(Key::F10);
    EXPECT_TRUE(run_oscilloscope(s));
  }
}

TEST(Oscilloscope, PositionBelowOneIsDrawnFromSampleOne) {
  testing_support::Session s;
  s.key(Key::Right);  // 11
  for (int i = 0; i < 6; ++i) s.click(2, 24);  // the bar's left arrow: 5
  s.check([](rig::Rig& r) {
     EXPECT_EQ(r.text(8, 1, 4), " 5  ");
     EXPECT_EQ(readout(r, 20), " Позиция маркера    5");
   })
      .key(Key::Left)  // 0
      .check([](rig::Rig& r) {
        EXPECT_EQ(r.text(8, 1, 4), " 1  ");
        EXPECT_EQ(readout(r, 20), " Позиция маркера    1");
        EXPECT_EQ(r.text(2, 24, 3), "◄■▒");
      })
      .key(Key::F10);
  EXPECT_TRUE(run_oscilloscope(s));
}

TEST(Oscilloscope, SamplesPastTheLastColumnAllLandInIt) {
  struct Case {
    Key scale;
    std::size_t high;  // the one sample with the Error bit set
    std::string error;
  };
  const std::vector<Case> cases = {
      // 1:1 from 1: samples 69, 70 and 71 in column 79; 71 set, 69 and 70 clear.
      {Key::F5, 71, std::string(68, '0') + "2"},
      {Key::F5, 68, std::string(67, '0') + "10"},
      // 1:10 from 1: samples 10 … 680 in columns 11 … 78, 690 and 700 in column 79.
      {Key::F8, 700, std::string(68, '0') + "2"},
      {Key::F8, 695, std::string(69, '0')},  // not a multiple of 10: never drawn
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.high);
    testing_support::Session s;
    platform::swap_adapter(1, std::make_unique<Patterned>([high = c.high](std::size_t k) {
                             return static_cast<std::uint8_t>(k == high ? 0x08 : 0x00);
                           }));
    s.key(c.scale).check([&](rig::Rig& r) { EXPECT_EQ(levels(r, ERROR), c.error); }).key(Key::F10);
    EXPECT_TRUE(run_oscilloscope(s));
  }
}

TEST(Oscilloscope, MarkerMovesWithinItsColumnsAndReadsItsSample) {
  testing_support::Session s;
  platform::swap_adapter(1, std::make_unique<Patterned>([](std::size_t k) { return static_cast<std::uint8_t>(k); }));
  s.key(".,.").check([](rig::Rig& r) {  // marker 2
     EXPECT_EQ(r.ch(12, 2), 0x1F);
     EXPECT_EQ(r.ch(12, 11), 0x1E);
     EXPECT_EQ(r.text(11, 2, 1), " ");
     EXPECT_EQ(readout(r, 20), " Позиция маркера    2");
     EXPECT_EQ(readout(r, 21), " Регистр состояния  02h (00000010)");
   });
  // Shifted and on the Russian layout too: each pair moves the marker back and on.
  for (const auto& [left, right] : {std::pair{"<", ">"}, {"б", "ю"}, {"Б", "Ю"}}) {
    SCOPED_TRACE(left);
    s.key(left).check([](rig::Rig& r) { EXPECT_EQ(readout(r, 20), " Позиция маркера    1"); });
    s.key(right).check([](rig::Rig& r) { EXPECT_EQ(readout(r, 20), " Позиция маркера    2"); });
  }
  s.key(",,,");  // the marker stops at 1
  s.check([](rig::Rig& r) { EXPECT_EQ(r.ch(11, 2), 0x1F); });
  for (int i = 0; i < 80; ++i) s.key(".");
  s.check([](rig::Rig& r) {  // stops at 69, column 79
     EXPECT_EQ(r.ch(79, 2), 0x1F);
     EXPECT_EQ(readout(r, 20), " Позиция маркера    69");
     EXPECT_EQ(readout(r, 21), " Регистр состояния  45h (01000101)");
   })
      .key(Key::F7)  // 1:5: the marker stays, its sample is 1 + 5·69 − 1
      .check([](rig::Rig& r) {
        EXPECT_EQ(r.ch(79, 2), 0x1F);
        EXPECT_EQ(readout(r, 20), " Позиция маркера    345");
        EXPECT_EQ(readout(r, 21), " Регистр состояния  59h (01011001)");  // 345 mod 256
        EXPECT_EQ(readout(r, 22), " Регистр управления 0Ch (00001100)");
      })
      .key(Key::F2)
      .check([](rig::Rig& r) {
        EXPECT_EQ(readout(r, 20), " Позиция маркера    434");
        EXPECT_EQ(readout(r, 22), " Регистр управления 0Ch (00001100)");
      });
  s.key(Key::F5);
  for (int i = 0; i < 48; ++i) s.key(",");  // marker 21: sample 90 + 21 − 1 = 110
  s.check([](rig::Rig& r) {
     EXPECT_EQ(readout(r, 20), " Позиция маркера    110");
     EXPECT_EQ(readout(r, 22), " Регистр управления 0Dh (00001101)");
   }).key(Key::F10);
  EXPECT_TRUE(run_oscilloscope(s));
}

TEST(Oscilloscope, ReadoutEmptyPastTheLastSample) {
  struct Case {
    int marker;
    std::string readout;
  };
  for (const Case& c : {Case{60, ""}, Case{51, " Позиция маркера    700"}}) {
    SCOPED_TRACE(c.marker);
    testing_support::Session s;
    s.key(Key::F2);
    for (int i = 0; i < 11; ++i) s.key(Key::Down);
    s.key(Key::Right);  // 90 + 550 + 10 = 650
    for (int i = 1; i < c.marker; ++i) s.key(".");
    s.check([&](rig::Rig& r) {
       EXPECT_EQ(r.text(8, 1, 6), " 650  ");
       EXPECT_EQ(readout(r, 20), c.readout);
       EXPECT_EQ(readout(r, 21).empty(), c.readout.empty());
       EXPECT_EQ(readout(r, 22).empty(), c.readout.empty());
     }).key(Key::F10);
    EXPECT_TRUE(run_oscilloscope(s));
  }
}

TEST(Oscilloscope, F9CapturesAgainAndRewritesBothFiles) {
  testing_support::Session s;
  s.key(Key::F2).key("...").check([](rig::Rig&) {
    EXPECT_EQ(platform::read_file("demo-s.osc", 1000)->size(), 700u);
    ASSERT_TRUE(platform::write_file("demo-u.osc", std::vector<std::uint8_t>{1}));
    ASSERT_TRUE(platform::write_file("demo-s.osc", std::vector<std::uint8_t>{2}));
    platform::swap_adapter(1, std::make_unique<Patterned>([](std::size_t k) { return static_cast<std::uint8_t>(k); }));
  });
  s.key(Key::F9).check([](rig::Rig& r) {
     EXPECT_EQ(r.text(8, 1, 5), " 90  ");  // the view and the marker are kept
     EXPECT_EQ(r.ch(14, 2), 0x1F);
     EXPECT_EQ(readout(r, 21), " Регистр состояния  5Dh (01011101)");  // sample 93 of the new capture
     const auto u = platform::read_file("demo-u.osc", 1000), st = platform::read_file("demo-s.osc", 1000);
     ASSERT_TRUE(u && st);
     ASSERT_EQ(u->size(), 700u);
     ASSERT_EQ(st->size(), 700u);
     for (std::size_t n = 0; n < 700; ++n) {
       ASSERT_EQ((*st)[n], static_cast<std::uint8_t>(n + 1)) << n;
       ASSERT_EQ((*u)[n], (n + 1 >= 100 && n + 1 < 200) ? 0x0D : 0x0C) << n;
     }
   }).key(Key::F10);
  EXPECT_TRUE(run_oscilloscope(s));
}

// Names of the capture files taken by directories, so that writing them fails.
void block(const std::vector<const char*>& names) {
  for (const char* n : names) {
    std::filesystem::remove(n);
    std::filesystem::create_directory(n);
  }
}

TEST(Oscilloscope, UnwritableFileShowsTheBoxAndTheCaptureStill) {
  struct Case {
    const char* name;
    std::function<void(rig::Rig&)> keys;  // up to the box
    std::vector<const char*> blocked;
    std::string line;  // the box's line about them
  };
  const std::vector<Case> cases = {
      {"on entry", [](rig::Rig&) {}, {"demo-u.osc"}, "demo-u.osc: под этим именем есть каталог"},
      {"F9", [](rig::Rig& r) { r.check([](rig::Rig&) { block({"demo-u.osc"}); }).key(Key::F9); }, {},
       "demo-u.osc: под этим именем есть каталог"},
      {"all three on entry", [](rig::Rig&) {}, {"demo-u.osc", "demo-s.osc", "demo.osc.txt"},
       "demo-u.osc, demo-s.osc, demo.osc.txt: под этим именем есть каталог"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::Session s;
    block(c.blocked);
    c.keys(s);
    s.check([&](rig::Rig& r) {
       EXPECT_NE(r.screen().find(" Ошибка "), std::string::npos);
       // The title line names the directory: the current one, in full or by its end.
       const std::string title = "Ошибка записи осцилограммы в ";
       const std::size_t at = r.screen().find(title);
       ASSERT_NE(at, std::string::npos);
       const std::string place = r.screen().substr(at + title.size(), r.screen().find(' ', at + title.size()) - at - title.size());
       EXPECT_GE(place.size(), 10u) << place;
       EXPECT_EQ(s.dir().substr(s.dir().size() - 10), place.substr(place.size() - 10)) << place;
       EXPECT_NE(r.screen().find(c.line + " "), std::string::npos);
     })
        .key(Key::Enter)
        .check([](rig::Rig& r) {
          EXPECT_EQ(r.screen().find(" Ошибка "), std::string::npos);
          EXPECT_EQ(readout(r, 21), " Регистр состояния  DFh (11011111)");
          EXPECT_EQ(levels(r, BUSY), std::string(69, '1'));
          EXPECT_TRUE(std::filesystem::is_directory("demo-u.osc"));
        })
        .key(Key::F10);
    EXPECT_TRUE(run_oscilloscope(s));
    EXPECT_EQ(leftovers(s.dir()), 0);
  }
}

// A port whose device fails after `reads` register reads (0: already failed),
// as a pulled-out adapter does: from then on it reads FFh.
class Failing : public platform::SimAdapter {
 public:
  explicit Failing(long reads) : left_(reads) {}
  std::string name() const override { return "failing"; }
  bool failed() const override { return left_ <= 0; }

 protected:
  std::uint8_t status(std::uint64_t) override { return --left_ > 0 ? 0xDF : 0xFF; }

 private:
  long left_;
};

// A port that failed fails the capture: the box says so, and the files are
// left alone (failed before) or say so (failed during it).
TEST(Oscilloscope, AFailedPortShowsItsBoxAndTheFilesSaySo) {
  const struct {
    const char* what;
    long reads;
    const char* line;
    bool written;
  } cases[] = {
      {"before the capture", 0, "Осцилограмма не снята, файлы не изменены", false},
      {"during the capture", 300, "Осцилограмма снята с ошибкой: порт отказал", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::Session s;
    platform::swap_adapter(1, std::make_unique<Failing>(c.reads));
    s.check([&](rig::Rig& r) {
       EXPECT_NE(r.screen().find(" Ошибка "), std::string::npos);
       EXPECT_NE(r.screen().find("LPT1: устройство недоступно"), std::string::npos) << r.screen();
       EXPECT_NE(r.screen().find(c.line), std::string::npos) << r.screen();
     })
        .key(Key::Enter)
        .check([](rig::Rig& r) { EXPECT_EQ(r.screen().find(" Ошибка "), std::string::npos); })
        .key(Key::F10);
    EXPECT_TRUE(run_oscilloscope(s));
    EXPECT_EQ(std::filesystem::exists("demo-u.osc"), c.written);
    if (c.written) {
      const auto text = platform::read_file("demo.osc.txt", 4096);
      ASSERT_TRUE(text);
      EXPECT_NE(std::string(text->begin(), text->end()).find("\nfault=LPT1 (failing) stopped answering during the capture\n"),
                std::string::npos);
    }
  }
}

// --osc-dir: the files go there, and a box about them names it.
TEST(Oscilloscope, WritesIntoTheCaptureDirectoryAndNamesItInTheBox) {
  platform::Config config = platform::default_config();
  config.osc_dir = "caps";
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "the directory exists" : "no such directory");
    testing_support::Session s(config);
    if (exists) std::filesystem::create_directory("caps");
    if (!exists)
      s.check([](rig::Rig& r) {
         EXPECT_NE(r.screen().find("Ошибка записи осцилограммы в caps"), std::string::npos) << r.screen();
         EXPECT_NE(r.screen().find("demo-u.osc, demo-s.osc, demo.osc.txt: нет такого каталога"), std::string::npos);
       }).key(Key::Enter);
    s.check([](rig::Rig& r) { EXPECT_EQ(r.screen().find(" Ошибка "), std::string::npos); }).key(Key::F10);
    EXPECT_TRUE(run_oscilloscope(s));
    EXPECT_EQ(std::filesystem::exists("caps/demo-u.osc"), exists);
    EXPECT_EQ(std::filesystem::exists("caps/demo.osc.txt"), exists);
    EXPECT_FALSE(std::filesystem::exists("demo-u.osc"));
  }
}

TEST(Oscilloscope, OnlyF10AndTheCloseMarkLeave) {
  struct Case {
    const char* name;
    std::function<void(rig::Rig&)> leave;
  };
  const std::vector<Case> cases = {
      {"F10", [](rig::Rig& r) { r.key(Key::F10); }},
      {"close mark", [](rig::Rig& r) { r.click(4, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::Session s;
    s.key(Key::Esc).key("q").key(Key::Enter).check([](rig::Rig& r) { EXPECT_EQ(r.text(3, 13, 13), " F1  - Помощь"); });
    c.leave(s);
    s.check([](rig::Rig&) { ADD_FAILURE() << "the oscilloscope did not close"; });
    EXPECT_TRUE(monitor_test::run_tool(s, 1, monitor::SPEEDOSCIL, "before"_cp));
    EXPECT_EQ(s.text(1, 1, 4), "░░░░");  // the screen beneath is back …
    EXPECT_EQ(s.text(1, 25, 7), "before ");  // … row 25 included
    EXPECT_FALSE(akm::MPRESS || akm::KPRESS || akm::MESSAGE != 0);
    EXPECT_EQ(lpt::GET_LPT_UPR(lpt::PORT_ADRES), 0x0C);
  }
}

TEST(Oscilloscope, F1OpensHelpTopicFive) {
  testing_support::Session s;
  monitor_test::write_help_file(s.dir() + "/velkora.hlp", {"Т0", "Т1", "Т2", "Т3", "Т4", "Тема 5"});
  help::SETHELPFILE("velkora.hlp"_cp);
  s.key(Key::F2)
      .key(Key::F1)
      .check([](rig::Rig& r) { EXPECT_EQ(r.text(4, 2, 6), "Тема 5"); })
      .key(Key::Esc)
      .check([](rig::Rig& r) {
        EXPECT_EQ(r.text(8, 1, 5), " 90  ");
        EXPECT_EQ(r.text(3, 13, 13), " F1  - Помощь");
        EXPECT_EQ(r.text(1, 25, 28), "Окно скоростного осцилографа");
      })
      .key(Key::F10);
  EXPECT_TRUE(run_oscilloscope(s));
}

}  // namespace
