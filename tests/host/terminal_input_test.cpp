// SPDX-License-Identifier: MIT
// The terminal's byte stream decoded into console keystrokes and pointer states.
#include "host/terminal_input.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace platform::terminal {
// Checks the decoder by feeding it byte strings and comparing the events it appends with an
// expected list. decode feeds a case in one read, decode_in_pieces cuts it into equal reads, and
// decode_timed plays reads against a clock, settling each deadline on the way. The tables use a
// fresh decoder per case; tests about split input, timing or held buttons keep one decoder across
// calls, because that state lives inside it. PrintTo stands in the namespace of InputEvent so that
// GoogleTest finds it by argument-dependent lookup, and outside the unnamed namespace because
// terminal_keys_test.cpp declares and links to it.
void PrintTo(const InputEvent& e, std::ostream* os) {
  switch (e.kind) {
    // The cast prints a number; a std::uint8_t sent to a stream comes out as a character.
    case InputEvent::Kind::Key: *os << "key " << int(e.code); break;
    // The leading 0 mirrors how a console hands over an extended key: a zero, then the scan code,
    // so F1 prints as "0,59".
    case InputEvent::Kind::Extended: *os << "0," << int(e.code); break;
    case InputEvent::Kind::Mouse: *os << "mouse " << e.column << ',' << e.row << " buttons " << e.buttons; break;
  }
}
}  // namespace platform::terminal

