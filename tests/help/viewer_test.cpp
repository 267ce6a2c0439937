// SPDX-License-Identifier: MIT
// The help viewer and the index, driven through the rig on small help files
// written by the help compiler's writer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controls/scroll.hpp"
#include "help/help.hpp"
#include "input/akm.hpp"
#include "common/cp866.hpp"
#include "common/files.hpp"
#include "support/session.hpp"
#include "support/unprivileged.hpp"
#include "windos/cells.hpp"

namespace {

using helpfile::SourceTopic;

// Not the shipped name: the shipped file stands beside the test binary and
// would be found there.
constexpr const char* FILENAME = "viewer.hlp";

// Drops blanks at the end only, so indentation still counts in a comparison; a row of nothing but
// blanks comes out as "", which is how the tests recognise an empty row.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Topics "Topic k" with the lines "Line 1" … "Line n".
std::vector<SourceTopic> numbered(int topics, int lines) {
  std::vector<SourceTopic> out;
  for (int k = 0; k < topics; ++k) {
    SourceTopic t{"Topic " + std::to_string(k), {}};
    for (int i = 1; i <= lines; ++i) t.lines.push_back("Line " + std::to_string(i));
    out.push_back(std::move(t));
  }
  return out;
}

// Fixture for one viewer session. A test first writes the help file, then queues keys, clicks and
// checks on s, and last calls run_help, which plays the queue while HELPING runs. A check's lambda
// therefore executes inside run_help, not where it is written, and whatever it captures by
// reference must still be alive then.
class Viewer : public ::testing::Test {
 public:
  testing_support::Session s;
  bool returned = false;

  // The help file name is global state that some tests change, so it is set again before each
  // test.
  void SetUp() override { help::SETHELPFILE(FILENAME); }

  // The two attributes given to the writer are the ones the tests later find on screen: 0x3E for
  // text between bars, 0x3F for text between tildes. A failed ASSERT here leaves only this helper;
  // the calling test runs on with the failure recorded.
  void write(const std::vector<SourceTopic>& topics) {
    const auto bytes = helpfile::write_help(topics, 0x3E, 0x3F);
    ASSERT_TRUE(bytes);
    ASSERT_TRUE(platform::write_file(FILENAME, *bytes));
  }
  // Bypasses the writer, for files whose header, records or blocks are deliberately wrong.
  void write_raw(const std::vector<help::byte>& bytes) { ASSERT_TRUE(platform::write_file(FILENAME, bytes)); }

  // Runs the viewer; true when it returned before the script ran out.
  bool run_help(help::word topic) {
    // Cleared on each call because tests call this in a loop; a true left from an earlier round
    // would hide a viewer that did not return.
    returned = false;
    s.run([&] {
      help::HELPING(topic);
      returned = true;
    });
    return returned;
  }

