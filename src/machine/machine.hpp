// SPDX-License-Identifier: MIT
// The machine the program runs on: I/O space with the parallel adapters and the
// speaker port, the firmware's data (port table, tick counter, equipment byte),
// the two text video memories, the video, mouse and printer services, the heap,
// the arguments and the program end.
//
// Everything above this folder reaches the machine only through these calls.
// A host (the terminal host, or the test rig) supplies the clock, the input and
// the display; the machine itself is plain state and logic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/config.hpp"
#include "machine/io_bus.hpp"
#include "machine/mouse_service.hpp"
#include "machine/printer_service.hpp"
#include "machine/prn_device.hpp"
#include "machine/regs.hpp"
#include "machine/video.hpp"

namespace platform {

// ---- the clock -----------------------------------------------------------------

// Clock ticks since start-up at 1193182/65536 Hz (about 18.2 per second); never
// goes backwards.
std::uint32_t TIMER();
// Host microseconds at which tick n of TIMER begins (the exact inverse of TIMER).
std::uint64_t tick_micros(std::uint64_t n);
// Host microseconds since start-up (Host::micros), the clock TIMER counts on.
std::uint64_t host_micros();

// ---- runtime ---------------------------------------------------------------

// Program arguments left after the host options were removed.
int PARAMCOUNT();
std::string PARAMSTR(int i);  // 1-based; "" outside the range
// Where the oscilloscope writes its capture files (--osc-dir); "" = the current directory.
const std::string& capture_directory();
// The port that --port=N names (1 … 4), 0 when it was not given.
unsigned port_option();

// Size of the largest free heap block (the test rig can lower it).
std::size_t MAXAVAIL();
void set_maxavail(std::size_t bytes);

// Ends the program at once with the exit code: throws ProgramExit, which the
// program's entry point (or the test rig) catches. Nothing that runs while the
// stack unwinds may draw on the screen.
struct ProgramExit {
  int code;
};
[[noreturn]] void HALT(int code);

// Blocks until a key waits or the pointer changed since the last idle; returns
// at once if one of them already holds. The poll calls it before it reads the
// pointer, so an idle program sleeps instead of spinning. Without input it
// sleeps for as long as nothing else can change: until the tick that the
// program named with idle_until, or, when it named none, until input comes.
void idle();
// The program's word that its next pass can change something at tick `tick`
// of TIMER without input (a refresh falls due, a repeat fires): the next idle
// sleeps no longer than until that tick, and returns at once when the tick has
// already begun. Several words before one idle: the earliest holds. Each idle
// uses the word up, so a loop that has something live says so before every
// poll, and a loop that has nothing live sleeps until input.
void idle_until(std::uint32_t tick);
// idle_until to the microsecond of host time (host_micros): a pattern's next step.
void idle_until_micros(std::uint64_t us);
// Forgets the word of idle_until that no idle has used yet (a poll that
// returned without sleeping, such as a repaint pass).
void idle_until_input();

// ---- the host ----------------------------------------------------------------

// The deadline of a wait that ends only with input.
inline constexpr std::uint64_t no_deadline = UINT64_MAX;

// What the machine needs from the world around it.
class Host {
 public:
  virtual ~Host() = default;
  // Monotonic microseconds since the host started; never goes backwards.
  virtual std::uint64_t micros() = 0;
  // The host's steady clock in nanoseconds, for measuring how long something
  // took; only differences mean anything. The default reads the system's.
  virtual std::uint64_t nanos();
  // Takes input that is already pending, without blocking.
  virtual void pump() {}
  // Shows the screen and blocks until input arrives or micros() reaches
  // deadline_us; no_deadline: until input alone.
  virtual void wait(std::uint64_t deadline_us) = 0;
  // Blocks until nanos() reaches deadline_ns (an absolute time on that clock),
  // or a signal arrives. The default waits through wait().
  virtual void sleep_until(std::uint64_t deadline_ns);
  // The bell.
  virtual void bell() {}
};

// Starts a machine with the configuration (adapters, PRN, arguments) on a host.
// Throws ConfigError when an adapter cannot be opened.
void start(const Config& config, Host& host);
// start() for a program's entry: when an adapter cannot be opened, the reason
// goes to standard error as one line and the result is false; a detected
// device that was replaced by the default is named there too (port_notices)
// unless the program says itself what it makes of that (notices false: then
// only the warnings about opened ports are, port_warnings).
bool start_or_report(const Config& config, Host& host, bool notices = true);
// Ends the machine; nothing above may be called afterwards.
void stop();
bool running();

// Host time in nanoseconds (Host::nanos): what a stretch of work really took,
// with no simulated bus time in it.
std::uint64_t host_nanos();

// ---- timed sampling --------------------------------------------------------------

// Sleeps until host_nanos() reaches deadline_ns, on an absolute schedule: a
// late wake-up shortens no later sleep. Returns at once when a stop was asked.
// It may return early (a signal); the caller reads host_nanos() again.
// Bus time stands still meanwhile, unless FollowsSleep: then the simulated
// adapters see the time slept, as a recording on its schedule needs for a
// simulated device to run in real time.
enum class BusTime { Stands, FollowsSleep };
void sleep_until_nanos(std::uint64_t deadline_ns, BusTime bus = BusTime::Stands);
// A stop asked for by an ending signal (the headless host's handlers) or by a
// test; a long run that sleeps through sleep_until_nanos ends at its next
// sample. request_stop is async-signal-safe; clear_stop takes the request back.
void request_stop();
bool stop_requested();
void clear_stop();
// Standard error is a terminal (a progress line may be drawn there).
bool stderr_is_terminal();

// Input from the host.
void push_key(byte ch);                 // an ordinary keystroke
void push_extended_key(byte scan);      // 0 followed by the scan code
std::size_t keys_waiting();
bool input_ready();  // a key waits or the pointer changed since the last idle


}  // namespace platform
