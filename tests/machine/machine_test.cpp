// SPDX-License-Identifier: MIT
// The machine's memory, firmware and driver services, clock, files and the rig itself.
#include "machine/machine.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "machine/console.hpp"
#include "common/cp866.hpp"
#include "common/files.hpp"
#include "support/rig.hpp"
#include "support/unprivileged.hpp"

namespace {

using platform::Regs;
using platform::VideoBuffer;

// Loads one set of registers, makes a single firmware video call and returns the registers as the
// call left them, so answers are read from the same fields that carried the arguments. AL comes
// last because only the calls that write a character pass it: call_video(0x09, 0x001E, 3, 0, 0xB0)
// means attribute 1Eh on page 0, count 3, character B0h.
Regs call_video(std::uint8_t ah, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0,
                std::uint8_t al = 0) {
  Regs r;
  r.setAH(ah);
  r.setAL(al);
  r.BX = bx;
  r.CX = cx;
  r.DX = dx;
  platform::VIDEO_BIOS(r);
  return r;
}

TEST(VideoBuffer, AccessOutsideTheMemoryIsHarmless) {
  VideoBuffer b;
  // Both ends are tried, just outside and far outside. Reads there must give 0, which differs from
  // the blank cell 0x0720, so an index that strayed into a real cell would show.
  for (long n : {-1L, -100000L, VideoBuffer::CAPACITY, VideoBuffer::CAPACITY + 5}) {
    b.set_cell(n, 0x1234);
    EXPECT_EQ(b.cell(n), 0) << n;
    b.set_byte(2 * n + 1, 0x55);
    EXPECT_EQ(b.byte_at(2 * n + 1), 0) << n;
  }
  // C++ division truncates toward zero, so -1 / 2 is 0: a range check made on the cell number
  // instead of the byte number would let this write land in cell 0.
  b.set_byte(-1, 0x41);  // the byte before cell 0
  EXPECT_EQ(b.cell(0), 0x0720);
  // The odd byte is the attribute and the even byte the character, so 1Eh at byte 1 and 'A' (41h)
  // at byte 0 make the cell 0x1E41.
  b.set_byte(1, 0x1E);
  b.set_byte(0, 'A');
  EXPECT_EQ(b.cell(0), 0x1E41);
  EXPECT_EQ(b.byte_at(0), 'A');
  EXPECT_EQ(b.byte_at(1), 0x1E);
  // The last cell of a shadow or saved area: column 82 of row 25.
  b.set_cell(VideoBuffer::index(82, 25), 0x0741);
  EXPECT_EQ(b.cell(VideoBuffer::index(82, 25)), 0x0741);
}

TEST(Machine, StartState) {
  rig::Rig r;
  // Bits 4 and 5 of the equipment byte give the initial video mode; 20h is 80-column colour, which
  // goes with the second buffer being active.
  EXPECT_EQ(platform::equipment() & 0x30, 0x20);
  EXPECT_EQ(&platform::active_buffer(), &platform::BUFFER2());
  // Cell 1999 is the last of an 80 by 25 screen and 2000 the first beyond it, so the blank fill is
  // checked past the visible part too.
  for (long n : {0L, 1999L, 2000L, 4639L, VideoBuffer::CAPACITY - 1}) {
    EXPECT_EQ(platform::BUFFER1().cell(n), 0x0720) << n;
    EXPECT_EQ(platform::BUFFER2().cell(n), 0x0720) << n;
  }
  const platform::CursorState c = r.cursor();
  EXPECT_EQ(c.column, 0);
  EXPECT_EQ(c.row, 0);
  EXPECT_EQ(c.shape, 0x0607);
  EXPECT_TRUE(c.visible());
  EXPECT_EQ(platform::keys_waiting(), 0u);
  EXPECT_TRUE(platform::mouse_present());
  EXPECT_FALSE(platform::pointer_shown());
  EXPECT_EQ(platform::PORT_IN(0x61), 0);
  EXPECT_GT(platform::MAXAVAIL(), 1000000u);
}

TEST(Machine, MonochromeEquipmentSelectsTheFirstBuffer) {
  rig::Rig r;
  // The buffer depends on the two video bits alone, and both must be set to choose the first one:
  // 0xFF & 0x30 is 0x30 and counts as monochrome, while 0x10 and 0x20 do not.
  const struct {
    std::uint8_t equipment;
    bool mono;
  } cases[] = {{0x30, true}, {0x20, false}, {0x10, false}, {0xFF, true}};
  for (const auto& c : cases) {
    platform::set_equipment(c.equipment);
    EXPECT_EQ(&platform::active_buffer(), c.mono ? &platform::BUFFER1() : &platform::BUFFER2())
        << int(c.equipment);
  }
}

TEST(VideoBios, ModeCursorAndShape) {
  rig::Rig r;
  // BX goes in as 0x1234 so that BH == 0 proves the call wrote the page number instead of leaving
  // the register alone.
  const Regs mode = call_video(0x0F, 0x1234);
  EXPECT_EQ(mode.BH(), 0);
  EXPECT_EQ(mode.AL(), 3);
  EXPECT_EQ(mode.AH(), 80);

  call_video(0x02, 0, 0, 0x0C27);  // row 12, column 39
  EXPECT_EQ(r.cursor().row, 12);
  EXPECT_EQ(r.cursor().column, 39);
  call_video(0x02, 0x0100, 0, 0x0000);  // another page: not ours
  EXPECT_EQ(r.cursor().row, 12);

  // Function 3 returns the shape in CX and the position in DX, in the same packing that functions
  // 1 and 2 take, so a program can save the shape here and give it back unchanged below.
  const Regs before = call_video(0x03);
  EXPECT_EQ(before.CX, 0x0607);
  EXPECT_EQ(before.DX, 0x0C27);
  // Bit 5 of CH (0x2000 in CX) is the firmware's way to switch the cursor off.
  call_video(0x01, 0, 0x2000);
  EXPECT_FALSE(r.cursor().visible());
  call_video(0x01, 0, before.CX);
  EXPECT_TRUE(r.cursor().visible());
  EXPECT_EQ(call_video(0x03).CX, 0x0607);
}

TEST(VideoBios, FillFromTheCursorRunsPastTheScreenSafely) {
  rig::Rig r;
  call_video(0x02, 0, 0, 0x0001);  // row 0, column 1
  // The firmware counts columns from 0 and the rig from 1, so three cells from column 1 are x = 2,
  // 3 and 4; x = 1 and x = 5 must stay blank.
  call_video(0x09, 0x001E, 3, 0, 0xB0);
  EXPECT_EQ(r.ch(1, 1), 0x20);
  for (int x = 2; x <= 4; ++x) {
    EXPECT_EQ(r.ch(x, 1), 0xB0);
    EXPECT_EQ(r.attr(x, 1), 0x1E);
  }
  EXPECT_EQ(r.ch(5, 1), 0x20);
  EXPECT_EQ(r.cursor().column, 1);  // the cursor stays

  // The background fill: 4640 cells from the top-left, then the whole memory.
  call_video(0x02);
  // 4640 cells from cell 0 end at cell 4639, so cell 4640 is the first that must keep its blank.
  // 0x17B1 is attribute 17h over character B1h.
  call_video(0x09, 0x0017, 4640, 0, 0xB1);
  EXPECT_EQ(platform::active_buffer().cell(4639), 0x17B1);
  EXPECT_EQ(platform::active_buffer().cell(4640), 0x0720);
  EXPECT_EQ(r.ch(80, 25), 0xB1);
  // Row 24, column 0. With the largest count a 16-bit register holds, the fill has to reach the
  // last cell of the memory and stop there.
  call_video(0x02, 0, 0, 0x1800);
  call_video(0x09, 0x0017, 0xFFFF, 0, 0xB2);
  EXPECT_EQ(platform::active_buffer().cell(VideoBuffer::CAPACITY - 1), 0x17B2);
  EXPECT_EQ(platform::BUFFER1().cell(0), 0x0720);  // the other adapter is untouched
}

TEST(VideoBios, TeletypeBell) {
  rig::Rig r;
  // Character 7 rings the bell and is not drawn, so the top-left cell stays a space.
  call_video(0x0E, 0, 0, 0, 7);
  call_video(0x0E, 0, 0, 0, 7);
  EXPECT_EQ(r.bells(), 2);
  EXPECT_EQ(r.ch(1, 1), 0x20);
}

TEST(MouseDriver, ResetShowHideAndRead) {
  rig::Rig r;
  Regs m;
  m.AX = 0x21;
  platform::MOUSE_DRIVER(m);
  EXPECT_EQ(m.AX, 0xFFFF);
  EXPECT_FALSE(platform::pointer_shown());
  // Visibility is a counter, not a flag: it is below zero when hidden, each hide lowers it and a
  // show raises it no higher than zero. The second show in a row therefore adds nothing and one
  // hide is enough, but after two hides the first show still leaves the pointer hidden and the
  // second brings it back.
  const struct {
    std::uint16_t fn;
    bool shown;
  } steps[] = {
      {1, true}, {1, true}, {2, false}, {1, true}, {2, false}, {2, false}, {1, false}, {1, true},
  };
  for (const auto& s : steps) {
    Regs q;
    q.AX = s.fn;
    platform::MOUSE_DRIVER(q);
    EXPECT_EQ(platform::pointer_shown(), s.shown) << s.fn;
  }
  // The driver answers in pixels from 0 with 8 to a cell, while set_mouse takes cells from 1:
  // column 12 gives (12 - 1) * 8 = 88 and row 7 gives (7 - 1) * 8 = 48. Left is bit 0 and middle
  // is bit 2, together 5.
  platform::set_mouse(12, 7, rig::LEFT | rig::MIDDLE);
  Regs q;
  q.AX = 3;
  platform::MOUSE_DRIVER(q);
  EXPECT_EQ(q.BX, 5);
  EXPECT_EQ(q.CX, 88);
  EXPECT_EQ(q.DX, 48);
  platform::set_mouse(200, -3, 0);  // clamped to the screen
  platform::MOUSE_DRIVER(q = Regs{3, 0, 0, 0});
  EXPECT_EQ(q.CX, 79 * 8);
  EXPECT_EQ(q.DX, 0);
}

TEST(MouseDriver, HarmlessWithoutADevice) {
  rig::Rig r;
  r.set_mouse_present(false);
  platform::set_mouse(10, 10, rig::LEFT);
  Regs m{0x21, 0, 0, 0};
  platform::MOUSE_DRIVER(m);
  EXPECT_EQ(m.AX, 0);
  platform::MOUSE_DRIVER(m = Regs{1, 0, 0, 0});
  EXPECT_FALSE(platform::pointer_shown());
  // The registers go in as 9 so that the zeros below show they were cleared, not just left as they
  // were.
  platform::MOUSE_DRIVER(m = Regs{3, 9, 9, 9});
  EXPECT_EQ(m.BX, 0);
  EXPECT_EQ(m.CX, 0);
  EXPECT_EQ(m.DX, 0);
}

TEST(Timer, TicksAndTheirFirstMicrosecond) {
  // A tick lasts about 54925.4 microseconds and its start is rounded up, giving 54926 for tick 1;
  // rounding down would name a moment that still belongs to the tick before. For the largest
  // 32-bit tick, a plain product of tick, 65536 and 1000000 no longer fits in 64 bits.
  const struct {
    std::uint64_t tick, us;
  } cases[] = {
      {0, 0},
      {1, 54926},
      {18, 988658},
      {1573040, 86399853032ULL},
      {0xFFFFFFFFULL, 235902801622150ULL},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::tick_micros(c.tick), c.us) << c.tick;
  rig::Rig r;
  for (int n : {1, 2, 17, 1000}) {
    const std::uint32_t before = platform::TIMER();
    // The n ticks are one script step, and a single idle uses it up whole.
    r.ticks(n);
    r.run([] { platform::idle(); });
    const std::uint32_t t = platform::TIMER();
    EXPECT_EQ(t, before + static_cast<std::uint32_t>(n));
    EXPECT_EQ(r.micros(), platform::tick_micros(t));  // exactly at the start of a tick
  }
}

TEST(Timer, IdleWaitsOnlyWithoutInput) {
  rig::Rig r;
  platform::push_key('a');
  r.run([] { platform::idle(); });  // a key waits: no script step is used
  EXPECT_EQ(r.steps_left(), 0u);
  r.ticks(3);
  const auto before = platform::TIMER();
  r.run([] {
    // Taking the waiting key first is what makes the next idle really wait and use the queued step
    // of three ticks.
    console::READKEY();
    platform::idle();
  });
  EXPECT_EQ(platform::TIMER(), before + 3);

  platform::set_mouse(5, 5, 0);
  // A pointer change counts as input until an idle consumes it. That idle returns without touching
  // the queued tick, and afterwards nothing is ready.
  EXPECT_TRUE(platform::input_ready());
  r.ticks(1);
  r.run([] { platform::idle(); });
  EXPECT_EQ(r.steps_left(), 1u);  // the pointer change ended the wait by itself
  EXPECT_FALSE(platform::input_ready());
  platform::set_mouse(5, 5, 0);  // no change
  EXPECT_FALSE(platform::input_ready());
}

// Without a word from the program idle sleeps until input, through any number
// of ticks; idle_until names the tick it sleeps to at most, for one idle.
TEST(Timer, IdleSleepsUntilInputOrTheTickTheProgramNamed) {
  rig::Rig r;
  const auto tick = [](std::uint32_t n) { return platform::tick_micros(n); };
  // Fifty separate steps, not one of fifty ticks: idle must sleep through all of them in a single
  // wait, because time passing is no reason to wake.
  for (int i = 0; i < 50; ++i) r.ticks(1);
  r.key("a");
  r.run([] { platform::idle(); });
  EXPECT_EQ(r.last_deadline(), platform::no_deadline);
  EXPECT_EQ(r.waits(), 1u);
  EXPECT_EQ(r.timeouts(), 0u) << "50 ticks passed, no wake-up";
  EXPECT_EQ(platform::keys_waiting(), 1u) << "the key ended the sleep";
  // The key has to be taken out, or the idles below would return at once without sleeping.
  r.run([] { (void)console::READKEY(); });

  const std::uint32_t t0 = platform::TIMER();
  for (int i = 0; i < 10; ++i) r.ticks(1);
  r.run([&] {
    platform::idle_until(t0 + 7);
    platform::idle_until(t0 + 5);  // the earliest word holds
    platform::idle_until(t0 + 9);
    platform::idle();
    EXPECT_EQ(platform::TIMER(), t0 + 5);
    EXPECT_EQ(r.last_deadline(), tick(t0 + 5));
    // Five of the ten queued ticks are left. With no deadline this idle sleeps through them until
    // the script runs out, so the clock ends at t0 + 10 and only the first idle counts as a
    // timeout.
    platform::idle();  // the word held for one idle only
  });
  EXPECT_EQ(r.timeouts(), 1u);
  EXPECT_EQ(r.last_deadline(), platform::no_deadline);
  EXPECT_EQ(platform::TIMER(), t0 + 10);

  struct Case {
    const char* what;
    std::function<void()> before;  // runs before the idle
    std::uint64_t waits;           // waits the idle made
    std::uint64_t timeouts;        // of them ended by their deadline (the script is empty)
  };
  // A deadline that has already come still makes one wait, which times out at once; waiting input
  // makes none. With the script empty, a wait without a deadline is ended by the rig, which is why
  // the forgotten word gives one wait and no timeout.
  const Case cases[] = {
      {"a tick already begun: at once", [] { platform::idle_until(platform::TIMER()); }, 1, 1},
      {"the word forgotten: until input",
       [] {
         platform::idle_until(platform::TIMER() + 1);
         platform::idle_until_input();
       },
       1, 0},
      {"a key waits: no sleep at all",
       [] {
         platform::idle_until(platform::TIMER() + 5);
         platform::push_key('b');
       },
       0, 0},
      {"a pointer change: no sleep at all", [] { platform::set_mouse(7, 7, 0); }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rig's counters run on through the whole test, so each case is judged by the difference.
    const std::uint64_t waits = r.waits(), timeouts = r.timeouts();
    r.run([&] {
      c.before();
      platform::idle();
    });
    EXPECT_EQ(r.waits() - waits, c.waits);
    EXPECT_EQ(r.timeouts() - timeouts, c.timeouts);
    while (console::KEYPRESSED()) (void)console::READKEY();
  }
}

TEST(Rig, ScriptedSessionWithCheckPoint) {
  rig::Rig r;
  std::vector<std::string> seen;
  // Steps run in order as the program waits for input. The check comes after both letters were
  // read and echoed, because the loop below empties the keyboard before it idles again; Esc then
  // ends the program.
  r.key("ok").check([&](rig::Rig& s) { seen.push_back(s.text(1, 1, 2)); }).key(rig::Key::Esc);
  const rig::Result res = r.run([] {
    for (;;) {
      platform::idle();
      while (console::KEYPRESSED()) {
        const auto c = console::READKEY();
        if (c == 27) platform::HALT(3);
        console::WRITE(std::string(1, static_cast<char>(c)));
      }
    }
  });
  EXPECT_TRUE(res.exited);
  EXPECT_EQ(res.exit_code, 3);
  EXPECT_EQ(seen, std::vector<std::string>{"ok"});

  // The same rig goes on with a second run: screen and cursor are kept, so the new letter lands
  // after "ok".
  r.key("x").check([&](rig::Rig& s) { seen.push_back(s.text(1, 1, 3)); });
  const rig::Result end = r.run([] {
    // There is no idle here: READKEY itself waits and moves the script on. The endless loop is
    // left only because the script runs out, which is reported as not exited.
    for (;;) console::WRITE(std::string(1, static_cast<char>(console::READKEY())));
  });
  EXPECT_FALSE(end.exited);  // the script ran out
  EXPECT_EQ(seen.back(), "okx");
}

TEST(Rig, PointerStepsAndNamedKeys) {
  rig::Rig r;
  // A click is two steps, press and release, and each named key is one. That makes five returns
  // from idle, and only the first sees the button down.
  r.click(30, 12).key(rig::Key::ShiftTab).key(rig::Key::F12).key(rig::Key::Del);
  std::vector<unsigned> buttons;
  std::vector<int> keys;
  r.run([&] {
    for (;;) {
      platform::idle();
      Regs m{3, 0, 0, 0};
      platform::MOUSE_DRIVER(m);
      buttons.push_back(m.BX);
      while (console::KEYPRESSED()) keys.push_back(console::READKEY());
    }
  });
  EXPECT_EQ(buttons, (std::vector<unsigned>{1, 0, 0, 0, 0}));
  // Keys without a character arrive as two reads, a 0 and then the scan code: 15 for Shift+Tab,
  // 134 for F12 and 83 for Del.
  EXPECT_EQ(keys, (std::vector<int>{0, 15, 0, 134, 0, 83}));
}

TEST(Rig, WorksInItsOwnDirectoryAndRemovesIt) {
  std::string dir;
  {
    rig::Rig r;
    dir = r.dir();
    // The relative name is the point: the file can only turn up under dir if the rig made that
    // directory the current one.
    std::ofstream("here.txt") << "x";
    EXPECT_TRUE(std::ifstream(dir + "/here.txt").good());
    r.set_maxavail(100);
    EXPECT_EQ(platform::MAXAVAIL(), 100u);
  }
  // The rig's destructor has run by now, so both its directory and the running machine must be
  // gone.
  EXPECT_FALSE(std::ifstream(dir + "/here.txt").good());
  EXPECT_FALSE(platform::running());
}

TEST(Rig, CurrentDirectoryModeLeavesTheDirectoryAlone) {
  char before[4096];
  ASSERT_NE(::getcwd(before, sizeof before), nullptr);
  {
    rig::Rig r(platform::default_config(), rig::Directory::Current);
    EXPECT_TRUE(r.dir().empty());
    char inside[4096];
    ASSERT_NE(::getcwd(inside, sizeof inside), nullptr);
    EXPECT_STREQ(inside, before);
  }
  char after[4096];
  ASSERT_NE(::getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(after, before);
  EXPECT_FALSE(platform::running());
}

// A generated script: more() adds a key each time the script runs out, until it stops.
TEST(Rig, MoreExtendsTheScriptUntilItAddsNothing) {
  rig::Rig r;
  int asked = 0;
  r.more([&](rig::Rig& s) {
    // The callback is asked once per exhausted script. Calls 1 to 3 add a key each; call 4 adds
    // nothing and so ends the run, hence four calls for three letters.
    if (++asked <= 3) s.key("a");
  });
  std::string typed;
  const rig::Result res = r.run([&] {
    for (;;) typed += static_cast<char>(console::READKEY());
  });
  EXPECT_FALSE(res.exited);
  EXPECT_EQ(typed, "aaa");
  EXPECT_EQ(asked, 4);
}

// A loop that polls the keyboard but never takes the key waits for nothing: hung.
TEST(Rig, PollLimitEndsALoopThatNeverWaits) {
  rig::Rig r;
  r.poll_limit(100);
  r.key("x");
  int polls = 0;
  const rig::Result hung = r.run([&] {
    // This one idle brings in the key. From then on KEYPRESSED stays true, the idle in the loop is
    // never reached, and the 101st poll goes over the limit of 100; polls is raised before each
    // poll, so it reads 101.
    platform::idle();
    for (;;) {
      ++polls;
      if (!console::KEYPRESSED()) platform::idle();
    }
  });
  EXPECT_TRUE(hung.hung);
  EXPECT_EQ(polls, 101);
  r.run([] { (void)console::READKEY(); });  // the key left from the hung run
  // Each report step wakes one idle, and the program polls once after it. The limit covers only
  // polls between two waits, so 500 in all are fine.
  for (int i = 0; i < 500; ++i) r.report();
  int waited = 0;
  const rig::Result fine = r.run([&] {
    for (;; ++waited) {
      platform::idle();
      (void)console::KEYPRESSED();
    }
  });
  EXPECT_FALSE(fine.hung);  // 500 polls, but each one waited: the count starts again
  EXPECT_EQ(waited, 500);
}

TEST(Runtime, ArgumentsAndHalt) {
  platform::Config c = platform::default_config();
  c.args = {"/M", "/2"};
  rig::Rig r(c);
  EXPECT_EQ(platform::PARAMCOUNT(), 2);
  EXPECT_EQ(platform::PARAMSTR(1), "/M");
  EXPECT_EQ(platform::PARAMSTR(2), "/2");
  // Index 0 and an index past the last argument both give an empty string, not an error.
  EXPECT_EQ(platform::PARAMSTR(0), "");
  EXPECT_EQ(platform::PARAMSTR(3), "");
  const rig::Result res = r.run([] { platform::HALT(0); });
  EXPECT_TRUE(res.exited);
  EXPECT_EQ(res.exit_code, 0);
}

TEST(Files, WriteReplacesAndReadLimits) {
  rig::Rig r;
  const std::vector<std::uint8_t> first(700, 0xAB), second = {1, 2, 3};
  ASSERT_TRUE(platform::write_file("demo-u.osc", first));
  ASSERT_TRUE(platform::write_file("demo-u.osc", second));
  // The limit is well above three bytes, so any tail of the 700 older bytes would show. The next
  // read shows that a file longer than the limit is cut to it, not refused.
  EXPECT_EQ(platform::read_file("demo-u.osc", 100), second);
  EXPECT_EQ(platform::read_file("demo-u.osc", 2), (std::vector<std::uint8_t>{1, 2}));
  ASSERT_TRUE(platform::write_file("empty", {}));
  // An empty file gives a value holding no bytes, while a missing file or a directory gives no
  // value at all; callers can tell the two apart.
  EXPECT_EQ(platform::read_file("empty", 10), std::vector<std::uint8_t>{});
  EXPECT_FALSE(platform::read_file("missing", 10));
  EXPECT_FALSE(platform::read_file(".", 10));  // a directory
}

TEST(Files, FailedWriteLeavesNothing) {
  rig::Rig r;
  ASSERT_TRUE(platform::write_file("keep", std::vector<std::uint8_t>{7}));
  // An ordinary file used as a directory in the path makes the write fail with ENOTDIR, whatever
  // user runs the test.
  std::ofstream("blocker") << "";
  EXPECT_FALSE(platform::write_file("blocker/inside", std::vector<std::uint8_t>{1}));
  EXPECT_FALSE(platform::write_file("", std::vector<std::uint8_t>{1}));
  ASSERT_TRUE(std::filesystem::create_directory("adir"));
  EXPECT_FALSE(platform::write_file("adir", std::vector<std::uint8_t>{1}));
  // The reason comes with the failure.
  const auto into_file = platform::replace_file("blocker/inside", std::vector<std::uint8_t>{1});
  ASSERT_FALSE(into_file);
  EXPECT_EQ(into_file.error().code, ENOTDIR);
  // Error texts are kept in code page 866, so they are converted before being compared with the
  // UTF-8 literals here.
  EXPECT_EQ(cp866::to_utf8(into_file.error().reason), "часть пути - не каталог");
  const auto over_dir = platform::replace_file("adir", std::vector<std::uint8_t>{1});
  ASSERT_FALSE(over_dir);
  EXPECT_EQ(over_dir.error().code, EISDIR);
  // A code without a text of its own still gets a message, with the number in it.
  EXPECT_EQ(cp866::to_utf8(platform::file_error_text(12345)), "системная ошибка 12345");
  EXPECT_EQ(platform::read_file("keep", 10), std::vector<std::uint8_t>{7});
  // None of the names made in this test contains a dot, so an entry with one is counted as a
  // temporary file left behind.
  int leftovers = 0;
  for (const auto& e : std::filesystem::directory_iterator(r.dir()))
    if (e.path().filename().string().find(".") != std::string::npos) ++leftovers;
  EXPECT_EQ(leftovers, 0);  // no temporary file stayed behind
}

TEST(Files, DataFilePlaces) {
  // The test binary stands in the build directory, like the built program.
  const std::filesystem::path bin = VELKORA_BINARY_DIR;
  // The order is the order of search: the current directory, beside the binary, the share
  // directory next to the binary's own, then the configured data directory. A name that contains a
  // slash is taken as it stands and gets no other places.
  const std::vector<std::string> want = {
      "velkora.hlp",
      (bin / "velkora.hlp").string(),
      (bin.parent_path() / "share/velkora/velkora.hlp").string(),
      std::string(VELKORA_DATADIR) + "/velkora.hlp",
  };
  EXPECT_EQ(platform::data_file_places("velkora.hlp"), want);
  EXPECT_EQ(platform::data_file_places("sub/velkora.hlp"), std::vector<std::string>{"sub/velkora.hlp"});
  EXPECT_EQ(platform::data_file_places("/abs/velkora.hlp"), std::vector<std::string>{"/abs/velkora.hlp"});
  EXPECT_TRUE(platform::data_file_places("").empty());
}

TEST(Files, DataFileLookupSkipsWhatCannotBeRead) {
  rig::Rig r;
  std::ofstream("good") << "abc";
  std::ofstream("other") << "xyz";
  ASSERT_TRUE(std::filesystem::create_directory("adir"));
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);  // opened for reading, it would block: never opened
  using F = platform::FileFault;
  struct Case {
    std::vector<std::string> places;
    F fault;
    std::string path;
    std::string bytes;
  };
  // The first readable regular file wins, and later ones are not looked at. If there is none, the
  // result names the first place that exists but cannot be used, so swapping "fifo" and "adir"
  // would change the fault. A path that runs through an ordinary file, like "good/inside", counts
  // as missing, and a missing file has no path to name.
  const std::vector<Case> cases = {
      {{"none", "adir", "fifo", "/dev/null", "good", "other"}, F::NONE, "good", "abc"},
      {{"none", "fifo", "adir"}, F::SPECIAL, "fifo", ""},
      {{"adir", "/dev/null"}, F::DIRECTORY, "adir", ""},
      {{"/dev/null"}, F::SPECIAL, "/dev/null", ""},
      {{"good/inside", "none"}, F::MISSING, "", ""},
      {{}, F::MISSING, "", ""},
  };
  for (const auto& c : cases) {
    const auto got = platform::read_first_usable(c.places, 100);
    const std::string what = ::testing::PrintToString(c.places);
    EXPECT_EQ(got.fault, c.fault) << what;
    EXPECT_EQ(got.path, c.path) << what;
    EXPECT_EQ(std::string(got.bytes.begin(), got.bytes.end()), c.bytes) << what;
  }
  // The size limit cuts the data here as well; it does not make the file unusable.
  EXPECT_EQ(platform::read_first_usable({"good"}, 2).bytes.size(), 2u);
  // The real lookup starts in the current directory.
  std::ofstream("velkora-lookup.dat") << "here";
  const auto here = platform::read_data_file("velkora-lookup.dat", 100);
  EXPECT_EQ(here.fault, F::NONE);
  EXPECT_EQ(here.path, "velkora-lookup.dat");
}

// The child gathers its checks into one bool, since a failed EXPECT in a separate process would
// not reach the parent; the exit status and the text on stderr carry the answer. "none" stands
// before "locked" to show that a refused file is reported in preference to a missing one, with its
// path and EACCES.
TEST(Files, DataFileWithoutReadPermissionIsSkipped) {
  // Root reads any file: the checks run in a child that is an ordinary user.
  EXPECT_EXIT(
      {
        const std::string dir = testing_support::become_ordinary_user();
        std::ofstream("locked") << "secret";
        std::ofstream("good") << "abc";
        ::chmod("locked", 0);
        const auto skipped = platform::read_first_usable({"locked", "good"}, 100);
        const auto denied = platform::read_first_usable({"none", "locked"}, 100);
        const bool ok = skipped.fault == platform::FileFault::NONE && skipped.path == "good" &&
                        denied.fault == platform::FileFault::DENIED && denied.code == EACCES &&
                        denied.path == "locked" && denied.bytes.empty();
        std::filesystem::remove_all(dir);
        std::fprintf(stderr, ok ? "denied and skipped\n" : "wrong result\n");
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "denied and skipped");
}

}  // namespace
