// The machine: one object holding the I/O space, the firmware data, the video
// memories, the input buffers and the printer device, created by start() and
// destroyed by stop().
#include "platform/machine.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/adapters.hpp"
#include "platform/console.hpp"
#include "platform/ports.hpp"
#include "platform/printer_file.hpp"

namespace platform {

namespace {

constexpr word SPEAKER_PORT = 0x61;
// The printer service gives up on a busy printer after this many status reads
// (each read is one microsecond of bus time) or this much host time.
constexpr int PRINTER_WAIT_READS = 20000;
constexpr std::uint64_t PRINTER_WAIT_HOST_US = 50000;
constexpr int INIT_HOLD_READS = 8;
// On a real port the waits are in real time: data set up before the strobe and
// the strobe itself last at least a microsecond, INIT is held low 100 µs, and a
// busy printer is given about a second (status read every 20 µs) before the
// time-out bit is set.
constexpr auto REAL_SETUP = std::chrono::microseconds(1);
constexpr auto REAL_INIT_HOLD = std::chrono::microseconds(100);
constexpr auto REAL_BUSY_WAIT = std::chrono::seconds(1);
constexpr auto REAL_BUSY_POLL = std::chrono::microseconds(20);
constexpr int ACCEPT_WAIT_READS = 32;
constexpr std::size_t DEFAULT_MAXAVAIL = std::size_t{1} << 30;

struct Machine {
  Host* host = nullptr;
  Config config;
  std::array<std::unique_ptr<Adapter>, 4> adapters;
  std::array<word, 4> table{};
  Ports ports;
  std::array<std::string, 4> failed_device;  // a detected device that could not be opened
  std::vector<std::string> notices;
  VideoBuffer buffer1, buffer2;
  byte equipment = 0x20;
  byte speaker = 0;
  CursorState cursor;
  std::deque<byte> keys;
  bool mouse_present = true;
  int show_count = -1;  // the driver's counter: 0 = shown, below 0 = hidden
  int mouse_column = 1, mouse_row = 1;
  unsigned mouse_buttons = 0;
  std::uint64_t idle_until = 0;  // tick that the next IDLE may sleep to (0: the next tick)
  bool pointer_dirty = false;
  std::uint64_t bus_counter = 0;
  std::size_t maxavail = DEFAULT_MAXAVAIL;
  // The printer device.
  bool prn_open = false;
  int prn_open_error = PRN_NOT_OPEN;  // what PRN_WRITE reports while the device is closed
  int prn_errno = 0;
  int prn_port = -1;  // table index for "lptN", -1 for a file
  PrinterFile prn_file;
  std::string prn_log;
  std::uint64_t printer_calls = 0;
  PrinterCall last_printer_call;
};

std::unique_ptr<Machine> M;

Machine& m() {
  if (!M) throw std::logic_error("platform: the machine is not running");
  return *M;
}

// 128-bit intermediates: the products pass 2^64 after a few months of up-time.
__extension__ typedef unsigned __int128 wide;

std::uint32_t tick_of(std::uint64_t us) {
  constexpr auto per_tick = static_cast<wide>(65536ULL * 1000000ULL);
  return static_cast<std::uint32_t>(static_cast<wide>(us) * 1193182U / per_tick);
}

void wait_next_tick(std::uint64_t at_least = 0) {
  Machine& mm = m();
  mm.host->wait(TICK_MICROS(std::max(std::uint64_t{tick_of(mm.host->micros())} + 1, at_least)));
}

int table_index(int printer) {
  if (printer < 0 || printer > 3) return -1;
  return M->table[static_cast<std::size_t>(printer)] == 0 ? -1 : printer;
}

byte printer_status(byte raw) {
  return static_cast<byte>((raw & 0xF8) ^ 0x48);
}

Adapter* adapter_at(word base);

void hold(std::chrono::microseconds span) { std::this_thread::sleep_for(span); }

// Waits on a real port until the printer is not busy: status read every
// REAL_BUSY_POLL, for REAL_BUSY_WAIT at most. The last status read.
byte wait_not_busy_real(word base) {
  const auto give_up = std::chrono::steady_clock::now() + REAL_BUSY_WAIT;
  byte raw = PORT_IN(static_cast<word>(base + 1));
  while ((raw & 0x80) == 0 && std::chrono::steady_clock::now() < give_up) {
    hold(REAL_BUSY_POLL);
    raw = PORT_IN(static_cast<word>(base + 1));
  }
  return raw;
}

// The firmware's printer routine on the registers at base.
byte print_char(word base, byte ch) {
  const Adapter* a = adapter_at(base);
  const bool real = a && a->real();
  PORT_OUT(base, ch);
  byte raw = 0;
  if (real) {
    hold(REAL_SETUP);
    raw = wait_not_busy_real(base);
    if ((raw & 0x80) == 0) return static_cast<byte>(printer_status(raw) | 0x01);
  } else {
    const std::uint64_t started = M->host->micros();
    raw = PORT_IN(static_cast<word>(base + 1));
    for (int reads = 1; (raw & 0x80) == 0; ++reads) {
      if (reads >= PRINTER_WAIT_READS || M->host->micros() - started > PRINTER_WAIT_HOST_US)
        return static_cast<byte>(printer_status(raw) | 0x01);
      raw = PORT_IN(static_cast<word>(base + 1));
    }
  }
  const byte control = PORT_IN(static_cast<word>(base + 2));
  PORT_OUT(static_cast<word>(base + 2), static_cast<byte>(control | 0x01));
  if (real) hold(REAL_SETUP);
  PORT_OUT(static_cast<word>(base + 2), static_cast<byte>(control & ~0x01));
  // A printer raises BUSY (or answers with ACK) a few microseconds after the
  // strobe; until it does, the next byte's busy test would see a ready printer
  // and strobe into a handshake that is still running.
  raw = PORT_IN(static_cast<word>(base + 1));
  for (int reads = 1; reads < ACCEPT_WAIT_READS && (raw & 0xC0) == 0xC0; ++reads)
    raw = PORT_IN(static_cast<word>(base + 1));
  return printer_status(raw);
}

byte init_printer(word base) {
  const Adapter* a = adapter_at(base);
  const byte control = PORT_IN(static_cast<word>(base + 2));
  PORT_OUT(static_cast<word>(base + 2), static_cast<byte>(control & ~0x04));
  if (a && a->real())
    hold(REAL_INIT_HOLD);
  else
    for (int i = 0; i < INIT_HOLD_READS; ++i) PORT_IN(static_cast<word>(base + 1));
  PORT_OUT(static_cast<word>(base + 2), static_cast<byte>(control | 0x04));
  return printer_status(PORT_IN(static_cast<word>(base + 1)));
}

}  // namespace

std::uint64_t TICK_MICROS(std::uint64_t n) {
  return static_cast<std::uint64_t>((static_cast<wide>(n) * 65536ULL * 1000000ULL + 1193181U) /
                                    1193182U);
}

// ---- I/O space ---------------------------------------------------------------

namespace {

// The adapter whose three registers hold the address, and the register number
// (0 … 2); nullptr when no adapter answers there. A real port whose address
// could not be found sits at 0 in the table and answers at 0 … 2.
Adapter* route(Machine& mm, word address, int& reg) {
  for (std::size_t i = 0; i < 4; ++i) {
    const word base = mm.table[i];
    if (address >= base && address - base <= 2 && mm.adapters[i]) {
      reg = address - base;
      return mm.adapters[i].get();
    }
  }
  return nullptr;
}

// The bus time of this access; the access itself takes one microsecond.
std::uint64_t bus_cycle(Machine& mm) {
  const std::uint64_t now = mm.bus_counter + mm.host->micros();
  ++mm.bus_counter;
  return now;
}

Adapter* adapter_at(word base) {
  int reg = 0;
  return route(*M, base, reg);
}

}  // namespace

byte PORT_IN(word address) {
  Machine& mm = m();
  int reg = 0;
  if (Adapter* a = route(mm, address, reg)) return a->read(reg, bus_cycle(mm));
  if (address == SPEAKER_PORT) return mm.speaker;
  return 0xFF;
}

void PORT_OUT(word address, byte value) {
  Machine& mm = m();
  int reg = 0;
  if (Adapter* a = route(mm, address, reg)) {
    a->write(reg, value, bus_cycle(mm));
    return;
  }
  if (address == SPEAKER_PORT) mm.speaker = value;
}

// ---- firmware data -------------------------------------------------------------

word LPT_BASE_TABLE(unsigned n) {
  if (n < 1 || n > 4) return 0;
  return m().table[n - 1];
}

std::uint32_t TIMER() {
  return tick_of(m().host->micros());
}

byte EQUIPMENT() {
  return m().equipment;
}
void SET_EQUIPMENT(byte value) {
  m().equipment = value;
}

VideoBuffer& BUFFER1() {
  return m().buffer1;
}
VideoBuffer& BUFFER2() {
  return m().buffer2;
}
VideoBuffer& ACTIVE_BUFFER() {
  Machine& mm = m();
  return (mm.equipment & 0x30) == 0x30 ? mm.buffer1 : mm.buffer2;
}

// ---- firmware and driver services ---------------------------------------------

void VIDEO_BIOS(Regs& r) {
  Machine& mm = m();
  CursorState& c = mm.cursor;
  switch (r.AH()) {
    case 0x0F:
      r.setAL(3);
      r.setAH(80);
      r.setBH(0);
      break;
    case 0x02:
      if (r.BH() == 0) {
        c.row = r.DH();
        c.column = r.DL();
      }
      break;
    case 0x03:
      r.CX = c.shape;
      r.setDH(static_cast<byte>(c.row));
      r.setDL(static_cast<byte>(c.column));
      break;
    case 0x01:
      c.shape = r.CX;
      break;
    case 0x09: {
      VideoBuffer& b = ACTIVE_BUFFER();
      const long start = static_cast<long>(c.row) * VideoBuffer::COLUMNS + c.column;
      const word w = static_cast<word>(r.AL() | (r.BL() << 8));
      for (long i = 0; i < r.CX && start + i < VideoBuffer::CAPACITY; ++i) b.set_cell(start + i, w);
      break;
    }
    case 0x0E: {
      const byte ch = r.AL();
      if (ch == 7) {
        mm.host->bell();
      } else if (ch == 13) {
        c.column = 0;
      } else if (ch == 10) {
        if (c.row < VideoBuffer::ROWS - 1) ++c.row;
      } else if (ch == 8) {
        if (c.column > 0) --c.column;
      } else {
        VideoBuffer& b = ACTIVE_BUFFER();
        const long n = static_cast<long>(c.row) * VideoBuffer::COLUMNS + c.column;
        b.set_byte(n * 2, ch);
        if (++c.column >= VideoBuffer::COLUMNS) {
          c.column = 0;
          if (c.row < VideoBuffer::ROWS - 1) ++c.row;
        }
      }
      break;
    }
    default:
      break;
  }
}

void MOUSE_DRIVER(Regs& r) {
  Machine& mm = m();
  switch (r.AX) {
    case 0x21:
      mm.show_count = -1;
      r.AX = mm.mouse_present ? 0xFFFF : 0;
      r.BX = mm.mouse_present ? 3 : 0;  // number of buttons
      break;
    case 1:
      if (mm.show_count < 0) ++mm.show_count;
      break;
    case 2:
      --mm.show_count;
      break;
    case 3:
      if (mm.mouse_present) {
        r.BX = static_cast<word>(mm.mouse_buttons & 7);
        r.CX = static_cast<word>((mm.mouse_column - 1) * 8);
        r.DX = static_cast<word>((mm.mouse_row - 1) * 8);
      } else {
        r.BX = r.CX = r.DX = 0;
      }
      break;
    default:
      break;
  }
}

namespace {

void printer_service(Regs& r) {
  const int index = table_index(r.DX);
  if (index < 0) {
    r.setAH(0x01);
    return;
  }
  const word base = M->table[static_cast<std::size_t>(index)];
  switch (r.AH()) {
    case 0:
      r.setAH(print_char(base, r.AL()));
      break;
    case 1:
      r.setAH(init_printer(base));
      break;
    case 2:
      r.setAH(printer_status(PORT_IN(static_cast<word>(base + 1))));
      break;
    default:
      break;
  }
}

}  // namespace

void PRINTER_BIOS(Regs& r) {
  Machine& mm = m();
  ++mm.printer_calls;
  mm.last_printer_call.given = r;
  printer_service(r);
  mm.last_printer_call.returned = r;
}

std::uint64_t PRINTER_CALLS() {
  return m().printer_calls;
}

PrinterCall LAST_PRINTER_CALL() {
  return m().last_printer_call;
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

std::size_t MAXAVAIL() {
  return m().maxavail;
}
void set_maxavail(std::size_t bytes) {
  m().maxavail = bytes;
}

void HALT(int code) {
  throw ProgramExit{code};
}

void IDLE() {
  Machine& mm = m();
  const std::uint64_t until = mm.mouse_buttons == 0 ? std::exchange(mm.idle_until, 0) : 0;
  mm.idle_until = 0;
  if (mm.keys.empty() && !mm.pointer_dirty) wait_next_tick(until);
  mm.pointer_dirty = false;
}

void idle_until(std::uint32_t tick) {
  m().idle_until = tick;
}

// ---- the machine's life ---------------------------------------------------------

bool start_or_report(const Config& config, Host& host) {
  try {
    start(config, host);
    for (const std::string& notice : PORT_NOTICES()) std::fprintf(stderr, "velkora: %s\n", notice.c_str());
    return true;
  } catch (const ConfigError& e) {
    if (running()) stop();
    std::fprintf(stderr, "velkora: %s\n", e.what());
    return false;
  }
}

void start(const Config& config, Host& host) {
  if (M) throw std::logic_error("platform: the machine is already running");
  auto machine = std::make_unique<Machine>();
  machine->host = &host;
  machine->config = config;
  const Ports wanted = resolve_ports(config, SystemProbe(config.device_root));
  for (std::size_t i = 0; i < 4; ++i) {
    OpenedPort opened = open_port(static_cast<unsigned>(i + 1), wanted[i]);
    if (!opened.notice.empty()) {
      machine->notices.push_back(opened.notice);
      machine->failed_device[i] = wanted[i].adapter.path;
    }
    machine->adapters[i] = std::move(opened.adapter);
    machine->ports[i] = opened.port;
    machine->table[i] = machine->adapters[i] ? opened.port.base : 0;
  }
  machine->buffer1.clear();
  machine->buffer2.clear();
  M = std::move(machine);
  console::reset();
}

void stop() {
  M.reset();
}
bool running() {
  return M != nullptr;
}

// ---- input from the host ----------------------------------------------------------

void push_key(byte ch) {
  m().keys.push_back(ch);
}

void push_extended_key(byte scan) {
  Machine& mm = m();
  mm.keys.push_back(0);
  mm.keys.push_back(scan);
}

std::size_t keys_waiting() {
  return m().keys.size();
}

void set_mouse_present(bool present) {
  m().mouse_present = present;
}

void set_mouse(int column, int row, unsigned buttons) {
  Machine& mm = m();
  column = column < 1 ? 1 : column > 80 ? 80 : column;
  row = row < 1 ? 1 : row > 25 ? 25 : row;
  if (column != mm.mouse_column || row != mm.mouse_row || buttons != mm.mouse_buttons) {
    mm.mouse_column = column;
    mm.mouse_row = row;
    mm.mouse_buttons = buttons;
    mm.pointer_dirty = true;
  }
}

bool input_ready() {
  Machine& mm = m();
  return !mm.keys.empty() || mm.pointer_dirty;
}

CursorState cursor() {
  return m().cursor;
}

std::uint64_t bus_micros() {
  Machine& mm = m();
  return mm.bus_counter + mm.host->micros();
}

std::uint64_t Host::nanos() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

std::uint64_t host_nanos() {
  return m().host->nanos();
}

Adapter* adapter(unsigned n) {
  if (n < 1 || n > 4) return nullptr;
  return m().adapters[n - 1].get();
}

std::unique_ptr<Adapter> swap_adapter(unsigned n, std::unique_ptr<Adapter> replacement) {
  if (n < 1 || n > 4) return replacement;
  Machine& mm = m();
  if (!mm.adapters[n - 1] || !replacement) return replacement;
  mm.adapters[n - 1].swap(replacement);
  return replacement;
}

bool PORT_PRESENT(unsigned n) {
  return adapter(n) != nullptr;
}

bool PORT_FAILED(unsigned n) {
  const Adapter* a = adapter(n);
  return a && a->failed();
}

std::string PORT_CAPTION(unsigned n) {
  if (n < 1 || n > 4) return {};
  Machine& mm = m();
  return port_caption(n, mm.ports[n - 1], mm.failed_device[n - 1]);
}

const std::vector<std::string>& PORT_NOTICES() {
  return m().notices;
}

bool pointer_shown() {
  Machine& mm = m();
  return mm.mouse_present && mm.show_count >= 0;
}

bool mouse_present() {
  return m().mouse_present;
}

// ---- the printer device -------------------------------------------------------------

namespace {

// A failed operation on the file target: its error number kept for PRN_FILE_ERRNO.
int file_fault(Machine& mm) {
  mm.prn_errno = errno != 0 ? errno : EIO;
  return PRN_FILE_FAULT;
}

}  // namespace

int PRN_OPEN() {
  Machine& mm = m();
  if (mm.prn_open) PRN_CLOSE();
  const std::string& target = mm.config.prn;
  if (target.size() == 4 && (target[0] == 'l' || target[0] == 'L') &&
      (target[1] == 'p' || target[1] == 'P') && (target[2] == 't' || target[2] == 'T') &&
      target[3] >= '1' && target[3] <= '4') {
    mm.prn_port = target[3] - '1';
  } else {
    mm.prn_port = -1;
    errno = 0;
    if (!mm.prn_file.open(target)) {
      mm.prn_open_error = file_fault(mm);
      return mm.prn_open_error;
    }
  }
  mm.prn_open = true;
  return PRN_OK;
}

int PRN_WRITE(std::string_view bytes) {
  Machine& mm = m();
  if (!mm.prn_open) return mm.prn_open_error;
  if (mm.prn_port < 0) {
    bool not_ready = false;
    errno = 0;
    if (!mm.prn_file.write(bytes, &not_ready)) return not_ready ? PRN_NOT_READY : file_fault(mm);
    mm.prn_log += bytes;
    return PRN_OK;
  }
  for (char ch : bytes) {
    // Asked first as well: a port the kernel removed reads BUSY, and would be waited on.
    if (PORT_FAILED(static_cast<unsigned>(mm.prn_port) + 1)) return PRN_WRITE_FAULT;
    Regs r;
    r.setAH(0);
    r.setAL(static_cast<byte>(ch));
    r.DX = static_cast<word>(mm.prn_port);
    PRINTER_BIOS(r);
    // A port whose device has failed reads FFh, which the status bits would
    // report as out of paper.
    if (PORT_FAILED(static_cast<unsigned>(mm.prn_port) + 1)) return PRN_WRITE_FAULT;
    const byte st = r.AH();
    if (st & 0x20) return PRN_PAPER_OUT;
    if (st & 0x01) return PRN_NOT_READY;    // time-out
    if (st & 0x08) return PRN_WRITE_FAULT;  // I/O error
    mm.prn_log += ch;
  }
  return PRN_OK;
}

int PRN_CLOSE() {
  Machine& mm = m();
  int result = 0;
  errno = 0;
  if (!mm.prn_file.close()) result = file_fault(mm);
  mm.prn_open = false;
  mm.prn_open_error = PRN_NOT_OPEN;
  return result;
}

int PRN_FILE_ERRNO() {
  return m().prn_errno;
}

const std::string& PRN_LOG() {
  return m().prn_log;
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
  mm.host->pump();
  while (mm.keys.empty()) platform::wait_next_tick();
  const byte ch = mm.keys.front();
  mm.keys.pop_front();
  return ch;
}

}  // namespace console
