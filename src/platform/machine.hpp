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
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/config.hpp"

namespace platform {

using byte = std::uint8_t;
using word = std::uint16_t;

// Register set of a firmware or driver call.
struct Regs {
  word AX = 0, BX = 0, CX = 0, DX = 0;
  byte AH() const { return static_cast<byte>(AX >> 8); }
  byte AL() const { return static_cast<byte>(AX); }
  byte BH() const { return static_cast<byte>(BX >> 8); }
  byte BL() const { return static_cast<byte>(BX); }
  byte CH() const { return static_cast<byte>(CX >> 8); }
  byte CL() const { return static_cast<byte>(CX); }
  byte DH() const { return static_cast<byte>(DX >> 8); }
  byte DL() const { return static_cast<byte>(DX); }
  void setAH(byte v) { AX = static_cast<word>((AX & 0x00FF) | (v << 8)); }
  void setAL(byte v) { AX = static_cast<word>((AX & 0xFF00) | v); }
  void setBH(byte v) { BX = static_cast<word>((BX & 0x00FF) | (v << 8)); }
  void setBL(byte v) { BX = static_cast<word>((BX & 0xFF00) | v); }
  void setCH(byte v) { CX = static_cast<word>((CX & 0x00FF) | (v << 8)); }
  void setCL(byte v) { CX = static_cast<word>((CX & 0xFF00) | v); }
  void setDH(byte v) { DX = static_cast<word>((DX & 0x00FF) | (v << 8)); }
  void setDL(byte v) { DX = static_cast<word>((DX & 0xFF00) | v); }
};

// ---- I/O space ---------------------------------------------------------------

// One 8-bit read or write. An address in base+0 … base+2 of a port in the table
// reaches that adapter's register; 61h is the speaker port; anything else reads
// FFh and ignores writes.
byte PORT_IN(word address);
void PORT_OUT(word address, byte value);

// ---- firmware data -------------------------------------------------------------

// Entry N (1 … 4) of the port base table; entry 4 is the word after the three
// port entries. 0 = no such port. Other N read 0.
word LPT_BASE_TABLE(unsigned n);

// Clock ticks since start-up at 1193182/65536 Hz (about 18.2 per second); never
// goes backwards.
std::uint32_t TIMER();
// Host microseconds at which tick n of TIMER begins (the exact inverse of TIMER).
std::uint64_t TICK_MICROS(std::uint64_t n);

// Bits 4–5 both set = monochrome adapter. The machine reports a colour adapter
// unless a test sets otherwise.
byte EQUIPMENT();
void SET_EQUIPMENT(byte value);

// ---- video memory --------------------------------------------------------------

// A text video memory. Cell n (0-based, n = (Y−1)·80 + (X−1)) is one word: the
// character in the low byte, the attribute in the high byte, so that byte 2n is
// the character and 2n+1 the attribute. Cells 0 … 1999 are the visible screen;
// the memory goes on beyond them (a fill of 4640 cells lands there) and any
// access outside the memory reads 0 and writes nothing.
class VideoBuffer {
 public:
  static constexpr long COLUMNS = 80;
  static constexpr long ROWS = 25;
  static constexpr long VISIBLE = COLUMNS * ROWS;
  static constexpr long CAPACITY = 8192;  // cells

  word cell(long n) const { return in(n) ? cells_[static_cast<std::size_t>(n)] : 0; }
  void set_cell(long n, word w) {
    if (in(n)) cells_[static_cast<std::size_t>(n)] = w;
  }
  byte byte_at(long offset) const {
    const word w = cell(offset >> 1);
    return static_cast<byte>((offset & 1) ? (w >> 8) : w);
  }
  void set_byte(long offset, byte b) {
    const long n = offset >> 1;
    if (!in(n)) return;
    word& w = cells_[static_cast<std::size_t>(n)];
    w = (offset & 1) ? static_cast<word>((w & 0x00FF) | (b << 8)) : static_cast<word>((w & 0xFF00) | b);
  }
  // 1-based screen position, linear past column 80.
  static long index(long x, long y) { return (y - 1) * COLUMNS + (x - 1); }
  const word* data() const { return cells_.data(); }
  void clear() { cells_.assign(static_cast<std::size_t>(CAPACITY), 0x0720); }

