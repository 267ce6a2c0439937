// SPDX-License-Identifier: MIT
// The printer-control window, checked on the bytes that reach the printer:
// the simulated printer's spool, or the file the printer device appends to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "help/help.hpp"
#include "input/akm.hpp"
#include "monitor/velkora.hpp"
#include "windos/cells.hpp"

namespace {

using rig::Key;

const std::string OK_TEXT = "Передача успешна   ";
const std::string FAIL_TEXT = "Ошибка принтера   ";

bool run_control(testing_support::Session& s) { return monitor_test::run_tool(s, 1, monitor::UPRAWLENIE); }

using monitor_test::choose;

// Item 10 with the user string typed into the field first (the field is
// reached with Tab from the list, and left with Tab again).
void send_string(rig::Rig& r, const std::string& utf8) {
  r.key(Key::Tab);
  if (!utf8.empty()) r.key(utf8);
  r.key(Key::Tab);
  choose(r, 10);
}

// The first line of the error box on the screen; "" when no box is open.
std::string box_line(rig::Rig& r) {
  if (r.row(9).find(" Ошибка ") == std::string::npos) return "";
  int left = 0;
  for (int x = 80; x >= 1 && left == 0; --x)
    if (r.ch(x, 9) == 0xC9) left = x;  // the box's top-left corner, right of the window's
  int right = left + 1;
  while (right <= 80 && r.ch(right, 11) != 0xBA) ++right;
  std::string line = r.text(left + 2, 11, right - left - 2);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Dismisses the error box after checking its first line (trailing blanks do
// not show on the screen).
void expect_box(rig::Rig& r, std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  r.check([line](rig::Rig& s) { EXPECT_EQ(box_line(s), line); }).key(Key::Enter);
}

void expect_no_box(rig::Rig& r) {
  r.check([](rig::Rig& s) { EXPECT_EQ(box_line(s), ""); });
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PrinterControl, LayoutAndFocusOnTheList) {
  testing_support::Session s;
  s.check([](rig::Rig& r) {
     EXPECT_EQ(r.text(17, 5, 47), " Управление принтером посредством кодов ESC/P  ");
     EXPECT_EQ(r.text(7, 6, 11), " Команда : ");
     EXPECT_EQ(r.attr(7, 6), 0x70);
     EXPECT_EQ(r.text(7, 7, 46), " ESC @ - инициализация ПУ                     ");
     EXPECT_EQ(r.attr(7, 7), 0x2F);  // current item, list focused
     EXPECT_EQ(r.text(7, 15, 46), " ESC j - подача бумаги в обратном направлении ");
     EXPECT_EQ(r.attr(7, 15), 0x30);
     EXPECT_EQ(r.text(7, 18, 7), " Выход ");
     EXPECT_EQ(r.text(6, 20, 23), " Строка пользователя : ");
     EXPECT_EQ(r.attr(29, 20) & 0xF0, 0x10);  // the empty field on blue
     EXPECT_EQ(r.attr(52, 20) & 0xF0, 0x10);  // 24 cells wide
     EXPECT_EQ(r.attr(53, 20), 0x7E);         // its right mark, yellow on grey
     EXPECT_EQ(r.text(55, 7, 19), std::string(19, ' '));  // no status before a command
     EXPECT_EQ(r.text(1, 25, 26), "Установить указанный режим");
   })
      .key(Key::End)
      .check([](rig::Rig& r) { EXPECT_EQ(r.text(1, 25, 35), "Выход из окна управления принтером "); })
      .key(Key::Esc);
  EXPECT_TRUE(run_control(s));
}

TEST(PrinterControl, EveryCommandSendsItsFourBytes) {
  const std::string letters = "@EFGHSTJj";
  for (int k = 1; k <= 9; ++k) {
    SCOPED_TRACE(k);
    testing_support::Session s;
    choose(s, k);
    s.check([](rig::Rig& r) { EXPECT_EQ(r.text(55, 7, 19), OK_TEXT); }).key(Key::Esc);
    EXPECT_TRUE(run_control(s));
    EXPECT_EQ(s.printer().received(), std::string("\x1b") + letters[static_cast<std::size_t>(k - 1)] + "\r\n");
  }
}

TEST(PrinterControl, ItemEightTwiceFeedsTwiceOnTheOneOpenDevice) {
  testing_support::Session s;
  choose(s, 8);
  choose(s, 8);
  s.key(Key::Esc);
  EXPECT_TRUE(run_control(s));
  EXPECT_EQ(s.printer().received(), "\x1bJ\r\n\x1bJ\r\n");
  EXPECT_EQ(platform::prn_write("x"), platform::PRN_NOT_OPEN);  // closed with the window
}

TEST(PrinterControl, UserStringTable) {
  const std::string malformed = "Неверный формат числа : ";
  const std::string range = "Число вне диапазона (0..255): ";
  struct Case {
    std::string typed;  // UTF-8, typed into the field
    std::string bytes;  // what reaches the printer
    std::vector<std::string> boxes;
  };
  const std::vector<Case> cases = {
      {"\"abc\"", "abc\r\n", {}},
      {"27,\"AB\",10", "\x1b" "AB\n\r\n", {}},
      {"\"a,b\",33", "a,b!\r\n", {}},
      {"", "\r\n", {}},
      {"27,,10", "\x1b\n\r\n", {malformed}},
      {",27", "\x1b\r\n", {malformed}},
      {"\"abc", "ab\r\n", {}},
      {"1Bh,$1B,1bh, 27", "\x1b\x1b\x1b\x1b\r\n", {}},
      {"GGh,65", "A\r\n", {malformed + "GGh"}},
      {"256,-1,66", "B\r\n", {range + "256", range + "-1"}},
      {"27 ,x", "\r\n", {malformed + "27", malformed + "x"}},  // the trailing blank is kept in the item
      {"\"Ёж\"", cp866::from_utf8("Ёж") + "\r\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    testing_support::Session s;
    send_string(s, c.typed);
    for (const std::string& line : c.boxes) expect_box(s, line);
    expect_no_box(s);
    s.check([&](rig::Rig& r) {
       EXPECT_EQ(r.printer().received(), c.bytes);
       EXPECT_EQ(r.text(55, 7, 19), std::string(19, ' '));  // no status after the string
     })
        .key(Key::Esc);
    EXPECT_TRUE(run_control(s));
  }
}

TEST(PrinterControl, TheStringStaysAndCanBeSentAgain) {
  testing_support::Session s;
  send_string(s, "\"hi\"");
  choose(s, 10);
  s.check([](rig::Rig& r) {
     EXPECT_EQ(r.text(29, 20, 4), "\"hi\"");
     EXPECT_EQ(r.attr(29, 20), 0x1F);  // touched text: white on blue
   }).key(Key::Esc);
  EXPECT_TRUE(run_control(s));
  EXPECT_EQ(s.printer().received(), "hi\r\nhi\r\n");
}

TEST(PrinterControl, FileTargetIsAppendedTo) {
  platform::Config c = platform::default_config();
  c.prn = "out.prn";
  testing_support::Session s(c);
  { std::ofstream(s.dir() + "/out.prn", std::ios::binary) << "old"; }
  choose(s, 1);
  send_string(s, "\"x\"");
  s.key(Key::Esc);
  EXPECT_TRUE(run_control(s));
  EXPECT_EQ(file_bytes(s.dir() + "/out.prn"), "old\x1b@\r\nx\r\n");
  EXPECT_EQ(s.printer().received(), "");
}

// The status text names a failed transfer; a device error while the string is
// sent gives one box with its cause and nothing more of that string; the
// window stays usable and the status text is left alone.
TEST(PrinterControl, DeviceErrors) {
  struct Case {
    const char* what;
    std::string prn;                         // the printer device's target
    std::function<void(rig::Rig&)> breaks;   // makes the device fail
    std::function<void(rig::Rig&)> mends;    // makes it work again ({}: it stays broken)
    std::string cause;
  };
  const std::vector<Case> cases = {
      {"out of paper", "lpt1", [](rig::Rig& r) { r.printer().set_paper_out(true); },
       [](rig::Rig& r) { r.printer().set_paper_out(false); }, "нет бумаги"},
      {"off line", "lpt1", [](rig::Rig& r) { r.printer().set_offline(true); },
       [](rig::Rig& r) { r.printer().set_offline(false); }, "принтер не готов"},
      {"no printer there", "lpt3", [](rig::Rig&) {}, {}, "принтер не готов"},
      {"missing directory", "missing-dir/out.prn", [](rig::Rig&) {}, {}, "нет такого каталога"},
  };
  std::vector<Case> all = cases;
  const bool full_disk = std::filesystem::exists("/dev/full");
  if (full_disk)  // opens, but every write fails as on a full disk
    all.push_back({"full disk", "/dev/full", [](rig::Rig&) {}, {}, "нет места на диске"});
  for (const Case& c : all) {
    SCOPED_TRACE(c.what);
    platform::Config config = platform::default_config();
    config.prn = c.prn;
    testing_support::Session s(config);
    s.check([&](rig::Rig& r) { c.breaks(r); });
    choose(s, 1);
    s.check([](rig::Rig& r) { EXPECT_EQ(r.text(55, 7, 19), FAIL_TEXT + " "); });
    expect_box(s, "Ошибка принтера : " + c.cause);  // items 1 to 9 say why as well
    expect_no_box(s);
    send_string(s, "\"ab\",65");
    expect_box(s, "Ошибка принтера : " + c.cause);
    expect_no_box(s);
    s.check([](rig::Rig& r) {
      EXPECT_EQ(r.text(55, 7, 18), FAIL_TEXT);  // item 10 leaves the status alone
      EXPECT_EQ(r.text(29, 20, 7), "\"ab\",65");
    });
    std::size_t before = 0;
    if (c.mends) {
      s.check([&](rig::Rig& r) {
        EXPECT_EQ(r.printer().received().find('b'), std::string::npos);  // nothing after the fault
        c.mends(r);
        before = r.printer().received().size();
      });
      choose(s, 10);
      choose(s, 2);
      s.check([&](rig::Rig& r) {
        EXPECT_EQ(r.printer().received().substr(before), "abA\r\n\x1b" "E\r\n");
        EXPECT_EQ(r.text(55, 7, 19), OK_TEXT);
      });
    }
    s.key(Key::Esc);
    EXPECT_TRUE(run_control(s));
  }
  if (!full_disk) GTEST_SKIP() << "no /dev/full: the full-disk case did not run";
}

TEST(PrinterControl, EveryWayOutClosesTheDevice) {
  monitor_test::expect_every_way_out(
      {
          {"Esc", [](rig::Rig& r) { r.key(Key::Esc); }},
          {"Esc in the field", [](rig::Rig& r) { r.key(Key::Tab).key("12").key(Key::Esc); }},
          {"item 12", [](rig::Rig& r) { choose(r, 12); }},
          {"close mark", [](rig::Rig& r) { r.click(8, 5); }},
      },
      monitor::UPRAWLENIE,
      [](testing_support::Session& s) {
        EXPECT_EQ(platform::prn_write("x"), platform::PRN_NOT_OPEN);
        EXPECT_EQ(s.printer().received(), "");
      });
}

TEST(PrinterControl, F1AndItemElevenShowTopicFour) {
  monitor_test::expect_help_topic(4, [](rig::Rig& r) { choose(r, 11); }, monitor::UPRAWLENIE,
                                  [](rig::Rig& r) {
                                    EXPECT_EQ(r.text(7, 6, 11), " Команда : ");
                                    EXPECT_EQ(r.text(55, 7, 19), std::string(19, ' '));
                                    EXPECT_EQ(r.printer().received(), "");
                                  });
}

}  // namespace