  // Text row r (1 … 17) of the viewer, without trailing blanks.
  static std::string row(rig::Rig& r, int n) { return trimmed(r.text(4, 3 + n, 72)); }
  static std::string title(rig::Rig& r) { return trimmed(r.text(4, 2, 72)); }
  // Text row y of a message box, between its frame lines and without blanks around it.
  static std::string box_line(rig::Rig& r, int y) {
    // The row is UTF-8, where the frame character takes several bytes, so the cut uses side.size()
    // and not 1. Without two frame characters the whole row is returned, which makes a failed
    // comparison show what was on the screen instead.
    std::string row = r.row(y);
    const std::string side = "║";
    const auto left = row.find(side), right = row.rfind(side);
    if (left == std::string::npos || right <= left) return row;
    row = row.substr(left + side.size(), right - left - side.size());
    const auto first = row.find_first_not_of(' ');
    return first == std::string::npos ? std::string{} : trimmed(row.substr(first));
  }
  // List row n (1 … 18) of the index, after its leading blank.
  static std::string entry(rig::Rig& r, int n) { return trimmed(r.text(5, 2 + n, 67)); }
};

TEST_F(Viewer, OpensWithTitleSeparatorsAndButtons) {
  write({{"First", {"|Head| and ~key~", std::string(70, 'x') + "~yyyyy~"}}});
  s.check([](rig::Rig& r) {
     EXPECT_EQ(r.text(36, 1, 8), " Помощь ");
     EXPECT_EQ(title(r), "First");
     EXPECT_EQ(r.attr(4, 2), 0x3E);
     EXPECT_EQ(r.text(2, 3, 1) + r.text(76, 3, 1), "╟╢");
     EXPECT_EQ(r.text(2, 21, 2), "╟─");
     EXPECT_EQ(r.text(7, 22, 12), "  Следующий ");
     EXPECT_EQ(r.text(60, 22, 11), "   Выход   ");
     EXPECT_EQ(row(r, 1), "Head and key");
     EXPECT_EQ(r.ch(3, 4), ' ');  // column 3 stays blank
     EXPECT_EQ(r.attr(4, 4), 0x3E);
     EXPECT_EQ(r.attr(7, 4), 0x3E);
     EXPECT_EQ(r.attr(8, 4), 0x30);
     EXPECT_EQ(r.attr(13, 4), 0x3F);
     EXPECT_EQ(r.attr(15, 4), 0x3F);
     EXPECT_EQ(r.attr(16, 4), 0x30);
     // A span running past the row is cut at the region's edge; the bar keeps its colours.
     EXPECT_EQ(r.attr(74, 5), 0x3F);
     EXPECT_EQ(r.attr(75, 5), 0x3F);
     EXPECT_NE(r.attr(76, 5), 0x3F);
     EXPECT_EQ(row(r, 3), "");
   }).key(rig::Key::Esc);
  EXPECT_TRUE(run_help(0));
}

TEST_F(Viewer, ShortTopicHasRangeZero) {
  // LINES equals the 17 text rows, so the scroll range is 17 - 17 = 0 and Down, PgDn and End must
  // all leave the text and the thumb where they are.
  write(numbered(1, 16));  // LINES = 17
  auto unchanged = [](rig::Rig& r) {
    EXPECT_EQ(row(r, 1), "Line 1");
    EXPECT_EQ(row(r, 16), "Line 16");
    EXPECT_EQ(row(r, 17), "");
    EXPECT_EQ(r.ch(76, 5), 254);  // thumb in the first track cell
  };
  s.check(unchanged).key(rig::Key::Down).check(unchanged).key(rig::Key::PgDn).check(unchanged);
  s.key(rig::Key::End).check(unchanged).key(rig::Key::Esc);
  EXPECT_TRUE(run_help(0));
}

TEST_F(Viewer, FortyLinesScrollToTwentyThree) {
  write(numbered(1, 39));  // LINES = 40
  s.key(rig::Key::End).check([](rig::Rig& r) {
    EXPECT_EQ(row(r, 1), "Line 24");
    EXPECT_EQ(row(r, 16), "Line 39");
    EXPECT_EQ(row(r, 17), "");
    EXPECT_EQ(r.ch(76, 19), 254);  // thumb in the last track cell
  });
  // Already at the end of the range, so another page must not move the text.
  s.key(rig::Key::PgDn).check([](rig::Rig& r) { EXPECT_EQ(row(r, 1), "Line 24"); });
  s.key(rig::Key::Home).check([](rig::Rig& r) { EXPECT_EQ(row(r, 1), "Line 1"); });
  s.key(rig::Key::Esc);
  EXPECT_TRUE(run_help(0));
}

TEST_F(Viewer, SingleStepsScrollTheRegionOtherStepsRedraw) {
  write(numbered(1, 39));
  // A mark planted in text row 9: a scroll moves it, a redraw overwrites it.
  auto plant = [](rig::Rig&) { windos::PUTCHAR(4, 12, 'Z', windos::COORD::A); };
  s.check(plant).key(rig::Key::Down).check([](rig::Rig& r) {
    EXPECT_EQ(r.ch(4, 11), 'Z');  // moved up one row: only the new bottom row was drawn
    EXPECT_EQ(row(r, 1), "Line 2");
    EXPECT_EQ(row(r, 17), "Line 18");
  });
  s.check(plant).key(rig::Key::Up).check([](rig::Rig& r) {
    EXPECT_EQ(r.ch(4, 13), 'Z');  // moved down one row
    EXPECT_EQ(row(r, 1), "Line 1");
    EXPECT_EQ(row(r, 17), "Line 17");
  });
  s.check(plant).key(rig::Key::PgDn).check([](rig::Rig& r) {
    EXPECT_NE(r.ch(4, 12), 'Z');
    EXPECT_EQ(row(r, 1), "Line 18");
    EXPECT_EQ(row(r, 9), "Line 26");
    EXPECT_EQ(row(r, 17), "Line 34");
  });
  s.key(rig::Key::Esc);
  EXPECT_TRUE(run_help(0));
}

TEST_F(Viewer, NextAndPreviousWrapAround) {
  write(numbered(3, 2));
  // The title is captured by value, since the check runs long after shows has returned.
  auto shows = [](std::string t) { return [t](rig::Rig& r) { EXPECT_EQ(title(r), t); }; };
  // From the last of three topics, next goes to 0 and previous goes back to 2. The capital and the
  // small letter must both work.
  s.check(shows("Topic 2")).key("с").check(shows("Topic 0")).key("П").check(shows("Topic 2"));
  s.key("п").check(shows("Topic 1")).key(rig::Key::Esc);
  EXPECT_TRUE(run_help(2));
}

TEST_F(Viewer, IndexEntryThenNext) {
  write(numbered(10, 2));
  s.key("и").check([](rig::Rig& r) {
    EXPECT_EQ(r.text(34, 1, 12), " HELP INDEX ");
    EXPECT_EQ(entry(r, 1), "Topic 0");
    EXPECT_EQ(r.attr(4, 3), 0x0F);  // the selected entry
    EXPECT_EQ(entry(r, 10), "Topic 9");
    EXPECT_EQ(entry(r, 11), "");
  });
  // Seven steps from entry 1 select entry 8, which is Topic 7 in screen row 2 + 8 = 10. In the
  // index "п" opens the selected entry, while in the viewer the same letter means the previous
  // topic.
  for (int i = 0; i < 7; ++i) s.key(rig::Key::Down);
  s.check([](rig::Rig& r) { EXPECT_EQ(r.attr(4, 10), 0x0F); });
  s.key("п").check([](rig::Rig& r) { EXPECT_EQ(title(r), "Topic 7"); });
  s.key("с").check([](rig::Rig& r) { EXPECT_EQ(title(r), "Topic 8"); });
  s.key(rig::Key::Esc);
  EXPECT_TRUE(run_help(0));
}

TEST_F(Viewer, GoWithoutMovingOpensTopicZero) {
  write(numbered(6, 2));
  // The viewer starts on topic 3, yet the index opens with its first entry selected and not the
  // current topic, so going at once leads to Topic 0.
  s.key("и").key("п").check([](rig::Rig& r) { EXPECT_EQ(title(r), "Topic 0"); }).key(rig::Key::Esc);
  EXPECT_TRUE(run_help(3));
}

TEST_F(Viewer, LeavingTheIndexClosesTheViewer) {
  write(numbered(6, 2));
  const std::string before = s.screen();
  struct Way {
    const char* what;
    std::function<void(rig::Rig&)> act;
  };
  const std::vector<Way> ways = {
      {"Esc", [](rig::Rig& r) { r.key(rig::Key::Esc); }},
      {"Exit by its letter", [](rig::Rig& r) { r.key("в"); }},
      {"Exit by the mouse", [](rig::Rig& r) { r.click(63, 22); }},
      {"close mark", [](rig::Rig& r) { r.press(5, 1).release(5, 1); }},
  };
  // All ways share one session, so each must restore the screen taken before the first. One action
  // has to leave both index and viewer: if it only led back to the viewer, the script would run
  // out and run_help would give false.
  for (const auto& w : ways) {
    s.key("и");
    w.act(s);
    EXPECT_TRUE(run_help(1)) << w.what;
    EXPECT_EQ(s.steps_left(), 0u) << w.what;
    EXPECT_EQ(s.screen(), before) << w.what;
  }
}

TEST_F(Viewer, IndexListScrollsWithTheSelection) {
  write(numbered(30, 1));
  s.key("и");
  // The selection reaches entry 25, and with 18 rows the list must then start at entry 25 - 18 + 1
  // = 8, which is Topic 7. End selects entry 30, so the list starts at 13.
  for (int i = 0; i < 24; ++i) s.key(rig::Key::Down);
  s.check([](rig::Rig& r) {
    EXPECT_EQ(entry(r, 1), "Topic 7");    // entry 8
    EXPECT_EQ(entry(r, 18), "Topic 24");  // entry 25, on the last row
    EXPECT_EQ(r.attr(4, 20), 0x0F);
    EXPECT_EQ(r.attr(4, 19), 0x30);
  });
  s.key(rig::Key::End).check([](rig::Rig& r) {
    EXPECT_EQ(entry(r, 1), "Topic 12");   // entry 13
    EXPECT_EQ(entry(r, 18), "Topic 29");  // entry 30
    EXPECT_EQ(r.attr(4, 20), 0x0F);
  });
  s.key(rig::Key::PgDn).check([](rig::Rig& r) { EXPECT_EQ(entry(r, 18), "Topic 29"); });
  s.key(rig::Key::Home).check([](rig::Rig& r) {
    EXPECT_EQ(entry(r, 1), "Topic 0");
    EXPECT_EQ(r.attr(4, 3), 0x0F);
  });
  s.key(rig::Key::Esc);
  EXPECT_TRUE(run_help(0));
}

TEST_F(Viewer, ClickedRowSelectsItsEntry) {
  write(numbered(30, 1));
  // Screen row 7 is list row 7 - 2 = 5, so entry 5 is selected, which is Topic 4 as topics count
  // from 0.
  s.key("и").click(10, 7).check([](rig::Rig& r) {
    EXPECT_EQ(r.attr(4, 7), 0x0F);  // list row 5: entry 5
    EXPECT_EQ(r.attr(4, 3), 0x30);
  });
  s.key("п").check([](rig::Rig& r) { EXPECT_EQ(title(r), "Topic 4"); }).key(rig::Key::Esc);
  EXPECT_TRUE(run_help(0));
}

TEST_F(Viewer, OneTopicIndexStaysOnItsEntry) {
  write(numbered(1, 1));
  // With a single entry, neither Down nor End may move the selection past it, or going would ask
  // for a topic that does not exist.
  s.key("и").key(rig::Key::Down).key(rig::Key::End).key("п");
  s.check([](rig::Rig& r) { EXPECT_EQ(title(r), "Topic 0"); }).key(rig::Key::Esc);
  EXPECT_TRUE(run_help(0));
}

TEST_F(Viewer, LoadFailuresShowTheErrorBoxAndNoWindow) {
  struct Case {
    const char* what;
    std::function<void(Viewer&)> setup;
    help::word topic;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"missing file", [](Viewer& v) { help::SETHELPFILE("missing.hlp"); (void)v; }, 0,
       "Не найден Help - файл missing.hlp"},
      {"topic beyond the table", [](Viewer& v) { v.write(numbered(3, 1)); }, 5,
       "Повреждён Help - файл viewer.hlp"},
      {"file shorter than a header", [](Viewer& v) { v.write_raw(std::vector<help::byte>(10, 0)); }, 0,
       "Повреждён Help - файл viewer.hlp"},
      {"a directory in its place", [](Viewer&) { std::filesystem::create_directory(FILENAME); }, 0,
       "Не читается Help - файл: под этим именем есть каталог"},
      {"a FIFO in its place (never opened, no hang)", [](Viewer&) { ::mkfifo(FILENAME, 0644); }, 0,
       "Не читается Help - файл: это не обычный файл"},
      {"too little memory", [](Viewer& v) {
         v.write(numbered(3, 30));
         v.s.set_maxavail(10);
       }, 0, "Недостаточно памяти"},
  };
  for (const auto& c : cases) {
    // Earlier cases change the file name and the memory limit, so both are put back before the
    // case's own setup.
    help::SETHELPFILE(FILENAME);
    s.set_maxavail(1 << 20);
    c.setup(*this);
    const std::string before = s.screen();
    // The lambda refers to the case and to before; this is sound because run_help plays it within
    // the same round of the loop.
    s.check([&](rig::Rig& r) {
       EXPECT_NE(r.row(11).find(c.message), std::string::npos) << c.what << ": " << r.row(11);
       EXPECT_EQ(r.row(1), before.substr(0, before.find('\n'))) << c.what;  // no viewer frame
     }).key(rig::Key::Enter);
    EXPECT_TRUE(run_help(c.topic)) << c.what;
    EXPECT_EQ(s.screen(), before) << c.what;
    EXPECT_FALSE(help::text_held()) << c.what;
    // Whatever stands under the name, be it file, empty directory or FIFO, must go before the next
    // case, which may create something of another kind there. Where nothing exists, remove does
    // nothing.
    std::filesystem::remove(FILENAME);
  }
}

