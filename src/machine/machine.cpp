// SPDX-License-Identifier: MIT
// The machine's life (start, stop), its clock, the runtime (arguments, heap,
// idle, program end) and the keyboard buffer the host fills.
#include "machine/machine.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "adapters/printer_file.hpp"
#include "machine/console.hpp"
#include "machine/machine_state.hpp"

namespace platform {

// Holds the single running machine and moves its state between host and program. start builds a
// Machine and publishes it through M, and the calls that reach it through m() throw until then.
// Two clocks run here: TIMER is computed from host time on every call, while bus time takes in
// host time only when sync_bus runs, mainly around waits. Key pushes fill a queue that READKEY
// drains, and idle sleeps until a key, a pointer change or the nearest requested deadline.
std::unique_ptr<Machine> M;

Machine& m() {
  if (!M) throw std::logic_error("platform: the machine is not running");
  return *M;
}

namespace {

// 128-bit intermediates: the products pass 2^64 after a few months of up-time.
__extension__ typedef unsigned __int128 wide;

}  // namespace

// Rounds down: 54925 µs still gives tick 0 and 54926 µs gives tick 1. The cast to 32 bits wraps
// the count.
std::uint32_t tick_of(std::uint64_t us) {
  constexpr auto per_tick = static_cast<wide>(65536ULL * 1000000ULL);
  return static_cast<std::uint32_t>(static_cast<wide>(us) * 1193182U / per_tick);
}

// Adds only the host time not yet counted, so repeated calls at the same instant add nothing, and
// a reading that is not later leaves both counters alone.
void sync_bus(Machine& mm) {
  const std::uint64_t now = mm.host->micros();
  if (now > mm.bus_host_us) {
    mm.bus_us += now - mm.bus_host_us;
    mm.bus_host_us = now;
  }
}

void wait_for_input(Machine& mm, std::uint64_t deadline_us) {
  mm.host->wait(deadline_us);
  sync_bus(mm);
}

// Rounds up, so that tick_of of the result is already n: tick 1 begins at 65536000000 / 1193182 =
// 54925.4, hence 54926 µs. Rounding down would wake a sleeper one tick too early.
std::uint64_t tick_micros(std::uint64_t n) {
  return static_cast<std::uint64_t>((static_cast<wide>(n) * 65536ULL * 1000000ULL + 1193181U) /
                                    1193182U);
}

std::uint32_t TIMER() {
  return tick_of(m().host->micros());
}

// ---- runtime ---------------------------------------------------------------

int PARAMCOUNT() {
  return static_cast<int>(m().config.args.size());
}

std::string PARAMSTR(int i) {
  const auto& args = m().config.args;
  if (i < 1 || static_cast<std::size_t>(i) > args.size()) return {};
  return args[static_cast<std::size_t>(i - 1)];
}

unsigned port_option() {
  return m().config.port;
}

const std::string& capture_directory() {
  return m().config.osc_dir;
}

std::size_t MAXAVAIL() {
  return m().maxavail;
}
void set_maxavail(std::size_t bytes) {
  m().maxavail = bytes;
}

void HALT(int code) {
  throw ProgramExit{code};
}

void idle() {
  Machine& mm = m();
  // Taken out before the branch, so the deadline is used up even when a waiting key makes this
  // call return at once.
  const std::optional<std::uint64_t> until = std::exchange(mm.idle_until, std::nullopt);
  if (mm.keys.empty() && !mm.pointer_dirty)
    wait_for_input(mm, until ? *until : no_deadline);
  else
    sync_bus(mm);
  // Cleared after the wait, because input that arrives during the wait may set it; clearing it
  // earlier would make the next idle return for a change already reported.
  mm.pointer_dirty = false;
}

void idle_until(std::uint32_t tick) {
  idle_until_micros(tick_micros(tick));
}

void idle_until_micros(std::uint64_t us) {
  Machine& mm = m();
  // An earlier deadline wins: 900 followed by 500 leaves 500, and a later 700 changes nothing.
  mm.idle_until = mm.idle_until ? std::min(*mm.idle_until, us) : us;
}

std::uint64_t host_micros() {
  return m().host->micros();
}

void idle_until_input() {
  m().idle_until.reset();
}

// ---- the machine's life ---------------------------------------------------------

bool start_or_report(const Config& config, Host& host, bool notices) {
  try {
    start(config, host);
    // Without notices (a headless run refuses a replaced device itself) the warnings still go out, once.
    for (const std::string& notice : notices ? port_notices() : port_warnings())
      std::fprintf(stderr, "velkora: %s\n", notice.c_str());
    return true;
  } catch (const ConfigError& e) {
    // start publishes the machine before its last step, so an error can arrive with one running;
    // it is ended so that false means no machine. A std::logic_error is not caught here and passes
    // to the caller.
    if (running()) stop();
    std::fprintf(stderr, "velkora: %s\n", e.what());
    return false;
  }
}

void start(const Config& config, Host& host) {
  if (M) throw std::logic_error("platform: the machine is already running");
  if (own_terminal_path(config.prn))
    throw ConfigError("the printer target " + printable(config.prn) +
                      " is this program's own terminal: the printed bytes would land on the screen; "
                      "name a printer device (/dev/usb/lp0) or a file");
  // Built in a local pointer: if a port fails to open with an exception, M stays null and the
  // adapters opened so far are released with it.
  auto machine = std::make_unique<Machine>();
  machine->host = &host;
  machine->config = config;
  const Ports wanted = resolve_ports(config, SystemProbe(config.device_root));
  for (std::size_t i = 0; i < 4; ++i) {
    OpenedPort opened = open_port(static_cast<unsigned>(i + 1), wanted[i]);
    if (!opened.notice.empty()) {
      machine->notices.push_back(opened.notice);
      machine->failed_device[i] = wanted[i].adapter.path;
      machine->failed_reason[i] = opened.reason;
    }
    if (!opened.warning.empty()) {
      machine->notices.push_back(opened.warning);
      machine->warnings.push_back(opened.warning);
    }
    machine->adapters[i] = std::move(opened.adapter);
    machine->ports[i] = opened.port;
    // An entry without an adapter gets address 0, whatever base the opened port names.
    machine->table[i] = machine->adapters[i] ? opened.port.base : 0;
  }
  machine->buffer1.clear();
  machine->buffer2.clear();
  // Both counters start at the same host time, so the first sync_bus adds only what passed since
  // this point.
  machine->bus_host_us = machine->bus_us = host.micros();
  M = std::move(machine);
  console::reset();
}

void stop() {
  M.reset();
}
bool running() {
  return M != nullptr;
}

void push_key(byte ch) {
  // Let go of held buttons first, so the pointer state has changed by the time the key can be
  // read.
  end_hold_on_key();
  m().keys.push_back(ch);
}

void push_extended_key(byte scan) {
  end_hold_on_key();
  Machine& mm = m();
  // The 0 must go in ahead of the scan code: READKEY hands out one byte per call, so a reader gets
  // 0 first and fetches the scan code with a second call.
  mm.keys.push_back(0);
  mm.keys.push_back(scan);
}

std::size_t keys_waiting() {
  return m().keys.size();
}

bool input_ready() {
  Machine& mm = m();
  return !mm.keys.empty() || mm.pointer_dirty;
}

std::uint64_t Host::nanos() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

std::uint64_t host_nanos() {
  return m().host->nanos();
}

void Host::sleep_until(std::uint64_t deadline_ns) {
  const std::uint64_t now = nanos();
  // The remaining nanoseconds are carried over to the micros() clock and rounded up, so 1500 ns
  // left becomes a 2 µs wait instead of ending early.
  if (deadline_ns > now) wait(micros() + (deadline_ns - now + 999) / 1000);
}

namespace {
// Of a type that a signal handler may write; it lives outside Machine, so a stop request needs no
// running machine and outlasts stop() until clear_stop.
volatile std::sig_atomic_t stop_flag = 0;
}  // namespace

void sleep_until_nanos(std::uint64_t deadline_ns, BusTime bus) {
  if (stop_flag == 0) m().host->sleep_until(deadline_ns);
  if (bus == BusTime::FollowsSleep) sync_bus(m());
}

void request_stop() {
  stop_flag = 1;
}

bool stop_requested() {
  return stop_flag != 0;
}

void clear_stop() {
  stop_flag = 0;
}

bool stderr_is_terminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace platform

// The keyboard half of the console lives here, beside the key buffer it reads.
namespace console {

bool KEYPRESSED() {
  platform::Machine& mm = platform::m();
  mm.host->pump();
  return !mm.keys.empty();
}

byte READKEY() {
  platform::Machine& mm = platform::m();
  // Keys already pending at the host are taken first, which also gives the host a turn when the
  // queue is not empty.
  mm.host->pump();
  while (mm.keys.empty()) platform::wait_for_input(mm, platform::no_deadline);
  const byte ch = mm.keys.front();
  mm.keys.pop_front();
  return ch;
}

}  // namespace console
