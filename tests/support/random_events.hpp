// SPDX-License-Identifier: MIT
// Random input for the rig, and a watch on the window stack, shared by the
// monkey test and the fuzz targets that drive windows (header only: the fuzz
// targets link no test framework).
//
// RandomEvents adds one event to a rig's script: keys weighted to what the
// window on top reacts to (navigation keys, the letters it shows, among them its
// hot keys, the characters its fields take), clicks, drags and releases inside
// 80×25 aimed mostly at that window. WindowWatch keeps the stack of open
// windows with the screen each one covered, and records a fault when a window
// closes out of order or leaves the screen beneath it changed (the help line on
// row 25 counts only where the window covered it).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine.hpp"
#include "support/rig.hpp"
#include "windos/windows.hpp"

namespace testing_support {

// The visible screen, one word per cell.
inline std::vector<platform::word> visible_cells() {
  const platform::VideoBuffer& v = platform::active_buffer();
  std::vector<platform::word> cells(static_cast<std::size_t>(platform::VideoBuffer::VISIBLE));
  for (long n = 0; n < platform::VideoBuffer::VISIBLE; ++n)
    cells[static_cast<std::size_t>(n)] = v.cell(n);
  return cells;
}

class WindowWatch {
 public:
  struct Open {
    const windos::TWINWD* window;
    std::vector<platform::word> beneath;  // the screen as the window began to open
  };

  WindowWatch() {
    current() = this;
    windos::watch_windows = &watch;
  }
  ~WindowWatch() {
    windos::watch_windows = nullptr;
    current() = nullptr;
  }
  WindowWatch(const WindowWatch&) = delete;
  WindowWatch& operator=(const WindowWatch&) = delete;

  const std::vector<Open>& stack() const { return stack_; }
  const std::string& fault() const { return fault_; }  // the first one; empty if none
  std::size_t closes() const { return closes_; }
  const std::vector<std::string>& closed() const { return closed_; }  // titles (CP866), in order
  // A new run (the program ended by HALT leaves its windows open).
  void restart() { stack_.clear(); }

  // The window on top, or the whole screen when none is open.
  windos::TRECT top() const {
    if (stack_.empty() || !stack_.back().window) return {1, 1, 80, 25};
    return stack_.back().window->COORD;
  }

 private:
  static WindowWatch*& current() {
    static WindowWatch* w = nullptr;
    return w;
  }
  static void watch(const windos::TWINWD& w, bool opening) {
    if (current()) current()->seen(w, opening);
  }
  void seen(const windos::TWINWD& w, bool opening) {
    if (opening) {
      stack_.push_back({&w, visible_cells()});
      return;
    }
    ++closes_;
    closed_.push_back(w.NAME);
    if (stack_.empty() || stack_.back().window != &w) {
      note("a window closed that is not on top of the stack (depth " +
           std::to_string(stack_.size()) + ")");
      return;
    }
    const std::vector<platform::word> now = visible_cells();
    const std::vector<platform::word>& was = stack_.back().beneath;
    // The cells the window saved (its frame with the shadow's two columns and
    // row, by the linear rule) must be back exactly; so must every other cell,
    // but for the help line on row 25, which the window's lists write as their
    // status line and which is not beneath a window that does not reach it.
    std::vector<bool> saved(now.size(), false);
    for (long y = w.COORD.Y1; y <= w.COORD.Y2 + 1; ++y)
      for (long x = w.COORD.X1; x <= w.COORD.X2 + 2; ++x) {
        const long n = platform::VideoBuffer::index(x, y);
        if (n >= 0 && n < static_cast<long>(saved.size()))
          saved[static_cast<std::size_t>(n)] = true;
      }
    const std::size_t help_line = 24 * 80;
    for (std::size_t n = 0; n < now.size(); ++n)
      if (now[n] != was[n] && (saved[n] || n < help_line)) {
        note("the screen beneath a closed window differs at column " + std::to_string(n % 80 + 1) +
             ", row " + std::to_string(n / 80 + 1) + " (window " + std::to_string(w.COORD.X1) +
             "," + std::to_string(w.COORD.Y1) + " – " + std::to_string(w.COORD.X2) + "," +
             std::to_string(w.COORD.Y2) + ", depth " + std::to_string(stack_.size()) + ")");
        break;
      }
    stack_.pop_back();
  }
  void note(const std::string& what) {
    if (fault_.empty()) fault_ = what;
  }