TEST_F(Viewer, UnreadableFileBoxNamesTheFirstPlaceThatFailed) {
  // Places after the current directory have no viewer.hlp; the box names the
  // failed place on its second line.
  std::filesystem::create_directory(FILENAME);
  s.check([](rig::Rig& r) {
     EXPECT_EQ(box_line(r, 11), "Не читается Help - файл: под этим именем есть каталог");
     EXPECT_EQ(box_line(r, 12), FILENAME);
   }).key(rig::Key::Enter);
  EXPECT_TRUE(run_help(0));
}

TEST_F(Viewer, UnreadableFileInTheCurrentDirectoryIsSkipped) {
  // The shipped help file stands beside the test binary, the next place looked at.
  std::ifstream shipped(VELKORA_BINARY_DIR "/velkora.hlp");
  // Without the shipped file the test could not tell a skipped directory from a failed search, so
  // it stops here.
  ASSERT_TRUE(shipped) << "velkora.hlp is built with the tests";
  help::SETHELPFILE("velkora.hlp");
  // A directory takes the name in the first place searched. Unlike the test above, a later place
  // has a readable file, so the topic must open and no box appear.
  std::filesystem::create_directory("velkora.hlp");
  s.check([](rig::Rig& r) { EXPECT_EQ(title(r), "Главное окно программы"); }).key(rig::Key::Esc);
  EXPECT_TRUE(run_help(0));
  EXPECT_EQ(s.steps_left(), 0u);
}

