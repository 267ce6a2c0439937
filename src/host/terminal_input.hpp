// SPDX-License-Identifier: MIT
// Turns the bytes a terminal sends into console keystrokes and pointer states.
//
// Keys come out as the console delivers them: an ordinary character as its
// CP866 code, an extended key (function, cursor and editing keys, Alt and Ctrl
// combinations) as a scan code. Pointer reports (xterm X10 and SGR encodings)
// come out as the position in 1-based cells of the 80×25 screen with the
// buttons held (bit 0 left, bit 1 right, bit 2 middle); a wheel notch up or
// down comes out as the Up or Down key. Sequences that mean nothing here are
// dropped whole, never passed on as stray characters: control sequences up to
// their final byte, however long, and the strings a terminal may send (OSC,
// DCS, APC, PM, SOS: a colour reply, for one) up to BEL or ST. The events never
// depend on how the bytes are split into reads, as long as no pause between
// them reaches the escape delay.
//
// Nothing typed is lost to a string that was not one. Esc ] (Alt+]) and a
// quick key look like the start of a string; one that is not ended by BEL or
// ST within STRING_BOUND_US, or that is broken off (CAN, SUB, Esc and anything
// but \\), was typed: its bytes come out as keys, Alt+] first. An overlong
// control sequence is skipped only until a pause of the escape delay.
//
// The key strings of the running terminal's own description (terminfo: the
// function, cursor and editing keys and the keypad's application forms) can be
// given to the decoder; a sequence given there wins over the built-in forms
// (xterm's, VT220's and the Linux console's), which stay for terminals whose
// description is incomplete.
//
// Plain code: no terminal library, no system calls, so it can be tested alone.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::terminal {

struct InputEvent {
  enum class Kind { Key, Extended, Mouse };
  Kind kind = Kind::Key;
  std::uint8_t code = 0;  // CP866 code (Key) or scan code (Extended)
  int column = 0, row = 0;  // Mouse: 1 … 80, 1 … 25
  unsigned buttons = 0;     // Mouse: bit 0 left, bit 1 right, bit 2 middle

  static constexpr InputEvent key(std::uint8_t c) { return {Kind::Key, c, 0, 0, 0}; }
  static constexpr InputEvent extended(std::uint8_t s) { return {Kind::Extended, s, 0, 0, 0}; }
  static constexpr InputEvent mouse(int x, int y, unsigned b) { return {Kind::Mouse, 0, x, y, b}; }
  bool operator==(const InputEvent&) const = default;
};

// A key's string in the terminal's description, and the keystroke it gives
// (nullopt: a key that means nothing here, read and dropped whole).
struct KeyString {
  std::string bytes;
  std::optional<InputEvent> event;
};

// The terminfo capabilities the decoder takes, each with its keystroke:
// kf1 … kf12, kcuu1 kcud1 kcub1 kcuf1, khome kend kich1 kdch1 kpp knp kcbt,
// and the keypad's application forms: ka1 ka3 kc1 kc3 (its corners, as Home,
// PgUp, End and PgDn), kb2 (its centre: nothing) and kent (Enter).
struct KeyCapability {
  const char* name;
  std::optional<InputEvent> event;
};
std::span<const KeyCapability> key_capabilities();

class InputDecoder {
 public:
  // How long a string may take from its Esc to its BEL or ST.
  static constexpr std::uint64_t STRING_BOUND_US = 1000000;

  // How long a lone Esc (or an unfinished sequence) waits for the rest of it.
  explicit InputDecoder(std::uint64_t escape_delay_us = 25000) : escape_delay_us_(escape_delay_us) {}

  // Takes bytes read at time now_us; appends every completed event to out.
  void feed(std::string_view bytes, std::uint64_t now_us, std::vector<InputEvent>& out);

  // When the bytes held back must be settled (nullopt: nothing held back).
  std::optional<std::uint64_t> deadline() const;

  // Settles what is held back if its time has come: a lone Esc becomes the Esc
  // key, Esc with one character the Alt combination, a string not ended in time
  // its keys, anything else is dropped.
  void expire(std::uint64_t now_us, std::vector<InputEvent>& out);

  unsigned buttons() const { return buttons_; }

  // The running terminal's key strings; they win over the built-in forms. A
  // string that does not begin with Esc (a control character as a cursor key:
  // ^H would take Backspace away) or that begins a pointer report is left out.
  void set_key_strings(std::vector<KeyString> keys);

 private:
  // The rest of an item whose start was already dropped.
  enum class Skip {
    None,
    CsiParameters,     // an overlong control sequence, still in its parameter bytes
    CsiIntermediates,  // … in its intermediate bytes
    Ss3,               // an overlong SS3 sequence
    String,            // a control string, up to BEL or ST
  };
  // Drops bytes of the item being skipped from the front of pending_ (a
  // string's are kept in string_); false when it needs the next byte to decide
  // (an Esc that may start ST).
  bool skip(bool final_chance, std::vector<InputEvent>& out);
  // A string that was typed: Alt and its second byte, and the bytes after it
  // put back in front of pending_ to be read as keys.
  void unstring(std::vector<InputEvent>& out);
  // The loops of feed() and expire(): items parsed from the front of pending_.
  void settle(bool final_chance, std::vector<InputEvent>& out);

  // Length of the complete item at the front of pending_ (0 = not complete
  // yet); appends its event, if any.
  std::size_t parse(std::vector<InputEvent>& out, bool final_chance);
  // A key string at the front of pending_: its length (0 = none), or
  // std::nullopt when pending_ may still become one.
  std::optional<std::size_t> parse_key_string(std::vector<InputEvent>& out, bool final_chance);
  std::size_t parse_csi(std::vector<InputEvent>& out);
  std::size_t parse_ss3(std::vector<InputEvent>& out);
  std::size_t parse_alt(std::vector<InputEvent>& out, bool final_chance);
  void mouse_report(int code, int x, int y, bool release, bool sgr, std::vector<InputEvent>& out);

  std::vector<KeyString> keys_;  // longest first
  std::string pending_;
  std::uint64_t last_byte_us_ = 0;
  std::uint64_t escape_delay_us_;
  unsigned buttons_ = 0;
  Skip skip_ = Skip::None;
  // The string being skipped, from its Esc on (left empty once longer than any
  // typing within the bound: a terminal's, dropped whatever ends it).
  std::string string_;
  bool string_too_long_ = false;
  std::uint64_t string_start_us_ = 0;
};

// The escape delay in microseconds from the value of ESCDELAY (milliseconds):
// 0 … 1000 is taken, anything else (absent, empty, not a number, out of range)
// gives the default of 25 ms.
std::uint64_t escape_delay_us(const char* escdelay);

}  // namespace platform::terminal