  std::vector<Open> stack_;
  std::string fault_;
  std::size_t closes_ = 0;
  std::vector<std::string> closed_;
};

// Letters shown inside a rectangle (CP866 Latin and Cyrillic), each once.
inline std::string letters_in(const windos::TRECT& r) {
  const platform::VideoBuffer& v = platform::active_buffer();
  std::string out;
  for (int y = std::max<int>(r.Y1, 1); y <= std::min<int>(r.Y2, 25); ++y)
    for (int x = std::max<int>(r.X1, 1); x <= std::min<int>(r.X2, 80); ++x) {
      const auto c = static_cast<unsigned char>(v.cell(platform::VideoBuffer::index(x, y)) & 0xFF);
      const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xF1);
      if (letter && out.find(static_cast<char>(c)) == std::string::npos)
        out += static_cast<char>(c);
    }
  return out;
}

// Where the next event aims and how often it may be Esc.
struct Aim {
  windos::TRECT window{1, 1, 80, 25};
  std::string letters;  // CP866
  int esc_weight = 4;   // out of about 100
};

// Adds one random event to the script. pick(n) gives 0 … n − 1 (a random
// generator, or the bytes of a fuzz input).
inline void add_random_event(rig::Rig& r, const std::function<unsigned(unsigned)>& pick,
                             const Aim& aim) {
  using rig::Key;
  static constexpr Key NAVIGATION[] = {Key::Tab,  Key::ShiftTab, Key::Up,       Key::Down,
                                       Key::Left, Key::Right,    Key::Home,     Key::End,
                                       Key::PgUp, Key::PgDn,     Key::Enter,    Key::Space,
                                       Key::Ins,  Key::Del,      Key::Backspace};
  static constexpr std::string_view TYPED = "0123456789ABCDEFabcdef$-/#h\", ";
  const auto in = [&](int lo, int hi) {
    return lo + static_cast<int>(pick(static_cast<unsigned>(hi - lo + 1)));
  };
  const windos::TRECT& w = aim.window;
  // A cell of the window on top: its close mark, its bottom rows (buttons), or any of its cells.
  const auto target = [&](int& x, int& y) {
    switch (pick(4)) {
      case 0:
        x = w.X1 + in(2, 4);
        y = w.Y1;
        break;
      case 1:
        x = in(w.X1, w.X2);
        y = std::max<int>(w.Y1, w.Y2 - in(0, 3));
        break;
      default:
        x = in(w.X1, w.X2);
        y = in(w.Y1, w.Y2);
        break;
    }
    if (pick(8) == 0) {  // anywhere on the screen
      x = in(1, 80);
      y = in(1, 25);
    }
    x = std::clamp(x, 1, 80);
    y = std::clamp(y, 1, 25);
  };

  int roll = static_cast<int>(pick(100));
  if ((roll -= aim.esc_weight) < 0) {
    r.key(Key::Esc);
  } else if ((roll -= 30) < 0) {
    r.key(NAVIGATION[pick(std::size(NAVIGATION))]);
  } else if ((roll -= 4) < 0) {
    r.key(static_cast<Key>(static_cast<int>(Key::F1) + in(0, 9)));
  } else if ((roll -= 16) < 0) {
    if (aim.letters.empty()) {
      r.raw(static_cast<std::uint8_t>(in('a', 'z')));
    } else {
      const auto c =
          static_cast<std::uint8_t>(aim.letters[pick(static_cast<unsigned>(aim.letters.size()))]);
      r.raw(c);
    }
  } else if ((roll -= 8) < 0) {
    r.raw(static_cast<std::uint8_t>(TYPED[pick(TYPED.size())]));
  } else if ((roll -= 2) < 0) {
    r.raw(static_cast<std::uint8_t>(in(1, 255)));
  } else if ((roll -= 1) < 0) {
    r.ext(static_cast<std::uint8_t>(in(1, 255)));
  } else if ((roll -= 20) < 0) {
    int x = 0, y = 0;
    target(x, y);
    r.click(x, y);
  } else if ((roll -= 6) < 0) {  // a drag: press, a few moves, release somewhere
    int x = 0, y = 0;
    target(x, y);
    r.press(x, y);
    for (int k = in(1, 4); k > 0; --k) {
      x = std::clamp(x + in(-3, 3), 1, 80);
      y = std::clamp(y + in(-2, 2), 1, 25);
      r.mouse(x, y, rig::LEFT);
    }
    r.release(x, y);
  } else if ((roll -= 3) < 0) {  // a press or a release alone, or the other buttons
    int x = 0, y = 0;
    target(x, y);
    static constexpr unsigned BUTTONS[] = {rig::LEFT, rig::NONE, rig::RIGHT, rig::MIDDLE};
    r.mouse(x, y, BUTTONS[pick(4)]);
  } else {
    r.ticks(in(1, 20));
  }
}

}  // namespace testing_support
