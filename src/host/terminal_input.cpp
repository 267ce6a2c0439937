// SPDX-License-Identifier: MIT
#include "host/terminal_input.hpp"

#include <algorithm>
#include <array>

#include "common/cp866.hpp"

namespace platform::terminal {

namespace {

// More than anyone types within STRING_BOUND_US: a string this long is a terminal's.
constexpr std::size_t STRING_KEPT_MAX = 4096;

constexpr std::size_t MAX_SEQUENCE = 64;  // longer unfinished sequences are garbage
constexpr int COLUMNS = 80, ROWS = 25;

unsigned char at(const std::string& s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

enum Named { UP, DOWN, LEFT, RIGHT, HOME, END, PGUP, PGDN, INS, DEL, F1 };

// Scan codes of a key alone and with Shift, Ctrl or Alt.
struct Scans {
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr std::array<Scans, 22> SCANS = {{
    {72, 72, 141, 152},   // Up
    {80, 80, 145, 160},   // Down
    {75, 75, 115, 155},   // Left
    {77, 77, 116, 157},   // Right
    {71, 71, 119, 151},   // Home
    {79, 79, 117, 159},   // End
    {73, 73, 132, 153},   // PgUp
    {81, 81, 118, 161},   // PgDn
    {82, 82, 146, 162},   // Ins
    {83, 83, 147, 163},   // Del
    {59, 84, 94, 104},    {60, 85, 95, 105},  {61, 86, 96, 106},  {62, 87, 97, 107},
    {63, 88, 98, 108},    {64, 89, 99, 109},  {65, 90, 100, 110}, {66, 91, 101, 111},
    {67, 92, 102, 112},   {68, 93, 103, 113},  // F1 … F10
    {133, 135, 137, 139},  // F11
    {134, 136, 138, 140},  // F12
}};

constexpr InputEvent plain(int key) { return InputEvent::extended(SCANS[static_cast<std::size_t>(key)].plain); }

constexpr std::array<KeyCapability, 29> KEY_CAPABILITIES = {{
    {"kf1", plain(F1)},      {"kf2", plain(F1 + 1)},  {"kf3", plain(F1 + 2)},  {"kf4", plain(F1 + 3)},
    {"kf5", plain(F1 + 4)},  {"kf6", plain(F1 + 5)},  {"kf7", plain(F1 + 6)},  {"kf8", plain(F1 + 7)},
    {"kf9", plain(F1 + 8)},  {"kf10", plain(F1 + 9)}, {"kf11", plain(F1 + 10)}, {"kf12", plain(F1 + 11)},
    {"kcuu1", plain(UP)},    {"kcud1", plain(DOWN)},  {"kcub1", plain(LEFT)},  {"kcuf1", plain(RIGHT)},
    {"khome", plain(HOME)},  {"kend", plain(END)},    {"kich1", plain(INS)},   {"kdch1", plain(DEL)},
    {"kpp", plain(PGUP)},    {"knp", plain(PGDN)},    {"kcbt", InputEvent::extended(15)},
    // The keypad in application mode: its corners are the cursor keys printed on them.
    {"ka1", plain(HOME)},    {"ka3", plain(PGUP)},    {"kc1", plain(END)},     {"kc3", plain(PGDN)},
    {"kb2", std::nullopt},   {"kent", InputEvent::key(13)},
}};

// The cursor and F1–F4 keys that CSI and SS3 sequences end with; −1 for other letters.
int letter_key(unsigned char f) {
  switch (f) {
    case 'A': return UP;
    case 'B': return DOWN;
    case 'C': return RIGHT;
    case 'D': return LEFT;
    case 'H': return HOME;
    case 'F': return END;
    case 'P': case 'Q': case 'R': case 'S': return F1 + (f - 'P');
    default: return -1;
  }
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
void named(int key, int modifier, std::vector<InputEvent>& out) {
  const int m = modifier > 1 ? modifier - 1 : 0;
  const Scans& s = SCANS[static_cast<std::size_t>(key)];
  out.push_back(InputEvent::extended((m & 4) ? s.ctrl : (m & 10) ? s.alt : (m & 1) ? s.shift : s.plain));
}

// Scan code of Alt with an ASCII character, 0 if the keyboard has none.
constexpr std::uint8_t alt_scan(char c) {
  constexpr std::string_view letters_top = "qwertyuiop[]";   // 16 …
  constexpr std::string_view letters_mid = "asdfghjkl;'`";   // 30 …
  constexpr std::string_view letters_low = "\\zxcvbnm,./";   // 43 …
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (auto p = letters_top.find(c); p != std::string_view::npos) return static_cast<std::uint8_t>(16 + p);
  if (auto p = letters_mid.find(c); p != std::string_view::npos) return static_cast<std::uint8_t>(30 + p);
  if (auto p = letters_low.find(c); p != std::string_view::npos) return static_cast<std::uint8_t>(43 + p);
  if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(120 + (c - '1'));
  if (c == '0') return 129;
  if (c == '-') return 130;
  if (c == '=') return 131;
  return 0;
}

// The Latin key under a Cyrillic letter of the standard Russian layout, so that
// Alt gives the same scan code in either layout.
constexpr char latin_key(char32_t c) {
  constexpr std::u32string_view cyr = U"йцукенгшщзхъфывапролджэячсмитьбюё";
  constexpr std::string_view lat = "qwertyuiop[]asdfghjkl;'zxcvbnm,.`";
  if (c >= U'А' && c <= U'Я') c += 0x20;
  if (c == U'Ё') c = U'ё';
  const auto p = cyr.find(c);
  return p == std::u32string_view::npos ? '\0' : lat[p];
}

// One UTF-8 character at s[i]: its length (0 = not complete yet) and code
// point (U+FFFD for a broken one; its length is then the bytes to drop).
std::size_t utf8_item(const std::string& s, std::size_t i, char32_t& cp) {
  const unsigned char b0 = at(s, i);
  const std::size_t len = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
  cp = 0xFFFD;
  if (len == 0) return 1;
  if (len == 1) {
    cp = b0;
    return 1;
  }
  char32_t c = b0 & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    if (i + k >= s.size()) return 0;
    const unsigned char b = at(s, i + k);
    if ((b & 0xC0) != 0x80) return k;
    c = (c << 6) | (b & 0x3F);
  }
  // An overlong form (C0 80 for NUL), a surrogate or a value past U+10FFFF is
  // dropped whole: read as a character it would give control codes, and a NUL
  // key would be taken for the first byte of an extended key.
  constexpr char32_t SHORTEST[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < SHORTEST[len] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return len;
  cp = c;
  return len;
}

// Numbers of a parameter string "1;5" (an empty one counts as 0); false if it
// holds anything else.
bool numbers(std::string_view p, std::vector<int>& out) {
  out.assign(1, 0);
  for (char c : p) {
    if (c == ';') {
      out.push_back(0);
    } else if (c >= '0' && c <= '9') {
      int& n = out.back();
      if (n < 100000) n = n * 10 + (c - '0');
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::span<const KeyCapability> key_capabilities() { return KEY_CAPABILITIES; }

void InputDecoder::set_key_strings(std::vector<KeyString> keys) {
  const auto unusable = [](const KeyString& k) {
    const std::string_view b = k.bytes;
    return b.size() < 2 || b[0] != '\x1b' || b == "\x1b[" || b == "\x1bO" || b.starts_with("\x1b[M") ||
           b.starts_with("\x1b[<");
  };
  std::erase_if(keys, unusable);
  // Longest first, so that a string that begins another is tried after it; of
  // two equal strings the one given first is kept.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const KeyString& a, const KeyString& b) { return a.bytes.size() > b.bytes.size(); });
  keys_.clear();
  for (KeyString& k : keys)
    if (std::none_of(keys_.begin(), keys_.end(), [&](const KeyString& kept) { return kept.bytes == k.bytes; }))
      keys_.push_back(std::move(k));
}

std::optional<std::size_t> InputDecoder::parse_key_string(std::vector<InputEvent>& out, bool final_chance) {
  bool may_grow = false;  // pending_ is the start of a longer key string
  for (const KeyString& k : keys_) {
    if (pending_.size() < k.bytes.size()) {
      may_grow = may_grow || k.bytes.starts_with(pending_);
      continue;
    }
    if (!std::string_view(pending_).starts_with(k.bytes)) continue;
    if (may_grow && !final_chance) return std::nullopt;
    if (k.event) out.push_back(*k.event);
    return k.bytes.size();
  }
  if (may_grow && !final_chance) return std::nullopt;
  return 0;
}

std::uint64_t escape_delay_us(const char* escdelay) {
  constexpr std::uint64_t DEFAULT_MS = 25, LONGEST_MS = 1000;
  if (escdelay == nullptr || *escdelay == '\0') return DEFAULT_MS * 1000;
  std::uint64_t ms = 0;
  for (const char* p = escdelay; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return DEFAULT_MS * 1000;
    ms = ms * 10 + static_cast<std::uint64_t>(*p - '0');
    if (ms > LONGEST_MS) return DEFAULT_MS * 1000;
  }
  return ms * 1000;
}

void InputDecoder::feed(std::string_view bytes, std::uint64_t now_us, std::vector<InputEvent>& out) {
  if (bytes.empty()) return;
  expire(now_us, out);  // what was held back too long is settled before the new bytes count
  pending_.append(bytes);
  last_byte_us_ = now_us;
  settle(false, out);
}

void InputDecoder::settle(bool final_chance, std::vector<InputEvent>& out) {
  while (!pending_.empty()) {
    if (skip_ != Skip::None) {
      if (!skip(final_chance, out)) break;
      continue;
    }
    const std::size_t n = parse(out, final_chance);
    if (n == 0) {
      if (!final_chance) break;
      pending_.clear();  // an item that can never be completed
      break;
    }
    pending_.erase(0, n);
  }
}

void InputDecoder::unstring(std::vector<InputEvent>& out) {
  skip_ = Skip::None;
  if (string_too_long_ || string_.size() < 2) {
    string_.clear();
    string_too_long_ = false;
    return;
  }
  const std::string typed = std::move(string_);
  string_.clear();
  std::string rest = std::move(pending_);
  pending_ = typed.substr(0, 2);
  parse_alt(out, true);
  pending_ = typed.substr(2) + rest;
}

bool InputDecoder::skip(bool final_chance, std::vector<InputEvent>& out) {
  // The bytes of a string that are skipped stay in string_ while it may yet
  // turn out to have been typed.
  const auto keep = [this](std::size_t n) {
    if (string_too_long_) return;
    string_.append(pending_, 0, n);
    if (string_.size() > STRING_KEPT_MAX) {
      string_.clear();
      string_too_long_ = true;
    }
  };
  std::size_t i = 0;
  while (i < pending_.size() && skip_ != Skip::None) {
    const unsigned char b = at(pending_, i);
    switch (skip_) {
      case Skip::CsiParameters:
      case Skip::CsiIntermediates:
        if (b >= 0x30 && b <= 0x3F && skip_ == Skip::CsiParameters) {
          ++i;
        } else if (b >= 0x20 && b <= 0x2F) {
          skip_ = Skip::CsiIntermediates;
          ++i;
        } else {
          skip_ = Skip::None;
          if (b >= 0x40 && b <= 0x7E) ++i;  // the final byte; anything else starts anew
        }
        break;
      case Skip::Ss3:
        if ((b >= '0' && b <= '9') || b == ';') {
          ++i;
        } else {
          skip_ = Skip::None;
          if (b >= 0x20 && b < 0x7F) ++i;
        }
        break;
      case Skip::String:
        if (b == 0x07 || (b == 0x1B && i + 1 < pending_.size() && at(pending_, i + 1) == '\\')) {
          // BEL or ST ends it: a terminal's string, dropped whole.
          skip_ = Skip::None;
          string_.clear();
          string_too_long_ = false;
          i += b == 0x07 ? 1 : 2;
        } else if (b == 0x1B && i + 1 == pending_.size() && !final_chance) {
          keep(i);
          pending_.erase(0, i);
          return false;  // ST, or Esc and something else
        } else if (b == 0x1B || b == 0x18 || b == 0x1A) {
          // Broken off (Esc and anything else, CAN, SUB): no terminal sends
          // that, so it was typed. Its bytes are read again as keys, the
          // byte that broke it off with them.
          keep(i);
          pending_.erase(0, i);
          unstring(out);
          return true;
        } else {
          ++i;
        }
        break;
      case Skip::None: break;
    }
  }
  if (skip_ == Skip::String) keep(i);
  pending_.erase(0, i);
  return true;
}

std::optional<std::uint64_t> InputDecoder::deadline() const {
  const std::uint64_t pause = last_byte_us_ + escape_delay_us_;
  if (skip_ == Skip::String) {
    const std::uint64_t bound = string_start_us_ + STRING_BOUND_US;
    return pending_.empty() ? bound : std::min(bound, pause);  // held: an Esc that may start ST
  }
  if (pending_.empty() && skip_ == Skip::None) return std::nullopt;
  return pause;
}

void InputDecoder::expire(std::uint64_t now_us, std::vector<InputEvent>& out) {
  if (skip_ == Skip::String && now_us >= string_start_us_ + STRING_BOUND_US) {
    unstring(out);  // no terminal's string takes this long: it was typed
    settle(false, out);
  }
  if (now_us < last_byte_us_ + escape_delay_us_) return;
  if (skip_ == Skip::String && pending_.empty()) return;  // the string may go on until its bound
  // An overlong sequence is skipped no further than a pause.
  if (skip_ != Skip::String) skip_ = Skip::None;
  settle(true, out);
}

std::size_t InputDecoder::parse(std::vector<InputEvent>& out, bool final_chance) {
  const unsigned char b0 = at(pending_, 0);
  if (b0 == 0x1B && !keys_.empty()) {
    const auto n = parse_key_string(out, final_chance);
    if (!n) return 0;
    if (*n != 0) return *n;
  }
  if (b0 == 0x1B) {
    if (pending_.size() == 1) {
      if (!final_chance) return 0;
      out.push_back(InputEvent::key(27));
      return 1;
    }
    const unsigned char b1 = at(pending_, 1);
    if (b1 == '[' || b1 == 'O') {
      if (pending_.size() == 2) {
        if (!final_chance) return 0;
        if (auto s = alt_scan(static_cast<char>(b1))) out.push_back(InputEvent::extended(s));
        return 2;
      }
      const std::size_t n = b1 == '[' ? parse_csi(out) : parse_ss3(out);
      return n == 0 && final_chance ? pending_.size() : n;
    }
    if (b1 == 0x1B) {  // Esc, then whatever the second Esc starts
      out.push_back(InputEvent::key(27));
      return 1;
    }
    // OSC, DCS, APC, PM, SOS: a string up to BEL or ST when more follows at once;
    // alone, the Alt key it also is.
    if (b1 == ']' || b1 == 'P' || b1 == '_' || b1 == '^' || b1 == 'X') {
      if (pending_.size() > 2) {
        skip_ = Skip::String;
        string_.assign(pending_, 0, 2);
        string_too_long_ = false;
        string_start_us_ = last_byte_us_;
        return 2;
      }
      if (!final_chance) return 0;
    }
    return parse_alt(out, final_chance);
  }
  if (b0 < 0x80) {
    if (b0 == 0x7F)
      out.push_back(InputEvent::key(8));  // the Backspace key of most terminals
    else if (b0 == 0)
      out.push_back(InputEvent::extended(3));  // Ctrl+Space / Ctrl+@
    else
      out.push_back(InputEvent::key(b0));
    return 1;
  }
  char32_t cp = 0;
  const std::size_t len = utf8_item(pending_, 0, cp);
  if (len == 0) return final_chance ? pending_.size() : 0;
  if (const int code = cp866::from_unicode(cp); cp != 0xFFFD && code >= 0)
    out.push_back(InputEvent::key(static_cast<std::uint8_t>(code)));
  return len;
}

std::size_t InputDecoder::parse_alt(std::vector<InputEvent>& out, bool final_chance) {
  const unsigned char b1 = at(pending_, 1);
  if (b1 < 0x20 || b1 == 0x7F) {
    switch (b1) {
      case 0x7F:
      case 8: out.push_back(InputEvent::extended(14)); return 2;   // Alt+Backspace
      case 9: out.push_back(InputEvent::extended(165)); return 2;  // Alt+Tab
      case 13: out.push_back(InputEvent::extended(28)); return 2;  // Alt+Enter
      default: out.push_back(InputEvent::key(27)); return 1;       // Esc, then the control key
    }
  }
  char32_t cp = 0;
  const std::size_t len = utf8_item(pending_, 1, cp);
  if (len == 0) return final_chance ? pending_.size() : 0;
  const char latin = cp < 0x80 ? static_cast<char>(cp) : latin_key(cp);
  if (const auto s = alt_scan(latin)) out.push_back(InputEvent::extended(s));
  return 1 + len;
}

std::size_t InputDecoder::parse_csi(std::vector<InputEvent>& out) {
  const std::size_t size = pending_.size();
  const unsigned char c = at(pending_, 2);
  if (c == 'M') {  // X10 pointer report: three bytes, each value + 32
    if (size < 6) return 0;
    const int cb = at(pending_, 3) - 32, cx = at(pending_, 4) - 32, cy = at(pending_, 5) - 32;
    mouse_report(cb, cx, cy, false, false, out);
    return 6;
  }
  if (c == '[') {  // Linux console F1 … F5: ESC [ [ A … E
    if (size < 4) return 0;
    const unsigned char f = at(pending_, 3);
    if (f >= 'A' && f <= 'E') named(F1 + (f - 'A'), 1, out);
    return 4;
  }
  std::size_t j = 2;
  while (j < size && at(pending_, j) >= 0x30 && at(pending_, j) <= 0x3F) ++j;
  const std::size_t params_end = j;
  while (j < size && at(pending_, j) >= 0x20 && at(pending_, j) <= 0x2F) ++j;
  if (j >= size) {
    if (size <= MAX_SEQUENCE) return 0;
    // Too long to keep: dropped as it comes, up to its final byte.
    skip_ = params_end < size ? Skip::CsiIntermediates : Skip::CsiParameters;
    return size;
  }
  const unsigned char f = at(pending_, j);
  if (f < 0x40 || f > 0x7E) return j;  // broken off: drop it, the stray byte starts anew
  if (params_end != j) return j + 1;   // intermediate bytes: nothing we know
  if (j > MAX_SEQUENCE) return j + 1;  // garbage, as when it comes in pieces
  const std::string_view params(pending_.data() + 2, params_end - 2);

  if (!params.empty() && params[0] == '<') {  // SGR pointer report: ESC [ < b ; x ; y M|m
    std::vector<int> n;
    if ((f == 'M' || f == 'm') && numbers(params.substr(1), n) && n.size() == 3)
      mouse_report(n[0], n[1], n[2], f == 'm', true, out);
    return j + 1;
  }
  std::vector<int> n;
  if (!numbers(params, n)) return j + 1;  // private or sub-parameters: not a key
  const int p1 = n[0];
  const int mod = n.size() > 1 ? n[1] : 1;
  if (const int key = letter_key(f); key >= 0) {
    named(key, mod, out);
    return j + 1;
  }
  switch (f) {
    case 'Z': out.push_back(InputEvent::extended(15)); break;  // Shift+Tab
    case '~': {
      int key = -1;
      switch (p1) {
        case 1: case 7: key = HOME; break;
        case 2: key = INS; break;
        case 3: key = DEL; break;
        case 4: case 8: key = END; break;
        case 5: key = PGUP; break;
        case 6: key = PGDN; break;
        case 11: case 12: case 13: case 14: case 15: key = F1 + (p1 - 11); break;
        case 17: case 18: case 19: case 20: case 21: key = F1 + 5 + (p1 - 17); break;
        case 23: case 24: key = F1 + 10 + (p1 - 23); break;
        default: break;
      }
      if (key >= 0) named(key, mod, out);
      break;
    }
    default: break;
  }
  return j + 1;
}

std::size_t InputDecoder::parse_ss3(std::vector<InputEvent>& out) {
  const std::size_t size = pending_.size();
  std::size_t j = 2;
  while (j < size && ((at(pending_, j) >= '0' && at(pending_, j) <= '9') || at(pending_, j) == ';')) ++j;
  if (j >= size) {
    if (size <= MAX_SEQUENCE) return 0;
    skip_ = Skip::Ss3;
    return size;
  }
  const unsigned char f = at(pending_, j);
  if (f < 0x20 || f == 0x7F || f >= 0x80) return j;  // broken off
  if (j > MAX_SEQUENCE) return j + 1;
  std::vector<int> n;
  numbers(std::string_view(pending_.data() + 2, j - 2), n);
  const int mod = n.back() > 0 ? n.back() : 1;
  if (const int key = letter_key(f); key >= 0) {
    named(key, mod, out);
    return j + 1;
  }
  switch (f) {
    case 'M': out.push_back(InputEvent::key(13)); break;  // keypad Enter
    case 'X': out.push_back(InputEvent::key('=')); break;
    default:
      if (f >= 'j' && f <= 'y')  // keypad * + , - . / 0 … 9 in application mode
        out.push_back(InputEvent::key(static_cast<std::uint8_t>("*+,-./0123456789"[f - 'j'])));
      break;
  }
  return j + 1;
}

// code: the report's button byte (0 left, 1 middle, 2 right, 3 none/release;
// +32 motion, +64 wheel, +128 extra buttons; +4/8/16 modifier keys). x, y:
// 1-based terminal cells.
void InputDecoder::mouse_report(int code, int x, int y, bool release, bool sgr, std::vector<InputEvent>& out) {
  if (code & 128) return;  // extra buttons: the driver has none
  if (code & 64) {
    // A wheel notch up or down is the Up or Down key, never a button: every
    // window already scrolls or moves on those. Sideways notches mean nothing.
    if (!release && !(code & 32) && (code & 3) < 2) named((code & 3) == 0 ? UP : DOWN, 1, out);
    return;
  }
  const bool motion = (code & 32) != 0;
  const int b = code & 3;
  const unsigned bit = b == 0 ? 1u : b == 1 ? 4u : b == 2 ? 2u : 0u;
  const bool inside = x >= 1 && x <= COLUMNS && y >= 1 && y <= ROWS;
  if (!sgr && b == 3 && !motion) {
    buttons_ = 0;  // X10 does not say which button went up
  } else if (release) {
    buttons_ &= ~bit;
  } else if (!motion) {
    if (!inside) return;  // a press off the screen is not a press on it
    buttons_ |= bit;
  }
  out.push_back(InputEvent::mouse(std::clamp(x, 1, COLUMNS), std::clamp(y, 1, ROWS), buttons_));
}

}  // namespace platform::terminal
