// SPDX-License-Identifier: MIT
// The printer-control window's user string: split_items against a reference
// that walks the string by index, and convert_item on every item against the
// reference number reader; an item is sent as its bytes or refused with the
// right box, never both and never neither (a lone quote aside, which sends nothing).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/reference_number.hpp"
#include "monitor/printer_control.hpp"
#include "common/cp866.hpp"

namespace {

[[noreturn]] void fail(const char* what, std::string_view item) {
  std::fprintf(stderr, "printer string: %s (item \"%.*s\")\n", what, static_cast<int>(item.size()),
               item.data());
  std::abort();
}

// While a comma is ahead: a quoted item runs to the next quote and the
// character after it is dropped; without a closing quote the item is a lone
// quote and one more character is dropped; otherwise the item ends at the comma.
// What is left at the end is the last item.
std::vector<std::string> reference_split(std::string_view s) {
  std::vector<std::string> items;
  std::size_t at = 0;
  while (at < s.size() && s.find(',', at) != std::string_view::npos) {
    if (s[at] == '"') {
      const std::size_t close = s.find('"', at + 1);
      if (close == std::string_view::npos) {
        items.emplace_back("\"");
        at += 2;
      } else {
        items.emplace_back(s.substr(at, close - at + 1));
        at = close + 2;
      }
    } else {
      const std::size_t comma = s.find(',', at);
      items.emplace_back(s.substr(at, comma - at));
      at = comma + 1;
    }
  }
  if (at < s.size()) items.emplace_back(s.substr(at));
  return items;
}

void check_item(const std::string& item) {
  const monitor::OutItem out = monitor::convert_item(item);
  if (!item.empty() && item.front() == '"') {
    const std::string text = item.size() >= 2 ? item.substr(1, item.size() - 2) : std::string();
    if (out.bytes != text || !out.error.empty()) fail("quoted item not sent as its text", item);
    return;
  }
  const bool h = !item.empty() && (item.back() == 'h' || item.back() == 'H');
  const auto value = fuzz_reference::number(h ? "$" + item.substr(0, item.size() - 1) : item);
  std::string want_error;
  if (!value)
    want_error = std::string("Неверный формат числа : "_cp) + item;
  else if (*value < 0 || *value > 255)
    want_error = std::string("Число вне диапазона (0..255): "_cp) + item;
  if (out.error != want_error) fail("wrong refusal", item);
  if (want_error.empty() != (out.bytes.size() == 1)) fail("sent and refused", item);
  if (value && want_error.empty() && static_cast<unsigned char>(out.bytes[0]) != *value)
    fail("wrong byte", item);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 300) return -1;  // the editor holds at most 255 characters
  const std::string_view s(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> items = monitor::split_items(s);
  if (items != reference_split(s)) fail("items differ from the reference", s);
  for (const std::string& item : items) check_item(item);
  return 0;
}
