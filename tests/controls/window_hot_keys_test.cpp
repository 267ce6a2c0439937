// SPDX-License-Identifier: MIT
// Hot keys see their own window: a Latin key that is a hot key of the window
// means itself, the hot keys of the windows beneath do not count, and a line
// editor with the focus takes the letter as text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/button.hpp"
#include "controls/edit.hpp"
#include "input/akm.hpp"
#include "support/session.hpp"
#include "windos/windows.hpp"

namespace {

using testing_support::Session;

button::TBUTTON make(int x, std::string_view caption, std::int16_t nomer) {
  return button::TBUTTON(static_cast<std::uint8_t>(x), 12, 0, 15, 14, 0, 2, caption, nomer);
}

// One dispatch pass over the controls with the key typed; the message posted.
int press(Session& s, const char* key, const std::vector<windos::TCONTROL*>& controls) {
  int message = -1;
  s.key(key);
  s.run([&] {
    do akm::ANALIZKM();  // past the repaint pass that an earlier press asked for
    while (!akm::KPRESS);
    for (windos::TCONTROL* c : controls) c->MENEDGER();
    message = akm::MESSAGE;
  });
  return message;
}

TEST(WindowHotKeys, ALatinHotKeyOfTheWindowMeansItself) {
  Session s;
  windos::TWINWD w;
  w.OPEN(5, 5, 75, 20, 15, 3, " A ", 1, true);
  akm::ACTIVNOMER = 1;
  button::TBUTTON latin = make(10, " ~Da ", 1);
  button::TBUTTON cyrillic = make(30, " ~Выход "_cp, 2);
  EXPECT_EQ(press(s, "d", {&latin, &cyrillic}), 1);
  EXPECT_EQ(press(s, "в", {&latin, &cyrillic}), 2);
  w.CLOSEW();
}

TEST(WindowHotKeys, TheWindowsBeneathDoNotCount) {
  Session s;
  windos::TWINWD outer, inner;
  outer.OPEN(1, 1, 80, 24, 15, 1, " A ", 1, true);
  akm::ACTIVNOMER = 1;
  button::TBUTTON beneath = make(10, " ~Da ", 1);
  inner.OPEN(20, 8, 60, 16, 15, 3, " B ", 1, true);
  button::TBUTTON leave = make(30, " ~Выход "_cp, 2);
  EXPECT_EQ(press(s, "d", {&leave}), 2);  // the D beneath is not this window's
  inner.CLOSEW();
  EXPECT_EQ(press(s, "d", {&beneath}), 1);
  outer.CLOSEW();
}

TEST(WindowHotKeys, AFocusedLineEditorTakesTheLetterAsText) {
  for (const std::int16_t focus : {1, 2}) {
    SCOPED_TRACE(focus);
    Session s;
    windos::TWINWD w;
    w.OPEN(5, 5, 75, 20, 15, 3, " A ", 1, true);
    akm::ACTIVNOMER = focus;
    button::TBUTTON leave = make(40, " ~Выход "_cp, 2);
    edit::EDITLONGINT number(10, 12, 15, 1, 2, 14, 4, 0, 0, 255, 12, 1);
    // The button comes first in the pass, as in the register editor.
    EXPECT_EQ(press(s, "d", {&leave, &number}), focus == 1 ? 0 : 2);
    EXPECT_EQ(number.LINE, focus == 1 ? "d" : "0");
    w.CLOSEW();
  }
}

}  // namespace