namespace {

using platform::terminal::InputDecoder;
using platform::terminal::InputEvent;

// Takes an int so that a table can give either a character or a CP866 code above 127, such as 166
// for ж.
InputEvent K(int c) { return InputEvent::key(static_cast<std::uint8_t>(c)); }
// The argument is a scan code, not a character: X(27) is Alt+], while K(27) is the Esc key.
InputEvent X(int s) { return InputEvent::extended(static_cast<std::uint8_t>(s)); }
// Column and row count from 1; b is a mask of the buttons held: 1 left, 2 right, 4 middle.
InputEvent M(int x, int y, unsigned b) { return InputEvent::mouse(x, y, b); }

// Feeds bytes at t = 0, then lets any held-back bytes expire.
std::vector<InputEvent> decode(const std::string& bytes, InputDecoder& d) {
  // State in d outlives the call: a button pressed in one call is still held in the next.
  std::vector<InputEvent> out;
  d.feed(bytes, 0, out);
  // One second, in microseconds. It has to lie past the deadlines set at t = 0, or held bytes such
  // as a lone Esc would be missing from the result.
  d.expire(1'000'000, out);
  return out;
}

std::vector<InputEvent> decode(const std::string& bytes) {
  InputDecoder d;
  return decode(bytes, d);
}

struct Case {
  const char* what;
  // Built from a literal, so it ends at the first NUL byte; a case with a NUL inside would need an
  // explicit length.
  std::string bytes;
  std::vector<InputEvent> events;
};

TEST(TerminalInput, KeysBecomeConsoleKeystrokes) {
  // A hex escape swallows every hex digit after it, so a case such as Esc 1 is written as two
  // adjoining literals. The second CSI parameter is the modifier (2 Shift, 3 Alt, 5 Ctrl): "1;5C"
  // gives 116 instead of the plain Right, 77, and "1;3S" gives 107 for Alt+F4, but Shift+Up stays
  // 72. F1 to F10 run from 59 to 68; F11 and F12 stand apart at 133 and 134.
  const std::vector<Case> cases = {
      {"plain letter", "a", {K('a')}},
      {"Enter", "\r", {K(13)}},
      {"Tab", "\t", {K(9)}},
      {"Backspace as DEL", "\x7f", {K(8)}},
      {"Backspace as ^H", "\b", {K(8)}},
      {"Ctrl+A, Ctrl+C, Ctrl+Z", "\x01\x03\x1a", {K(1), K(3), K(26)}},
      {"lone Esc", "\x1b", {K(27)}},
      {"Esc twice", "\x1b\x1b", {K(27), K(27)}},
      {"Cyrillic zhe", "ж", {K(166)}},
      {"Cyrillic capital YA and yo", "Яё", {K(0x9F), K(0xF1)}},
      {"character CP866 lacks is dropped", "€x", {K('x')}},
      {"F1 SS3", "\x1bOP", {X(59)}},
      {"F4 SS3", "\x1bOS", {X(62)}},
      {"F1 old xterm", "\x1b[11~", {X(59)}},
      {"F5", "\x1b[15~", {X(63)}},
      {"F6", "\x1b[17~", {X(64)}},
      {"F10", "\x1b[21~", {X(68)}},
      {"F11", "\x1b[23~", {X(133)}},
      {"F12", "\x1b[24~", {X(134)}},
      {"F3 Linux console", "\x1b[[C", {X(61)}},
      {"Up CSI", "\x1b[A", {X(72)}},
      {"Up SS3", "\x1bOA", {X(72)}},
      {"Down", "\x1b[B", {X(80)}},
      {"Right", "\x1b[C", {X(77)}},
      {"Left", "\x1b[D", {X(75)}},
      {"Home CSI H", "\x1b[H", {X(71)}},
      {"Home 1~", "\x1b[1~", {X(71)}},
      {"End CSI F", "\x1b[F", {X(79)}},
      {"End 4~", "\x1b[4~", {X(79)}},
      {"PgUp", "\x1b[5~", {X(73)}},
      {"PgDn", "\x1b[6~", {X(81)}},
      {"Ins", "\x1b[2~", {X(82)}},
      {"Del", "\x1b[3~", {X(83)}},
      {"Shift+Tab", "\x1b[Z", {X(15)}},
      {"Alt+X", "\x1bx", {X(45)}},
      {"Alt+Shift+X", "\x1bX", {X(45)}},
      {"Alt+Q, Alt+M", "\x1bq\x1bm", {X(16), X(50)}},
      {"Alt+1, Alt+0", "\x1b" "1\x1b" "0", {X(120), X(129)}},
      {"Alt with a Russian letter: the key under it", "\x1bч", {X(45)}},
      {"Ctrl+Right", "\x1b[1;5C", {X(116)}},
      {"Ctrl+Left", "\x1b[1;5D", {X(115)}},
      {"Ctrl+PgDn", "\x1b[6;5~", {X(118)}},
      {"Shift+F1", "\x1b[1;2P", {X(84)}},
      {"Ctrl+F10", "\x1b[21;5~", {X(103)}},
      {"Alt+F4", "\x1b[1;3S", {X(107)}},
      {"Shift+Up is Up", "\x1b[1;2A", {X(72)}},
      {"keypad Enter in application mode", "\x1bOM", {K(13)}},
      {"keypad digit in application mode", "\x1bOr", {K('2')}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.events) << c.what;
}

TEST(TerminalInput, UnknownOrBrokenSequencesLeaveNoStrayCharacters) {
  // The trailing z or a is a sentinel: it must come out as itself, which shows that skipping
  // stopped at the right byte. A complete but meaningless sequence is swallowed up to its final
  // byte; a broken one ends at the byte that breaks it, and that byte is then decoded afresh, so
  // Esc [ 1 Esc [ A still yields Up.
  const std::vector<Case> cases = {
      {"unknown CSI", "\x1b[99~a", {K('a')}},
      {"private mode report", "\x1b[?1;2cz", {K('z')}},
      {"intermediate bytes", "\x1b[1 qz", {K('z')}},
      {"focus in", "\x1b[Iz", {K('z')}},
      {"bracketed paste markers, text kept", "\x1b[200~ab\x1b[201~", {K('a'), K('b')}},
      {"kitty key report", "\x1b[97;5uz", {K('z')}},
      {"CSI broken off by a control byte: the byte counts", "\x1b[1;\r", {K(13)}},
      {"CSI broken off by Esc", "\x1b[1\x1b[A", {X(72)}},
      {"unfinished CSI at the end", "q\x1b[1;5", {K('q')}},
      {"Alt with punctuation the keyboard lacks", "\x1b!z", {K('z')}},
      {"stray UTF-8 continuation byte", "\x80z", {K('z')}},
      {"UTF-8 broken off", "\xd0z", {K('z')}},
      {"UTF-8 cut at the end", "z\xd0", {K('z')}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.events) << c.what;

}

// Feeds bytes one read of `chunk` bytes at a time, all at t = 0, then lets any
// held-back bytes expire.
std::vector<InputEvent> decode_in_pieces(const std::string& bytes, std::size_t chunk) {
  InputDecoder d;
  std::vector<InputEvent> out;
  // chunk must be at least 1, or i would never advance. The last piece may be shorter, since
  // substr stops at the end of the string.
  for (std::size_t i = 0; i < bytes.size(); i += chunk) d.feed(bytes.substr(i, chunk), 0, out);
  d.expire(1'000'000, out);
  return out;
}

TEST(TerminalInput, EscapeStringsAreDroppedWholeHoweverTheyArrive) {
  // A hundred parameter bytes are more than the decoder will interpret: it must skip to the final
  // byte without taking the sequence for a key, and without letting the digits out as typed
  // characters.
  const std::string long_csi = "\x1b[" + std::string(100, '1');
  const std::string long_ss3 = "\x1bO" + std::string(100, ';');
  // The same two bytes open a string and spell an Alt key, so what follows decides. Esc X with
  // text and an ST is dropped here, while Esc X alone is Alt+Shift+X in the keys table.
  const std::vector<Case> cases = {
      {"colour reply ended by BEL", "a\x1b]11;rgb:0000/0000/0000\x07z", {K('a'), K('z')}},
      {"colour reply ended by ST", "a\x1b]10;rgb:ffff/ffff/ffff\x1b\\z", {K('a'), K('z')}},
      {"window title report", "\x1b]l" + std::string(300, 'T') + "\x1b\\z", {K('z')}},
      {"DCS capability reply", "\x1bP1+r524742=382F382F38\x1b\\z", {K('z')}},
      {"APC graphics reply", "\x1b_Gi=1;OK\x1b\\z", {K('z')}},
      {"PM", "\x1b^private\x07z", {K('z')}},
      {"SOS", "\x1bXstart of string\x1b\\z", {K('z')}},
      {"string with Cyrillic and controls inside", "\x1b]2;Жж\r\n\x7f\x07z", {K('z')}},
      // No terminal breaks a string off: one broken off was typed, Alt+] and keys.
      {"string broken off by CAN", "\x1b]11;rgb\x18z",
       {X(27), K('1'), K('1'), K(';'), K('r'), K('g'), K('b'), K(24), K('z')}},
      {"string broken off by a key sequence", "\x1b]11;rgb\x1b[Az",
       {X(27), K('1'), K('1'), K(';'), K('r'), K('g'), K('b'), X(72), K('z')}},
      {"two strings in a row", "\x1b]11;a\x07\x1bP1$r0m\x1b\\z", {K('z')}},
      {"overlong CSI up to its final byte", long_csi + "~z", {K('z')}},
      {"overlong CSI that would read as a key", "\x1b[" + std::string(100, ';') + "Az", {K('z')}},
      {"overlong CSI with intermediates", long_csi + " qz", {K('z')}},
      {"overlong CSI broken off by a control byte", long_csi + "\rz", {K(13), K('z')}},
      {"overlong CSI broken off by Esc", long_csi + "\x1b[Bz", {X(80), K('z')}},
      {"overlong SS3 up to its final byte", long_ss3 + "Pz", {K('z')}},
      {"Alt+] alone is still the key", "\x1b]", {X(27)}},
      {"Alt+Shift+P alone", "\x1bP", {X(25)}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode(c.bytes), c.events) << c.what << ", in one read";
    // One byte per read parts every sequence at every point; 2, 3 and 7 shift where the cuts fall;
    // 64 still cuts inside the strings of 100 and 300 bytes.
    for (std::size_t chunk : {1u, 2u, 3u, 7u, 64u})
      EXPECT_EQ(decode_in_pieces(c.bytes, chunk), c.events) << c.what << ", in reads of " << chunk;
  }
}

TEST(TerminalInput, EscapeStringSplitAtEveryPointGivesTheSameEvents) {
  // In order: a, a string ended by ST, Ctrl+Right, a string ended by BEL, a left press at 10,5,
  // and z. Six items give four events, because both strings vanish.
  const std::string bytes = "a\x1b]11;rgb:0000/0000/0000\x1b\\\x1b[1;5C\x1bP1+r\x07\x1b[<0;10;5Mz";
  const auto whole = decode(bytes);
  // Fatal on failure, since whole is the reference for every cut below.
  ASSERT_EQ(whole, (std::vector<InputEvent>{K('a'), X(116), M(10, 5, 1), K('z')}));
  // From 1 to size - 1, so that neither read is empty.
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    InputDecoder d;
    std::vector<InputEvent> out;
    d.feed(bytes.substr(0, cut), 0, out);
    d.feed(bytes.substr(cut), 0, out);
    d.expire(1'000'000, out);
    EXPECT_EQ(out, whole) << "cut at " << cut;
  }
}

// Bytes as they arrive over time; the decoder is driven as the host drives
// it: what is due is settled at its deadline before the next bytes are read,
// and everything at the end.
struct Timed {
  // Microseconds. Times must not decrease within a case, as each read first settles what fell due
  // before it.
  std::uint64_t at_us;
  std::string bytes;
};

std::vector<InputEvent> decode_timed(const std::vector<Timed>& reads) {
  // The escape delay is fixed at 25 ms, so the gaps in the cases do not depend on the default: 10
  // ms falls within it, 50 ms and 100 ms after it.
  InputDecoder d(25000);
  std::vector<InputEvent> out;
  for (const Timed& r : reads) {
    // A deadline equal to the read's own time is settled first. The loop is needed because
    // settling one deadline may leave another that is also due.
    for (auto due = d.deadline(); due && *due <= r.at_us;) {
      d.expire(*due, out);
      const auto next = d.deadline();
      // Without this, a deadline that expire did not move would keep the loop running forever.
      if (next == due) break;
      due = next;
    }
    d.feed(r.bytes, r.at_us, out);
  }
  // One expire has to settle all that is left; a deadline still set afterwards fails the check
  // below.
  if (const auto due = d.deadline()) d.expire(*due, out);
  EXPECT_FALSE(d.deadline().has_value()) << "everything is settled by its deadline";
  return out;
}

// Esc ] (Alt+]) and a quick key look like the start of a terminal's string:
// unless BEL or ST ends it in time, the keys come out and nothing typed later
// is lost. Every skipping state ends by its deadline.
TEST(TerminalInput, SkippedStringsAndSequencesEndByTheirDeadlines) {
  struct TimedCase {
    const char* what;
    std::vector<Timed> reads;
    std::vector<InputEvent> events;
  };
  // Length decides what becomes of an unended string: a short one is replayed as the keys it may
  // have been, beginning with X(27) for Esc ], while one of 5000 bytes cannot have been typed and
  // is dropped.
  const std::vector<TimedCase> cases = {
      {"Esc ] then a key 10 ms later, more keys 1 s and 7 s later",
       {{0, "\x1b]"}, {10000, "a"}, {1010000, "hello\r"}, {7010000, "x"}},
       {X(27), K('a'), K('h'), K('e'), K('l'), K('l'), K('o'), K(13), K('x')}},
      {"Esc ] then a key 10 ms later, and nothing more", {{0, "\x1b]"}, {10000, "a"}}, {X(27), K('a')}},
      {"keys typed into the would-be string come out too",
       {{0, "\x1b]a"}, {300000, "bc"}}, {X(27), K('a'), K('b'), K('c')}},
      {"Esc P and a string ended by ST, split over reads",
       {{0, "\x1bP1$r0m"}, {2000, "\x1b"}, {3000, "\\"}, {4000, "z"}}, {K('z')}},
      {"Esc ] and a string ended by BEL", {{0, "\x1b]11;rgb:0/0/0\x07"}, {5000, "z"}}, {K('z')}},
      {"a lone Esc ]", {{0, "\x1b]"}}, {X(27)}},
      {"a lone Esc P, then a key after the delay", {{0, "\x1bP"}, {100000, "q"}}, {X(25), K('q')}},
      {"Esc ] a, then the Esc key on its own", {{0, "\x1b]a"}, {50000, "\x1b"}}, {X(27), K('a'), K(27)}},
      {"a string unended past the bound, then a key",
       {{0, "\x1b]11;rgb"}, {2000000, "z"}},
       {X(27), K('1'), K('1'), K(';'), K('r'), K('g'), K('b'), K('z')}},
      {"a terminal's long string unended past the bound is dropped",
       {{0, "\x1b]" + std::string(5000, 'T')}, {2000000, "z"}}, {K('z')}},
      {"an overlong sequence is skipped only until a pause",
       {{0, "\x1b[" + std::string(100, '1')}, {100000, "a"}}, {K('a')}},
      {"an overlong SS3 is skipped only until a pause",
       {{0, "\x1bO" + std::string(100, ';')}, {100000, "b"}}, {K('b')}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_timed(c.reads), c.events) << c.what;
}

// The host sleeps until the decoder's deadline: a would-be string's keys come
// out by its bound without any more input, and a held Esc by the escape delay.
TEST(TerminalInput, ADeadlineIsAlwaysSetWhileBytesAreHeld) {
  InputDecoder d(25000);
  std::vector<InputEvent> out;
  d.feed("\x1b]", 0, out);
  d.feed("a", 10000, out);
  ASSERT_TRUE(d.deadline().has_value());
  // An upper limit only: the bound may be counted from the first byte or from the latest.
  EXPECT_LE(*d.deadline(), 10000 + InputDecoder::STRING_BOUND_US);
  d.expire(*d.deadline(), out);
  EXPECT_EQ(out, (std::vector<InputEvent>{X(27), K('a')}));

  // The decoder appends to out, so earlier events must be cleared before the next comparison.
  out.clear();
  d.feed("\x1b]x\x1b", 2000000, out);
  ASSERT_TRUE(d.deadline().has_value());
  EXPECT_EQ(*d.deadline(), 2025000u) << "an Esc that may start ST waits the escape delay only";
  d.expire(*d.deadline(), out);
  EXPECT_EQ(out, (std::vector<InputEvent>{X(27), K('x'), K(27)}));
  EXPECT_FALSE(d.deadline().has_value());
}

TEST(TerminalInput, EscapeDelayComesFromEscdelayInRange) {
  using platform::terminal::escape_delay_us;
  // The value is in milliseconds and the result in microseconds: "100" gives 100000. Only 0 to
  // 1000 is accepted; "1001", a number too large for 64 bits, and text that is not digits
  // throughout, such as "10ms" or " 10", fall back to 25000 and are not read in part.
  const std::vector<std::pair<const char*, std::uint64_t>> cases = {
      {nullptr, 25000},   {"", 25000},         {"0", 0},          {"1", 1000},
      {"100", 100000},    {"1000", 1000000},   {"1001", 25000},   {"2147483647", 25000},
      {"99999999999999999999999", 25000},      {"-5", 25000},     {"10ms", 25000},
      {" 10", 25000},     {"abc", 25000},
  };
  for (const auto& [value, us] : cases) EXPECT_EQ(escape_delay_us(value), us) << (value ? value : "(unset)");
}

// Malformed UTF-8 that decodes to a code point all the same: an overlong NUL
// used to become key 0, which the console reads as the start of an extended
// key, so that the next key turned into a function key.
TEST(TerminalInput, OverlongAndSurrogateFormsAreDroppedWhole) {
  // Each bad form decodes to a number that looks usable: e0 90 b6 works out to U+0436, the same
  // zhe that d0 b6 spells properly. The check therefore has to look at the length used, not only
  // at the result. The last case keeps it from going too far: proper two-byte and three-byte forms
  // must still give 166 and 16.
  const std::vector<Case> cases = {
      {"overlong NUL, then ';' (scan code of F1)", "\xc0\x80;", {K(';')}},
      {"overlong Ctrl+A", "\xc0\x81z", {K('z')}},
      {"overlong 'A'", "\xc1\x81z", {K('z')}},
      {"three-byte overlong NUL", "\xe0\x80\x80z", {K('z')}},
      {"three-byte overlong zhe", "\xe0\x90\xb6z", {K('z')}},
      {"four-byte overlong", "\xf0\x80\x80\x80z", {K('z')}},
      {"surrogate", "\xed\xa0\x80z", {K('z')}},
      {"past U+10FFFF", "\xf4\x90\x80\x80z", {K('z')}},
      {"shortest forms still read", "\xd0\xb6\xe2\x96\xba", {K(166), K(16)}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.events) << c.what;
}

TEST(TerminalInput, EscapeWaitsForTheRestOfASequence) {
  InputDecoder d(25000);
  std::vector<InputEvent> out;
  d.feed("\x1b", 1000, out);
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(d.deadline().has_value());
  // 1000 + 25000: the delay runs from the time of the read.
  EXPECT_EQ(*d.deadline(), 26000u);
  d.expire(25999, out);
  EXPECT_TRUE(out.empty()) << "too early";
  d.feed("[1", 2000, out);  // a sequence split over reads
  d.feed("5~", 3000, out);
  EXPECT_EQ(out, std::vector<InputEvent>{X(63)});
  EXPECT_FALSE(d.deadline().has_value());

  out.clear();
  d.feed("\x1b", 10000, out);
  // Exactly 10000 + 25000, so a deadline counts as reached at its own time, not only after it.
  d.expire(35000, out);
  EXPECT_EQ(out, std::vector<InputEvent>{K(27)}) << "a lone Esc after the delay";

  out.clear();
  d.feed("\x1b", 40000, out);  // Esc, and a key long after it: not Alt+key
  // No expire comes between the two reads. The Esc fell due at 65000, so feed itself must settle
  // it before it looks at the new byte.
  d.feed("a", 140000, out);
  EXPECT_EQ(out, (std::vector<InputEvent>{K(27), K('a')}));

  out.clear();
  d.feed("\x1bO", 150000, out);  // Alt+O, or SS3 whose rest never came
  d.expire(180000, out);
  EXPECT_EQ(out, std::vector<InputEvent>{X(24)});

  out.clear();
  d.feed("\xd0", 190000, out);  // UTF-8 split over reads
  d.feed("\xb6", 191000, out);
  EXPECT_EQ(out, std::vector<InputEvent>{K(166)});
}

TEST(TerminalInput, PointerReportsTrackTheButtonsHeld) {
  // In SGR reports the first number names the button (0 left, 1 middle, 2 right), 32 is added for
  // motion, and M or m tells press from release. X10 adds 32 to each value: '*' is 42, column 10;
  // '%' is 37, row 5; '#' is 35, code 3, a release that names no button. A press outside 80 by 25
  // is ignored, but a drag or release is clamped, so 120;40 becomes 80,25.
  const std::vector<Case> cases = {
      {"SGR left press and release", "\x1b[<0;10;5M\x1b[<0;10;5m", {M(10, 5, 1), M(10, 5, 0)}},
      {"SGR right button", "\x1b[<2;1;1M", {M(1, 1, 2)}},
      {"SGR middle button", "\x1b[<1;80;25M", {M(80, 25, 4)}},
      {"SGR drag", "\x1b[<0;3;3M\x1b[<32;4;3M\x1b[<0;4;3m", {M(3, 3, 1), M(4, 3, 1), M(4, 3, 0)}},
      {"two buttons held", "\x1b[<0;5;5M\x1b[<2;5;5M\x1b[<0;5;5m", {M(5, 5, 1), M(5, 5, 3), M(5, 5, 2)}},
      {"modifier keys ignored", "\x1b[<16;7;8M", {M(7, 8, 1)}},
      {"X10 press and release", "\x1b[M *%\x1b[M#*%", {M(10, 5, 1), M(10, 5, 0)}},
      {"X10 right press", "\x1b[M\"!!", {M(1, 1, 2)}},
      {"press off the screen is ignored", "\x1b[<0;81;5M\x1b[<0;10;26M", {}},
      {"drag off the screen is clamped", "\x1b[<0;80;25M\x1b[<32;120;40M\x1b[<0;120;40m",
       {M(80, 25, 1), M(80, 25, 1), M(80, 25, 0)}},
      {"zero coordinates are clamped", "\x1b[<0;1;1M\x1b[<32;0;0M", {M(1, 1, 1), M(1, 1, 1)}},
      {"SGR report with a missing field", "\x1b[<0;10Mz", {K('z')}},
      {"extra buttons (back, forward) are not the left or right one", "\x1b[<128;10;5M\x1b[<129;10;5M",
       {}},
      {"X10 extra button", "\x1b[M\xa0*%", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.events) << c.what;

  // A wheel notch is the Up or Down key wherever the pointer is, and no button.
  const std::vector<Case> wheel = {
      {"SGR notch up, down", "\x1b[<64;10;5M\x1b[<65;10;5M", {X(72), X(80)}},
      {"X10 notch up, down", "\x1b[M`*%\x1b[Ma*%", {X(72), X(80)}},
      {"with Ctrl held, off the screen", "\x1b[<80;120;40M", {X(72)}},
      {"sideways notches mean nothing", "\x1b[<66;10;5M\x1b[<67;10;5Mz", {K('z')}},
      {"a notch while dragging leaves the button held", "\x1b[<0;10;5M\x1b[<65;10;5M\x1b[<32;11;5M",
       {M(10, 5, 1), X(80), M(11, 5, 1)}},
  };
  // A notch has 64 in its button number: 64 is up, 65 down, and 80 is up with 16 added for Ctrl.
  // In X10 form '`' is 96 - 32 = 64.
  for (const auto& c : wheel) EXPECT_EQ(decode(c.bytes), c.events) << c.what;

  // A release off the screen still lets go of the button.
  InputDecoder d;
  // The result is not needed; the call only leaves the left button held in d.
  decode("\x1b[<0;10;5M", d);
  // Only the column is out of range, so 200 becomes 80 and row 5 stays.
  EXPECT_EQ(decode("\x1b[<0;200;5m", d), std::vector<InputEvent>{M(80, 5, 0)});
  EXPECT_EQ(d.buttons(), 0u);
}

}  // namespace
