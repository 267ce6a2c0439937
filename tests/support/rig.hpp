// SPDX-License-Identifier: MIT
// A headless machine for tests.
//
// A Rig is a host with a virtual clock and a script: keystrokes as the console
// delivers them, pointer states, clock ticks and check-points. Whenever the
// program waits for input (idle), the rig plays the script's next steps; a
// check-point runs its callback with the screen as it stands and goes on to the
// next step. A key or a pointer state ends the wait; ticks end it only once
// the clock reaches the wait's deadline, as on a real host: a program that
// sleeps until input sleeps through any number of ticks. When the script runs
// out, the next wait ends the run, so no test can hang. Keys, pointer states
// and check-points take no time: only ticks() moves the virtual clock
// (register accesses still advance the bus time).
//
//   rig::Rig r;
//   r.key(rig::Key::Right).key(rig::Key::Enter)
//    .check([](rig::Rig& s) { EXPECT_EQ(s.text(31, 10, 5), "ВЫХОД"); });
//   auto result = r.run([] { windos::ASKTOEXIT(); });
//   EXPECT_FALSE(result.exited);
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/simulated.hpp"
#include "host/command_line.hpp"
#include "machine/machine.hpp"

namespace rig {

enum class Key {
  Enter, Esc, Tab, ShiftTab, Backspace, Space,
  Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

// Mouse buttons as the driver reports them.
enum Buttons : unsigned { NONE = 0, LEFT = 1, RIGHT = 2, MIDDLE = 4 };

// Where the rig runs the program: in a fresh temporary directory that it enters
// and removes (the default), or in the current directory, untouched (a fuzzer or
// a monkey that starts thousands of rigs and reads its files by absolute path).
enum class Directory { Temporary, Current };

struct Result {
  bool exited = false;  // the program ended (HALT); false: the script ran out
  int exit_code = -1;
  bool hung = false;    // more polls without a script step than poll_limit() allows
};

class Rig : public platform::Host {
 public:
  // Starts a machine with the default adapters (or the given config), a mouse,
  // and a fresh temporary working directory that the rig enters and removes.
  Rig();
  explicit Rig(const platform::Config& config, Directory directory = Directory::Temporary);
  ~Rig() override;
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // ---- script ----
  Rig& key(Key k);                  // one named key
  Rig& key(std::string_view utf8);  // one keystroke per character (UTF-8 → CP866)
  Rig& raw(std::uint8_t ch);        // one ordinary keystroke by code
  Rig& ext(std::uint8_t scan);      // one extended keystroke: 0, scan
  Rig& mouse(int column, int row, unsigned buttons);  // pointer state from the next poll on
  Rig& press(int column, int row) { return mouse(column, row, LEFT); }
  Rig& release(int column, int row) { return mouse(column, row, NONE); }
  Rig& click(int column, int row) { return press(column, row).release(column, row); }
  Rig& ticks(int n = 1);            // the clock advances n ticks
  // The pointer reported again as it is (a report within the same cell): the
  // wait ends with nothing new, and the program polls once more.
  Rig& report();
  Rig& check(std::function<void(Rig&)> fn);
  std::size_t steps_left() const { return script_.size(); }
  // Called whenever the script has run out: fn may add steps, and the run goes
  // on with them; when it adds none the run ends as usual (a generated script).
  Rig& more(std::function<void(Rig&)> fn);
  // A poll that reads the keyboard counts; more than n of them in a row without
  // the program waiting for the next step ends the run as hung (0: no limit).
  void poll_limit(std::size_t n) { poll_limit_ = n; }

  // Runs the program (or any part of it) until it ends or the script runs out.
  Result run(const std::function<void()>& program);

  // ---- screen (the active video memory) ----
  std::string row(int y) const;                   // 80 characters as UTF-8
  std::string text(int x, int y, int len) const;  // len characters from (x, y) as UTF-8
  std::string screen() const;                     // 25 rows joined by '\n'
  std::uint8_t ch(int x, int y) const;            // CP866 code of a cell
  std::uint8_t attr(int x, int y) const;          // attribute of a cell
  platform::CursorState cursor() const;
  int bells() const { return bells_; }
  // The deadline (host microseconds) of the program's latest wait for input;
  // platform::no_deadline when it waited for input alone.
  std::uint64_t last_deadline() const { return last_deadline_us_; }
  // Waits so far, and those of them that ended at their deadline rather than
  // with input: the program's wake-ups with nothing to read.
  std::uint64_t waits() const { return waits_; }
  std::uint64_t timeouts() const { return timeouts_; }

  // ---- devices ----
  platform::Adapter& lpt(unsigned n);       // the adapter of table entry n
  platform::SimPrinter& printer(unsigned n = 1);  // throws if entry n is not a sim printer
  std::string prn_output() const;           // bytes sent to the printer device (CP866)
  const std::string& dir() const { return dir_; }  // empty with Directory::Current
  void set_maxavail(std::size_t bytes);
  void set_mouse_present(bool present);

  // ---- Host ----
  std::uint64_t micros() override { return now_us_; }
  // Host time is the virtual clock too, so it stands still during a capture.
  std::uint64_t nanos() override { return now_us_ * 1000; }
  void wait(std::uint64_t deadline_us) override;
  // Moves the virtual clock to the deadline (never back), then calls the
  // sleep hook, if any: a timed run's script (a test drives the port there,
  // and asks for the stop).
  void sleep_until(std::uint64_t deadline_ns) override;
  Rig& on_sleep(std::function<void(Rig&)> fn) {
    on_sleep_ = std::move(fn);
    return *this;
  }
  void bell() override { ++bells_; }
  void pump() override;

 private:
  struct Step {
    enum class Kind { Key, Mouse, Report, Ticks, Check } kind;
    std::uint8_t a = 0, b = 0;  // key bytes (b used for extended) ; 
    bool extended = false;
    int x = 0, y = 0;
    unsigned buttons = 0;
    int n = 0;
    std::function<void(Rig&)> fn;
  };
  void begin(const platform::Config& config, Directory directory);
  std::deque<Step> script_;
  std::function<void(Rig&)> more_;
  std::function<void(Rig&)> on_sleep_;
  std::size_t poll_limit_ = 0, polls_ = 0;
  std::uint64_t now_us_ = 0;
  std::uint64_t last_deadline_us_ = 0;
  std::uint64_t waits_ = 0, timeouts_ = 0;
  // Waits in a row whose deadline had passed already: a loop that never lets
  // its clock move is hung after this many.
  static constexpr std::size_t past_deadline_limit = 100000;
  std::size_t waits_past_deadline_ = 0;
  int bells_ = 0;
  std::string dir_, old_dir_;
};

// A fresh directory named PREFIX-XXXXXX under $TMPDIR (or /tmp when it is unset
// or empty); throws std::runtime_error when it cannot be made.
std::string make_temporary_directory(std::string_view prefix);

struct ScriptEnd {};  // thrown by wait() when the script has run out
struct Hung {};       // thrown by pump() past the poll limit, or by wait() on a deadline that never moves


}  // namespace rig