// EXPECT_EXIT runs the block in a child process and matches its stderr, so the box text is
// printed; variables set there do not reach this process. _Exit ends the child without running the
// exit handlers and static destructors it shares with the parent.
TEST_F(Viewer, FileWithoutReadPermissionShowsWhy) {
  // Root reads any file: the viewer runs in a child that is an ordinary user.
  EXPECT_EXIT(
      {
        const std::string dir = testing_support::become_ordinary_user();
        write(numbered(3, 2));
        ::chmod(FILENAME, 0);
        std::string box;
        s.check([&](rig::Rig& r) { box = box_line(r, 11) + "/" + box_line(r, 12); })
            .key(rig::Key::Enter);
        const bool returned = run_help(0);
        std::filesystem::remove_all(dir);
        std::fprintf(stderr, "%s %s\n", box.c_str(), returned ? "returned" : "hung");
        std::_Exit(returned ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "Не читается Help - файл: доступ запрещен/viewer.hlp returned");
}

TEST_F(Viewer, FileGoneWhileOpenShowsTheBoxAndCloses) {
  write(numbered(3, 2));
  const std::string before = s.screen();
  // The file goes away only once the viewer is up. Moving to the next topic reads the file again,
  // so it fails at that point; the one Enter closes the box, and the viewer must then leave
  // without an Esc.
  s.check([](rig::Rig&) { std::remove(FILENAME); }).key("с").check([](rig::Rig& r) {
    EXPECT_NE(r.row(11).find("Не найден Help - файл viewer.hlp"), std::string::npos) << r.row(11);
  });
  s.key(rig::Key::Enter);
  EXPECT_TRUE(run_help(0));
  EXPECT_EQ(s.steps_left(), 0u);
  EXPECT_EQ(s.screen(), before);
  EXPECT_FALSE(help::text_held());
}

TEST_F(Viewer, IndexShowsOnlyTheRecordsItRead) {
  // TOPICS says 3; the file ends 40 bytes into record 1.
  std::vector<help::byte> f(29 + 75 + 40, 0);
  f[21] = 3;
  const std::string t0 = helpfile::encode_line("Zero");
  f[29] = static_cast<help::byte>(t0.size());
  std::copy(t0.begin(), t0.end(), f.begin() + 30);
  f[29 + 71] = 1;  // LINES 1: no text
  f[29 + 75] = 4;
  // The title's bytes are all in the file, but the record around them is not complete, so the
  // index must leave the row blank.
  std::copy(t0.begin(), t0.end(), f.begin() + 29 + 76);  // a title that was never read whole
  write_raw(f);
  s.key("и").check([](rig::Rig& r) {
    EXPECT_EQ(entry(r, 1), "Zero");
    EXPECT_EQ(entry(r, 2), "");
    EXPECT_EQ(entry(r, 3), "");
  });
  // Entry 2 cannot be loaded: the error box, then the viewer closes.
  s.key(rig::Key::Down).key("п").check([](rig::Rig& r) {
    EXPECT_NE(r.row(11).find("Повреждён Help - файл viewer.hlp"), std::string::npos) << r.row(11);
  });
  s.key(rig::Key::Enter);
  // Taken after the steps are queued, but none has run yet, so this is still the untouched screen.
  const std::string before = s.screen();
  EXPECT_TRUE(run_help(0));
  EXPECT_EQ(s.steps_left(), 0u);
  EXPECT_EQ(s.screen(), before);
}

TEST_F(Viewer, IndexWithoutMemoryForItsTableClosesTheViewer) {
  write(numbered(30, 1));  // a 2250-byte table, small text blocks
  const std::string before = s.screen();
  // The limit drops inside a check, after the first topic has loaded, so only the index meets it:
  // its table needs 30 * 75 = 2250 bytes and 1000 are left.
  s.check([](rig::Rig& r) { r.set_maxavail(1000); }).key("и").check([](rig::Rig& r) {
    EXPECT_NE(r.row(11).find("Недостаточно памяти"), std::string::npos) << r.row(11);
    EXPECT_EQ(entry(r, 1), "");  // no titles drawn
  });
  s.key(rig::Key::Enter);
  EXPECT_TRUE(run_help(0));
  EXPECT_EQ(s.steps_left(), 0u);
  EXPECT_EQ(s.screen(), before);
}

TEST_F(Viewer, ShortBlockShowsOnlyTheLinesItHolds) {
  // LINES says 40, the block holds two lines and a third whose length runs past it.
  std::vector<help::byte> f(29 + 75, 0);
  f[21] = 1;
  f[25] = 64;
  const std::string l1 = helpfile::encode_line("one"), l2 = helpfile::encode_line("two");
  std::vector<help::byte> block;
  for (const auto& l : {l1, l2}) {
    block.push_back(static_cast<help::byte>(l.size()));
    block.insert(block.end(), l.begin(), l.end());
  }
  // A length of 200 with one byte behind it: the reader must stop at the block's end and not trust
  // the length.
  block.push_back(200);
  block.push_back('x');
  // The block's offset, 29 + 75 = 104, is the size of f before the block is appended, so this must
  // come ahead of the insert. One byte is enough for it.
  f[29 + 69] = static_cast<help::byte>(f.size());
  f[29 + 71] = 40;
  f[29 + 73] = static_cast<help::byte>(block.size());
  f.insert(f.end(), block.begin(), block.end());
  write_raw(f);
  // End follows LINES and not the lines found, so it scrolls 40 - 17 = 23 lines down, where the
  // block has nothing to show.
  s.check([](rig::Rig& r) {
     EXPECT_EQ(row(r, 1), "one");
     EXPECT_EQ(row(r, 2), "two");
     EXPECT_EQ(row(r, 3), "");
   }).key(rig::Key::End).check([](rig::Rig& r) { EXPECT_EQ(row(r, 1), ""); });
  s.key(rig::Key::Esc);
  EXPECT_TRUE(run_help(0));
}

TEST_F(Viewer, ReturnsLeavingNoEvent) {
  write(numbered(6, 30));
  struct Way {
    const char* what;
    std::function<void(rig::Rig&)> act;
  };
  const std::vector<Way> ways = {
      {"Esc", [](rig::Rig& r) { r.key(rig::Key::Esc); }},
      {"Exit by the mouse", [](rig::Rig& r) { r.click(65, 22); }},
      {"Exit by Enter on the focused button", [](rig::Rig& r) { r.key(rig::Key::Enter); }},
      {"close mark", [](rig::Rig& r) { r.press(5, 1).release(5, 1); }},
  };
  for (const auto& w : ways) {
    // These globals outlive a run, so they are set before each way and not once before the loop.
    scroll::initialise();
    akm::ACTIVNOMER = 4;
    w.act(s);
    EXPECT_TRUE(run_help(0)) << w.what;
    EXPECT_EQ(s.steps_left(), 0u) << w.what;
    // From here on, the state shared with the caller is checked: a message, key or button still
    // pending would be taken by the caller's own loop as a new event.
    EXPECT_EQ(akm::MESSAGE, 0) << w.what;
    EXPECT_FALSE(akm::KPRESS) << w.what;
    EXPECT_FALSE(akm::MPRESS) << w.what;
    EXPECT_FALSE(akm::MSTAT.K1) << w.what;
    EXPECT_FALSE(s.cursor().visible()) << w.what;
    EXPECT_EQ(scroll::COLORS, (std::array<help::byte, 6>{1, 3, 3, 1, 3, 1})) << w.what;
    EXPECT_FALSE(help::text_held()) << w.what;
  }
}

TEST(HelpSeparator, RuleBetweenTwoJunctions) {
  const std::string dop = help::DOP();
  // In CP866 each character is one byte, so the size is also the width: 1 + 73 + 1 = 75 cells,
  // columns 2 to 76 of the viewer. The text itself is compared as UTF-8, where the sizes differ.
  ASSERT_EQ(dop.size(), 75u);
  EXPECT_EQ(cp866::to_utf8(dop), "╟" + [] {
    std::string s;
    for (int i = 0; i < 73; ++i) s += "─";
    return s;
  }() + "╢");
}

}  // namespace
