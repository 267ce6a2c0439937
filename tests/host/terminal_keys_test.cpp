// SPDX-License-Identifier: MIT
// The terminal's own key strings (terminfo) in the key decoder: for each of a
// handful of terminal types, every key string the installed database defines
// gives its key, whole or byte by byte, and wins over the built-in forms; the
// built-in xterm, VT220 and Linux-console forms still work beside them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "host/terminal_input.hpp"

namespace platform::terminal {
void PrintTo(const InputEvent& e, std::ostream* os);  // terminal_input_test.cpp
}  // namespace platform::terminal

namespace {

using platform::terminal::InputDecoder;
using platform::terminal::InputEvent;
using platform::terminal::KeyString;

// The raw string of capability cap in terminal type term, as tput prints it;
// empty when the type does not define it.
std::string tput(const std::string& term, const std::string& cap) {
  const std::string command = "tput -T'" + term + "' " + cap + " 2>/dev/null";
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return {};
  std::string out;
  std::array<char, 256> buf{};
  for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
  return ::pclose(p) == 0 ? out : std::string();
}

// The type's entry exists (tput answers for a capability every entry has).
bool known(const std::string& term) {
  const std::string command = "tput -T'" + term + "' longname >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The key strings of a type, read as the terminal host reads them.
std::vector<KeyString> key_strings(const std::string& term) {
  std::vector<KeyString> keys;
  for (const auto& cap : platform::terminal::key_capabilities())
    if (std::string bytes = tput(term, cap.name); !bytes.empty()) keys.push_back({bytes, cap.event});
  return keys;
}

std::vector<InputEvent> decode(InputDecoder& d, const std::string& bytes, bool byte_by_byte) {
  std::vector<InputEvent> out;
  if (byte_by_byte) {
    for (std::size_t i = 0; i < bytes.size(); ++i) d.feed(bytes.substr(i, 1), i, out);
  } else {
    d.feed(bytes, 0, out);
  }
  d.expire(1'000'000, out);
  return out;
}

std::vector<InputEvent> events(const KeyString& k) {
  return k.event ? std::vector<InputEvent>{*k.event} : std::vector<InputEvent>{};
}

class TerminfoKeys : public testing::TestWithParam<const char*> {};

TEST_P(TerminfoKeys, EveryKeyStringGivesItsKey) {
  const std::string term = GetParam();
  if (std::system("command -v tput >/dev/null 2>&1") != 0) GTEST_SKIP() << "tput is not installed";
  if (!known(term)) GTEST_SKIP() << "the terminal database has no entry " << term << " (ncurses-term)";
  const std::vector<KeyString> keys = key_strings(term);
  ASSERT_FALSE(keys.empty());
  InputDecoder d;
  d.set_key_strings(keys);
  for (const KeyString& k : keys) {
    // A type may give two capabilities one string: the first one listed is kept.
    const KeyString* first = &k;
    for (const KeyString& other : keys)
      if (other.bytes == k.bytes) {
        first = &other;
        break;
      }
    SCOPED_TRACE(testing::PrintToString(k.bytes));
    EXPECT_EQ(decode(d, k.bytes, false), events(*first));
    EXPECT_EQ(decode(d, k.bytes, true), events(*first));
    // Followed at once by a character, the key still ends where its string does.
    std::vector<InputEvent> then_x = events(*first);
    then_x.push_back(InputEvent::key('x'));
    EXPECT_EQ(decode(d, k.bytes + "x", false), then_x);
  }
  // The built-in forms stay beside the type's own: xterm's F5 and Up, VT220's
  // Home, the Linux console's F1, and Shift+Tab.
  const std::vector<InputEvent> builtin = {InputEvent::extended(63), InputEvent::extended(72),
                                           InputEvent::extended(71), InputEvent::extended(59),
                                           InputEvent::extended(15)};
  std::vector<InputEvent> want;
  std::string bytes;
  const std::array<std::string, 5> forms = {"\x1b[15~", "\x1b[A", "\x1b[1~", "\x1b[[A", "\x1b[Z"};
  for (std::size_t i = 0; i < forms.size(); ++i) {
    // Unless the type gives the same bytes another meaning.
    bool taken = false;
    for (const KeyString& k : keys) taken = taken || k.bytes == forms[i];
    if (taken) continue;
    bytes += forms[i];
    want.push_back(builtin[i]);
  }
  EXPECT_EQ(decode(d, bytes, false), want);
}

INSTANTIATE_TEST_SUITE_P(Types, TerminfoKeys,
                         testing::Values("vt100", "linux", "screen", "rxvt-unicode", "xterm-256color"),
                         [](const testing::TestParamInfo<const char*>& i) {
                           std::string name = i.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// What the database says wins: vt100's F5 … F10 are keypad sequences that the
// built-in table reads as the keypad's digits, and the Linux console's Shift+Tab
// is Esc Tab, which the built-in table reads as Alt+Tab.
TEST(TerminfoKeys, TheTypesStringsWinOverTheBuiltInForms) {
  const std::vector<KeyString> vt100 = {{"\x1bOt", InputEvent::extended(63)}, {"\x1bOx", InputEvent::extended(68)}};
  const std::vector<KeyString> linux = {{"\x1b\t", InputEvent::extended(15)}};
  InputDecoder plain;
  EXPECT_EQ(decode(plain, "\x1bOt\x1bOx\x1b\t", false),
            (std::vector<InputEvent>{InputEvent::key('4'), InputEvent::key('8'), InputEvent::extended(165)}));
  InputDecoder d;
  d.set_key_strings(vt100);
  EXPECT_EQ(decode(d, "\x1bOt\x1bOx\x1bOq", false),
            (std::vector<InputEvent>{InputEvent::extended(63), InputEvent::extended(68), InputEvent::key('1')}));
  d.set_key_strings(linux);
  EXPECT_EQ(decode(d, "\x1b\t", true), std::vector<InputEvent>{InputEvent::extended(15)});
}

// Strings that would take ordinary keys or pointer reports away are left out;
// a string that begins a longer one waits for the rest, then counts alone.
TEST(TerminfoKeys, UnsafeStringsAreLeftOutAndPrefixesWait) {
  InputDecoder d;
  d.set_key_strings({{"\b", InputEvent::extended(75)},       // adm3a's Left: Backspace stays
                     {"\x1b[M", InputEvent::extended(72)},   // a pointer report's start
                     {"\x1b[", InputEvent::extended(72)},
                     {"\x1bOt", InputEvent::extended(63)},
                     {"\x1bOt1", InputEvent::extended(64)},
                     {"\x1b[G", std::nullopt}});             // the keypad's centre: nothing
  EXPECT_EQ(decode(d, "\b", false), std::vector<InputEvent>{InputEvent::key(8)});
  EXPECT_EQ(decode(d, "\x1b[M !!", false), std::vector<InputEvent>{InputEvent::mouse(1, 1, 1)});
  EXPECT_EQ(decode(d, "\x1b[A", false), std::vector<InputEvent>{InputEvent::extended(72)});
  EXPECT_EQ(decode(d, "\x1bOt1", true), std::vector<InputEvent>{InputEvent::extended(64)});
  EXPECT_EQ(decode(d, "\x1bOt", true), std::vector<InputEvent>{InputEvent::extended(63)});
  EXPECT_EQ(decode(d, "\x1b[Gx", false), std::vector<InputEvent>{InputEvent::key('x')});
}

}  // namespace
