// The strobe-response analyser: the capture as a register trace, the capture
// files, and the oscilloscope window.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "monitor/oscilloscope.hpp"
#include "monitor/velkora.hpp"
#include "platform/files.hpp"
#include "port/lpt.hpp"

namespace {

using monitor::CAPTURE;

std::vector<std::uint8_t> bytes_of(const std::array<std::uint8_t, monitor::OSC_SAMPLES>& a) {
  return {a.begin(), a.end()};
}

// The first sample k (1-based) at or after `from` whose status bit is `level`; 0 if none.
std::size_t first_with(const CAPTURE& c, std::size_t from, int bit, bool level) {
  for (std::size_t k = from; k <= monitor::OSC_SAMPLES; ++k)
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
    CAPTURE c;
    s.run([&] {
      const std::uint16_t adr = lpt::GET_LPT_ADRESS(static_cast<std::uint8_t>(t.port));
      lpt::SET_LPT_UPR(adr, t.control_before);
      monitor::SAVE_OSC(adr, c);
      const std::uint8_t after = lpt::GET_LPT_UPR(adr);
      EXPECT_EQ(after, t.control_before & 0xFE);
      EXPECT_EQ(monitor::BB, t.control_before & 0xFE);
    });
    // Before the pulse the register reads as it was (STROBE included).
    for (std::size_t k = 1; k <= monitor::OSC_SAMPLES; ++k) {
      const int want = k < 100 ? t.control_before : k < 200 ? (t.control_before | 1) : (t.control_before & 0xFE);
      ASSERT_EQ(c.U[k - 1], want) << "sample " << k;
    }
  }
}

TEST(Capture, PrinterAnswersWithBusyAndThenAcknowledgeAfterTheRise) {
  testing_support::Session s;
  CAPTURE c;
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
  EXPECT_EQ(c.S[monitor::OSC_SAMPLES - 1], 0xDF);  // ready again at the end
  EXPECT_EQ(s.printer(1).received(), std::string(1, '\0'));  // one byte latched by the pulse
}

TEST(Capture, LoopbackShowsTheDataLines) {
  testing_support::Session s;
  CAPTURE c;
  s.run([&] {
    const std::uint16_t adr = lpt::GET_LPT_ADRESS(2);
    lpt::SET_LPT_LINES(adr, 0x15);
    monitor::SAVE_OSC(adr, c);
  });
  for (std::uint8_t v : c.S) ASSERT_EQ(v, ((0x15 << 3) ^ 0x80) | 0x07);
}

// Files: 700 bytes each, byte n = sample n + 1, U in demo-u.osc and S in demo-s.osc.
CAPTURE pattern(std::uint8_t salt) {
  CAPTURE c;
  for (std::size_t i = 0; i < monitor::OSC_SAMPLES; ++i) {
    c.S[i] = static_cast<std::uint8_t>(i * 7 + salt);
    c.U[i] = static_cast<std::uint8_t>(i * 3 + salt + 1);
  }
  return c;
}

int leftovers(const std::string& dir) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    n += name != "demo-u.osc" && name != "demo-s.osc";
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
      const CAPTURE c = pattern(salt);
      EXPECT_TRUE(monitor::WRITE_OSC_FILES(dir, c).empty());
      EXPECT_EQ(platform::READ_FILE(prefix + "demo-u.osc", 1000), bytes_of(c.U));
      EXPECT_EQ(platform::READ_FILE(prefix + "demo-s.osc", 1000), bytes_of(c.S));
    }
  }
  EXPECT_EQ(leftovers(s.dir()), 1);  // only "sub"
}

TEST(CaptureFiles, NameTakenByADirectoryFailsAloneAndKeepsTheOtherFile) {
  testing_support::Session s;
  ASSERT_TRUE(monitor::WRITE_OSC_FILES("", pattern(0)).empty());
  std::filesystem::remove("demo-u.osc");
  std::filesystem::create_directory("demo-u.osc");
  const CAPTURE c = pattern(5);
  const auto failed = monitor::WRITE_OSC_FILES("", c);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].path, "demo-u.osc");
  EXPECT_EQ(failed[0].error.code, EISDIR);
  EXPECT_EQ(cp866::to_utf8(failed[0].error.reason), "под этим именем есть каталог");
  EXPECT_TRUE(std::filesystem::is_directory("demo-u.osc"));
  EXPECT_EQ(platform::READ_FILE("demo-s.osc", 1000), bytes_of(c.S));  // the second is still written
  EXPECT_EQ(leftovers(s.dir()), 0);  // no temporary file left behind
}

TEST(CaptureFiles, MissingDirectoryFailsBoth) {
  testing_support::Session s;
  const auto failed = monitor::WRITE_OSC_FILES("missing", pattern(0));
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(failed[0].path, "missing/demo-u.osc");
  EXPECT_EQ(failed[1].path, "missing/demo-s.osc");
  EXPECT_EQ(failed[1].error.code, ENOENT);
  EXPECT_EQ(cp866::to_utf8(failed[1].error.reason), "нет такого каталога");
  EXPECT_EQ(leftovers(s.dir()), 0);
}

TEST(CaptureFiles, ReadOnlyDirectoryKeepsBothOldFiles) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: a read-only directory does not stop writes";
  testing_support::Session s;
  const CAPTURE old = pattern(0);
  ASSERT_TRUE(monitor::WRITE_OSC_FILES("", old).empty());
  ASSERT_EQ(::chmod(s.dir().c_str(), 0555), 0);
  const auto failed = monitor::WRITE_OSC_FILES("", pattern(9));
  ::chmod(s.dir().c_str(), 0755);
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(failed[0].path, "demo-u.osc");
  EXPECT_EQ(failed[1].path, "demo-s.osc");
  EXPECT_EQ(failed[0].error.code, EACCES);
  EXPECT_EQ(platform::READ_FILE("demo-u.osc", 1000), bytes_of(old.U));
  EXPECT_EQ(platform::READ_FILE("demo-s.osc", 1000), bytes_of(old.S));
  EXPECT_EQ(leftovers(s.dir()), 0);
}

}  // namespace
