// SPDX-License-Identifier: MIT
// The user string of the printer-control window taken apart: the items cut
// from it, and what each item becomes (bytes, or the text of its error box).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/printer_control.hpp"
#include "common/cp866.hpp"

namespace {

TEST(PrinterItems, SplitCutsAtCommasAndKeepsQuotedCommas) {
  struct Case {
    std::string S;
    std::vector<std::string> items;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"27", {"27"}},
      {"\"abc\"", {"\"abc\""}},
      {"27,\"AB\",10", {"27", "\"AB\"", "10"}},
      {"\"a,b\",33", {"\"a,b\"", "33"}},
      {"\"a,b\"", {"\"a,b\""}},
      {"27,,10", {"27", "", "10"}},
      {",27", {"", "27"}},
      {"27,", {"27"}},        // a trailing comma leaves no empty item
      {",", {""}},
      {"\"abc", {"\"abc"}},   // the last item keeps its lone opening quote
      {"\"ab\"x,5", {"\"ab\"", "", "5"}},  // the character after a closing quote is taken as its comma
      {"\"ab,cd", {"\"", "b", "cd"}},      // no closing quote: a lone quote, and one more character dropped
      {"\",", {"\""}},
      {"\"\",1", {"\"\"", "1"}},
      {" 27 , 1Bh", {" 27 ", " 1Bh"}},
  };
  for (const Case& c : cases) EXPECT_EQ(monitor::split_items(c.S), c.items) << "[" << c.S << "]";
}

TEST(PrinterItems, ConvertQuotedTextAndNumbers) {
  const std::string malformed(cp866::from_utf8("Неверный формат числа : "));
  const std::string range(cp866::from_utf8("Число вне диапазона (0..255): "));
  struct Case {
    std::string ST;
    std::string bytes;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"\"abc\"", "abc", ""},
      {"\"a,b\"", "a,b", ""},
      {"\"abc", "ab", ""},  // the last character goes, whatever it is
      {"\"", "", ""},
      {"\"\"", "", ""},
      {cp866::from_utf8("\"Ёж\""), cp866::from_utf8("Ёж"), ""},  // CP866 bytes unchanged
      {"27", "\x1b", ""},
      {" 27", "\x1b", ""},
      {"+27", "\x1b", ""},
      {"1Bh", "\x1b", ""},
      {"1bh", "\x1b", ""},
      {"1BH", "\x1b", ""},
      {"$1B", "\x1b", ""},
      {"$1b", "\x1b", ""},
      {"0", std::string(1, '\0'), ""},
      {"255", "\xff", ""},
      {"FFh", "\xff", ""},
      {"256", "", range + "256"},
      {"-1", "", range + "-1"},
      {"100h", "", range + "100h"},
      {"FFFFFFFFh", "", range + "FFFFFFFFh"},  // reads as -1
      {"2147483647", "", range + "2147483647"},
      {"", "", malformed},
      {"27 ", "", malformed + "27 "},
      {"x", "", malformed + "x"},
      {"GGh", "", malformed + "GGh"},
      {"h", "", malformed + "h"},
      {" 1Bh", "", malformed + " 1Bh"},  // "$" goes in front of the blank
      {"$", "", malformed + "$"},
      {"-", "", malformed + "-"},
      {"2147483648", "", malformed + "2147483648"},
      {"100000000h", "", malformed + "100000000h"},
      {"27,", "", malformed + "27,"},
  };
  for (const Case& c : cases) {
    const monitor::OutItem out = monitor::convert_item(c.ST);
    EXPECT_EQ(out.bytes, c.bytes) << "[" << c.ST << "]";
    EXPECT_EQ(out.error, c.error) << "[" << c.ST << "]";
  }
}

}  // namespace
