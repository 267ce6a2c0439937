// SPDX-License-Identifier: MIT
// /proc/ioports, read as the kernel writes it: "  0378-037a : parport0", two
// spaces of indentation per level of nesting.
#include "adapters/ioports.hpp"

#include <cctype>
#include <cstdint>

#include "common/numbers.hpp"

namespace platform {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// A parallel port as parport_pc (and the drivers built on it) names its ranges.
bool parport(std::string_view name) { return name.starts_with("parport"); }
// A window of addresses that a bus passes on, not a device.
bool bus_window(std::string_view name) { return name.starts_with("PCI Bus"); }

}  // namespace

// The result keeps the order of the text, with nesting held only as a number: "  0378-037a :
// parport0" gives 0x378 to 0x37a, depth 1, span "0378-037a".
std::vector<IoRange> parse_ioports(std::string_view text) {
  std::vector<IoRange> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The line is cut off before it is parsed, so each continue below still moves on; a last line
    // without a newline empties the text.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    std::size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ') ++indent;
    const std::size_t dash = line.find('-', indent), colon = line.find(" : ", indent);
    // A dash after the colon belongs to the name, not to a range.
    if (dash == std::string_view::npos || colon == std::string_view::npos || dash > colon) continue;
    const std::string_view from = line.substr(indent, dash - indent);
    const std::string_view to = trimmed(line.substr(dash + 1, colon - dash - 1));
    const auto first = hex_number(from, UINT32_MAX), last = hex_number(to, UINT32_MAX);
    if (!first || !last || *last < *first) continue;
    IoRange r;
    r.from = static_cast<unsigned>(*first);
    r.to = static_cast<unsigned>(*last);
    r.span = r.from == r.to ? std::string(from) : std::string(from) + "-" + std::string(to);
    r.depth = static_cast<unsigned>(indent / 2);
    r.name = std::string(trimmed(line.substr(colon + 3)));
    out.push_back(std::move(r));
  }
  return out;
}

IoPortsCheck check_io_range(const std::vector<IoRange>& ranges, std::uint16_t base, unsigned count) {
  IoPortsCheck result;
  bool any_address = false;
  for (const IoRange& r : ranges) any_address = any_address || r.to != 0;
  // An empty list is not hidden: it falls through and stays Unlisted.
  if (!ranges.empty() && !any_address) {
    result.verdict = IoPortsCheck::Verdict::Hidden;
    return result;
  }
  // The sum is computed as unsigned, so a base near 0xFFFF does not wrap to 0.
  for (unsigned address = base; address < base + count; ++address) {
    const IoRange* inner = nullptr;
    // Depth decides, not order: for 0x378 inside both "PCI Bus" (depth 0) and parport0 (depth 1),
    // parport0 is taken. At equal depth the first listed stays.
    for (const IoRange& r : ranges)
      if (r.from <= address && address <= r.to && (!inner || r.depth > inner->depth)) inner = &r;
    if (!inner || bus_window(inner->name)) continue;
    const auto verdict = parport(inner->name) ? IoPortsCheck::Verdict::Parport : IoPortsCheck::Verdict::Other;
    // Another device's verdict is final, and its first address sets owner and where. With parport0
    // at 0x378 and another device at 0x37a, the later one replaces parport0.
    if (result.verdict == IoPortsCheck::Verdict::Other) continue;
    if (verdict == IoPortsCheck::Verdict::Parport && result.verdict == IoPortsCheck::Verdict::Parport) continue;
    result.verdict = verdict;
    result.owner = inner->name;
    result.where = inner->span;
  }
  return result;
}

}  // namespace platform
