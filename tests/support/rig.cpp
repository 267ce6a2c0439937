// SPDX-License-Identifier: MIT
// The headless test machine: a virtual clock and a script of input steps.
#include "support/rig.hpp"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "common/cp866.hpp"

namespace rig {

namespace {

// Plays the console host for a program running in the same process. The script methods append to
// one queue, which wait() consumes from the front whenever the program asks for input, handing
// keys and pointer states to the platform layer. Only tick steps and sleep_until() move the clock.
// Steps are queued before run() or added by callbacks during it; running out or hanging leaves the
// program by an exception that run() turns into a Result.
struct KeyCode {
  bool extended;
  std::uint8_t code;
};

constexpr KeyCode key_code(Key k) {
  switch (k) {
    case Key::Enter:
      return {false, 13};
    case Key::Esc:
      return {false, 27};
    case Key::Tab:
      return {false, 9};
    case Key::Backspace:
      return {false, 8};
    case Key::Space:
      return {false, 32};
    case Key::ShiftTab:
      return {true, 15};
    case Key::Up:
      return {true, 72};
    case Key::Down:
      return {true, 80};
    case Key::Left:
      return {true, 75};
    case Key::Right:
      return {true, 77};
    case Key::Home:
      return {true, 71};
    case Key::End:
      return {true, 79};
    case Key::PgUp:
      return {true, 73};
    case Key::PgDn:
      return {true, 81};
    case Key::Ins:
      return {true, 82};
    case Key::Del:
      return {true, 83};
    case Key::F11:
      return {true, 133};
    case Key::F12:
      return {true, 134};
    // F1 to F10 are consecutive from 59, so F1 gives 59 and F10 gives 68; this relies on their
    // order in Key. F11 and F12 lie outside that run and have their own cases.
    default:
      return {true,
              static_cast<std::uint8_t>(59 + (static_cast<int>(k) - static_cast<int>(Key::F1)))};
  }
}

// Back to the directory the rig started in, and the temporary one removed.
void leave(const std::string& old_dir, const std::string& dir) {
  if (dir.empty()) return;  // Directory::Current: nothing was entered
  // Done before the removal, so that the process does not stand in a directory that is about to
  // vanish. old_dir is empty when getcwd failed.
  if (!old_dir.empty() && ::chdir(old_dir.c_str()) != 0) {
    // Nowhere better to go; the directory is removed all the same.
  }
  // With an error_code a failed removal throws no filesystem_error, which matters because the
  // destructor and a catch block call this.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace

std::string make_temporary_directory(std::string_view prefix) {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string path = (tmpdir && *tmpdir) ? tmpdir : "/tmp";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  path.append("/").append(prefix).append("-XXXXXX");
  if (!::mkdtemp(path.data()))
    throw std::runtime_error("cannot create a temporary directory under " + path.substr(0, path.rfind('/')));
  return path;
}

Rig::Rig() {
  begin(platform::default_config(), Directory::Temporary);
}
Rig::Rig(const platform::Config& config, Directory directory) {
  begin(config, directory);
}

void Rig::begin(const platform::Config& config, Directory directory) {
  if (directory == Directory::Current) {
    platform::start(config, *this);
    return;
  }
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd)) old_dir_ = cwd;
  dir_ = make_temporary_directory("velkora-rig");
  if (::chdir(dir_.c_str()) != 0) throw std::runtime_error("rig: cannot enter " + dir_);
  try {
    platform::start(config, *this);
  } catch (...) {
    // A constructor that throws never gets its destructor run, so the directory is undone here
    // before the exception goes on.
    leave(old_dir_, dir_);
    throw;
  }
}

Rig::~Rig() {
  platform::stop();
  leave(old_dir_, dir_);
}

Rig& Rig::key(Key k) {
  const KeyCode c = key_code(k);
  return c.extended ? ext(c.code) : raw(c.code);
}

Rig& Rig::key(std::string_view utf8) {
  for (char c : cp866::from_utf8(utf8)) raw(static_cast<std::uint8_t>(c));
  return *this;
}

Rig& Rig::raw(std::uint8_t ch) {
  Step s;
  s.kind = Step::Kind::Key;
  s.a = ch;
  script_.push_back(std::move(s));
  return *this;
}

Rig& Rig::ext(std::uint8_t scan) {
  Step s;
  s.kind = Step::Kind::Key;
  s.extended = true;
  s.b = scan;
  script_.push_back(std::move(s));
  return *this;
}

Rig& Rig::mouse(int column, int row, unsigned buttons) {
  Step s;
  s.kind = Step::Kind::Mouse;
  s.x = column;
  s.y = row;
  s.buttons = buttons;
  script_.push_back(std::move(s));
  return *this;
}

Rig& Rig::ticks(int n) {
  Step s;
  s.kind = Step::Kind::Ticks;
  s.n = n;
  script_.push_back(std::move(s));
  return *this;
}

Rig& Rig::report() {
  Step s;
  s.kind = Step::Kind::Report;
  script_.push_back(std::move(s));
  return *this;
}

Rig& Rig::check(std::function<void(Rig&)> fn) {
  Step s;
  s.kind = Step::Kind::Check;
  s.fn = std::move(fn);
  script_.push_back(std::move(s));
  return *this;
}

Rig& Rig::more(std::function<void(Rig&)> fn) {
  more_ = std::move(fn);
  return *this;
}

Result Rig::run(const std::function<void()>& program) {
  Result result;
  // The poll count starts afresh, but the clock, the wait counters and any steps still queued
  // carry over from an earlier run.
  polls_ = 0;
  try {
    program();
  } catch (const platform::ProgramExit& e) {
    result.exited = true;
    result.exit_code = e.code;
  } catch (const ScriptEnd&) {
  } catch (const Hung&) {
    result.hung = true;
  }
  return result;
}

void Rig::sleep_until(std::uint64_t deadline_ns) {
  // Rounded up to whole microseconds: 1500 ns becomes 2 us. Rounding down would leave nanos()
  // short of the deadline just slept to.
  const std::uint64_t us = (deadline_ns + 999) / 1000;
  if (us > now_us_) now_us_ = us;
  if (on_sleep_) on_sleep_(*this);
}

void Rig::pump() {
  // With a limit of 3 the fourth poll in a row throws; wait() and run() set the count back to 0.
  if (poll_limit_ != 0 && ++polls_ > poll_limit_) throw Hung{};
}

void Rig::wait(std::uint64_t deadline_us) {
  polls_ = 0;
  last_deadline_us_ = deadline_us;
  ++waits_;
  // A deadline already past ends the wait at once, as on a real host; a loop
  // that keeps waiting on one without its clock moving is hung.
  if (now_us_ >= deadline_us) {
    ++timeouts_;
    if (++waits_past_deadline_ > past_deadline_limit) throw Hung{};
    return;
  }
  waits_past_deadline_ = 0;
  for (;;) {
    // more_ is asked again whenever the queue empties, even within one wait, as when it added only
    // check steps.
    if (script_.empty() && more_) more_(*this);
    if (script_.empty()) throw ScriptEnd{};
    Step s = std::move(script_.front());
    // Taken off before it runs, so a check callback can append steps without disturbing the one in
    // hand, and steps_left() no longer counts it.
    script_.pop_front();
    switch (s.kind) {
      case Step::Kind::Check:
        s.fn(*this);
        continue;
      case Step::Kind::Key:
        if (s.extended)
          platform::push_extended_key(s.b);
        else
          platform::push_key(s.a);
        return;
      case Step::Kind::Mouse:
        platform::set_mouse(s.x, s.y, s.buttons);
        return;
      case Step::Kind::Report:
        return;
      case Step::Kind::Ticks:
        // The clock is not held back at the deadline: a large n may overshoot it, and still counts
        // as one timeout. Zero or less leaves the clock alone.
        if (s.n > 0)
          now_us_ = platform::tick_micros(std::uint64_t{platform::TIMER()} + static_cast<std::uint64_t>(s.n));
        // Time alone wakes the program only at its deadline: a sleep until
        // input goes on through any number of ticks.
        if (now_us_ >= deadline_us) {
          ++timeouts_;
          return;
        }
        continue;
    }
  }
}

std::string Rig::row(int y) const {
  return text(1, y, 80);
}

std::string Rig::text(int x, int y, int len) const {
  std::string cp;
  const platform::VideoBuffer& b = platform::active_buffer();
  const long start = platform::VideoBuffer::index(x, y);
  // The low byte of a cell is the character, the high byte the attribute: 0x1E41 is 'A' in
  // attribute 0x1E. Cells are consecutive, so a length past column 80 runs on into the next row.
  for (int i = 0; i < len; ++i) cp += static_cast<char>(b.cell(start + i) & 0xFF);
  return cp866::to_utf8(cp);
}

std::string Rig::screen() const {
  std::string s;
  for (int y = 1; y <= platform::VideoBuffer::ROWS; ++y) {
    if (y > 1) s += '\n';
    s += row(y);
  }
  return s;
}

std::uint8_t Rig::ch(int x, int y) const {
  return static_cast<std::uint8_t>(
      platform::active_buffer().cell(platform::VideoBuffer::index(x, y)) & 0xFF);
}

std::uint8_t Rig::attr(int x, int y) const {
  return static_cast<std::uint8_t>(
      platform::active_buffer().cell(platform::VideoBuffer::index(x, y)) >> 8);
}

platform::CursorState Rig::cursor() const {
  return platform::cursor();
}

platform::Adapter& Rig::lpt(unsigned n) {
  platform::Adapter* a = platform::adapter(n);
  if (!a) throw std::logic_error("rig: no adapter in port table entry " + std::to_string(n));
  return *a;
}

platform::SimPrinter& Rig::printer(unsigned n) {
  // dynamic_cast of a null pointer is null too, so an empty entry and another kind of adapter both
  // throw.
  auto* p = dynamic_cast<platform::SimPrinter*>(platform::adapter(n));
  if (!p)
    throw std::logic_error("rig: port table entry " + std::to_string(n) +
                           " is not a simulated printer");
  return *p;
}

std::string Rig::prn_output() const {
  return platform::prn_log();
}

void Rig::set_maxavail(std::size_t bytes) {
  platform::set_maxavail(bytes);
}
void Rig::set_mouse_present(bool present) {
  platform::set_mouse_present(present);
}

}  // namespace rig