 private:
  static bool in(long n) { return n >= 0 && n < CAPACITY; }
  std::vector<word> cells_ = std::vector<word>(static_cast<std::size_t>(CAPACITY), 0x0720);
};

VideoBuffer& BUFFER1();  // monochrome adapter
VideoBuffer& BUFFER2();  // colour adapter
VideoBuffer& ACTIVE_BUFFER();  // the one the equipment byte selects

// ---- firmware and driver services ---------------------------------------------

// AH = 0Fh: BH := active page (0). 02h: cursor of page BH to row DH, column DL
// (0-based). 09h: AL with attribute BL, CX times, from the cursor (linear, the
// cursor stays). 03h: CX := cursor shape, DX := position. 01h: shape := CX
// (bit 5 of CH set hides the cursor). 0Eh: teletype AL (7 rings the bell).
void VIDEO_BIOS(Regs& r);

// AX = 21h: reset, AX := FFFFh when a pointer device is present (else 0).
// 1 show, 2 hide, 3 read: BX := buttons (bit 0 left, 1 right, 2 middle),
// CX, DX := x, y in pixels (8 per cell). Harmless without a device.
void MOUSE_DRIVER(Regs& r);

// AH = 0: print AL; 1: initialise; 2: status. DX = printer (0 = LPT1). AH := status.
void PRINTER_BIOS(Regs& r);
// How many calls PRINTER_BIOS has had since start, and the registers of the
// last one as given and as returned (for tests).
struct PrinterCall {
  Regs given, returned;
};
std::uint64_t PRINTER_CALLS();
PrinterCall LAST_PRINTER_CALL();

// ---- runtime ---------------------------------------------------------------

// Program arguments left after the host options were removed.
int PARAMCOUNT();
std::string PARAMSTR(int i);  // 1-based; "" outside the range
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

// Blocks until a key waits, the pointer changed since the last IDLE, or the
// next tick of TIMER; returns at once if one of the first two already holds.
// The poll calls it before it reads the pointer, so an idle program sleeps
// instead of spinning.
void IDLE();
// The program's word that nothing it shows changes before tick `tick` of
// TIMER unless input arrives: the next IDLE without input then sleeps until
// that tick instead of the next one (input still ends the sleep at once). Holds
// for that one IDLE; ignored while a pointer button is held, since the program
// counts its polls then, and when the tick is not in the future.
void idle_until(std::uint32_t tick);

// ---- the host ----------------------------------------------------------------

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
  // Shows the screen and blocks until input arrives or micros() reaches deadline.
  virtual void wait(std::uint64_t deadline_us) = 0;
  // The bell.
  virtual void bell() {}
};

// Starts a machine with the configuration (adapters, PRN, arguments) on a host.
// Throws ConfigError when an adapter cannot be opened.
void start(const Config& config, Host& host);
// start() for a program's entry: when an adapter cannot be opened, the reason
// goes to standard error as one line and the result is false; a detected
// device that was replaced by the default is named there too (PORT_NOTICES).
bool start_or_report(const Config& config, Host& host);
// Ends the machine; nothing above may be called afterwards.
void stop();
bool running();

// Input from the host.
void push_key(byte ch);                 // an ordinary keystroke
void push_extended_key(byte scan);      // 0 followed by the scan code
std::size_t keys_waiting();
void set_mouse_present(bool present);
void set_mouse(int column, int row, unsigned buttons);  // 1-based cells, clamped to 80×25
bool input_ready();  // a key waits or the pointer changed since the last IDLE

// What the host shows.
struct CursorState {
  int column = 0, row = 0;  // 0-based
  word shape = 0x0607;
  bool visible() const { return (shape & 0x2000) == 0; }
};
CursorState cursor();

// Microseconds of bus time: one per register access plus the host's clock.
// The simulated adapters run on it; it is no measure of how long anything took.
std::uint64_t bus_micros();
// Host time in nanoseconds (Host::nanos): what a stretch of work really took,
// with no simulated bus time in it.
std::uint64_t host_nanos();

class Adapter;
// The adapter behind table entry n (1 … 4), or nullptr.
Adapter* adapter(unsigned n);
// Puts another adapter behind the port of table entry n, which keeps its base
// address, and hands back the one that was there (tests wrap an adapter this
// way). Nothing changes for an empty entry or a null adapter: the argument
// comes back.
std::unique_ptr<Adapter> swap_adapter(unsigned n, std::unique_ptr<Adapter> replacement);

// An adapter stands behind entry n (its table word may still be 0: a real port
// whose address was not found).
bool PORT_PRESENT(unsigned n);
// Entry n's device failed while the program ran (it reads FFh from then on).
bool PORT_FAILED(unsigned n);
// One line about entry n's adapter (CP866), e.g. "LPT1: /dev/parport0 (378h)".
std::string PORT_CAPTION(unsigned n);
// Detected devices that could not be opened (one line each: why, what to do).
const std::vector<std::string>& PORT_NOTICES();

// Where the bytes sent to the printer device go; see config.hpp.
// Each call returns 0 or the error code of its cause. A write after a failed
// open reports the open's error; a write without any open, PRN_NOT_OPEN.
enum : int {
  PRN_OK = 0,
  PRN_FILE_FAULT = 101,   // the file target failed; PRN_FILE_ERRNO says why
  PRN_NOT_OPEN = 103,
  PRN_PAPER_OUT = 159,
  PRN_WRITE_FAULT = 160,  // the printer reported an I/O error, or its port failed
  PRN_NOT_READY = 162,    // the printer timed out (off line, or no printer there)
};
// The system's error number behind the last PRN_FILE_FAULT.
int PRN_FILE_ERRNO();
int PRN_OPEN();
int PRN_WRITE(std::string_view bytes);
int PRN_CLOSE();
// Every byte written to the printer device since start (for tests).
const std::string& PRN_LOG();

// The pointer is shown (the driver's show count is at its top) and a device answered.
bool pointer_shown();
bool mouse_present();

}  // namespace platform
