// SPDX-License-Identifier: MIT
// The adapter table: every kind of adapter, its name, its help and its properties.
#include "adapters/adapter_table.hpp"

#include <algorithm>

#include "adapters/io_adapter.hpp"
#include "adapters/ppdev_adapter.hpp"
#include "adapters/simulated.hpp"
#include "adapters/simulated_printjob.hpp"
#include "common/cp866.hpp"
#include "common/numbers.hpp"
#include "common/register_map.hpp"

namespace platform {

namespace {

// For kinds whose prefix is the whole name: "absent" leaves an empty rest and passes, while
// "absentx" matches the prefix too and is turned down here.
bool no_rest(std::string_view rest, AdapterSpec&) { return rest.empty(); }

// Serves both sim-printer and sim-printjob. Without a rest the path stays as it was; a bare ":" is
// refused because it names no file, and ":out" gives the path "out".
bool parse_sim_printer(std::string_view rest, AdapterSpec& wanted) {
  if (rest.empty()) return true;
  if (rest.size() < 2 || rest[0] != ':') return false;
  wanted.path = std::string(rest.substr(1));
  return true;
}

// The prefix already holds the colon, so the rest is the device path itself. Only an empty path is
// refused; whether the device exists is not looked at here.
bool parse_device(std::string_view rest, AdapterSpec& wanted) {
  if (rest.empty()) return false;
  wanted.path = std::string(rest);
  return true;
}

bool parse_io(std::string_view rest, AdapterSpec& wanted) {
  // io:0xADDR:override=NAME, spelled out so that nobody gives it by accident.
  static constexpr std::string_view OVERRIDE = ":override=";
  // The override is cut off first, so that only the address is left for the checks below.
  // Everything after the first ":override=" counts as the name, further colons included.
  if (const std::size_t at = rest.find(OVERRIDE); at != std::string_view::npos) {
    wanted.override_owner = std::string(rest.substr(at + OVERRIDE.size()));
    if (wanted.override_owner.empty()) return false;
    rest = rest.substr(0, at);
  }
  // At least one digit must follow 0x, hence the minimum of three characters.
  if (rest.size() < 3 || rest[0] != '0' || (rest[1] != 'x' && rest[1] != 'X')) return false;
  const std::string_view digits = rest.substr(2);
  // Four hex digits reach 0xFFFF at most, so the cast to 16 bits below loses nothing. Leading
  // zeros count as well: 0x00378 is refused, 0x0378 is not.
  if (digits.size() > 4) return false;
  // 0 would mean "no port"; the registers must fit in the I/O space.
  const auto value = hex_number(digits, register_map::LAST_BASE);
  if (!value || *value == 0) return false;
  wanted.address = static_cast<std::uint16_t>(*value);
  return true;
}

std::unique_ptr<Adapter> make_absent(const AdapterSpec&) { return nullptr; }

using K = AdapterSpec::Kind;

// In the order of AdapterSpec::Kind, so that a kind is its own index.
constexpr std::array<AdapterKind, 7> KINDS{{
    {K::SimPrinter, "sim-printer", "sim-printer[:SPOOLFILE]",
     "simulated printer; accepted bytes are appended to SPOOLFILE", TR("adapters", "имитация принтера"), false,
     parse_sim_printer, make_sim_printer},
    {K::SimLoopback, "sim-loopback", "sim-loopback",
     "simulated loopback plug (pins 1-13, 14-12, 16-10, 17-11, 2-15)", TR("adapters", "имитация заглушки"), false, no_rest,
     make_sim_loopback},
    {K::SimUnplugged, "sim-unplugged", "sim-unplugged", "simulated port with nothing plugged in",
     TR("adapters", "имитация пустого порта"), false, no_rest, make_sim_unplugged},
    {K::SimPrintJob, "sim-printjob", "sim-printjob[:FILE]",
     "a simulated print job: FILE's bytes (or a built-in text), looped, sent to a printer with its handshake "
     "(data, nSTROBE, BUSY, nACK), each step held 4 ms; try --record on it without a port",
     TR("adapters", "имитация печати"), false, parse_sim_printer, make_sim_printjob},
    {K::Absent, "absent", "absent", "no port (table entry 0)", TR("adapters", "нет порта"), false, no_rest, make_absent},
    {K::Ppdev, "ppdev:", "ppdev:/dev/parportN",
     "a real port through the kernel's parport device (needs its group, often lp)", catalogue::Text{}, true,
     parse_device, make_ppdev},
    {K::Io, "io:", "io:0xADDR",
     "a real port by direct I/O at ADDR (needs root or CAP_SYS_RAWIO); refused where /proc/ioports "
     "gives the address to another device NAME, unless written io:0xADDR:override=NAME",
     catalogue::Text{}, true, parse_io, make_io},
}};

// adapter_kind uses the enumerator's value as an index, so two swapped entries would give one kind
// the parser and maker of another. A new kind needs its entry at the matching position and a
// larger array size.
constexpr bool in_kind_order() {
  for (std::size_t i = 0; i < KINDS.size(); ++i)
    if (static_cast<std::size_t>(KINDS[i].kind) != i) return false;
  return true;
}
static_assert(in_kind_order(), "KINDS must list the kinds in the order of AdapterSpec::Kind");

}  // namespace

// The span points into a constant array with static storage, so callers may keep it, and the
// references from adapter_kind, for the whole run.
std::span<const AdapterKind> adapter_kinds() { return KINDS; }

const AdapterKind& adapter_kind(AdapterSpec::Kind kind) { return KINDS[static_cast<std::size_t>(kind)]; }

// Tries the kinds in table order; the first whose prefix matches and whose parser accepts the rest
// wins.
std::optional<AdapterSpec> parse_adapter(const std::string& text) {
  for (const AdapterKind& k : KINDS) {
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // starts-with test that does not search the rest of the text.
    if (text.rfind(k.prefix, 0) != 0) continue;
    AdapterSpec wanted;
    wanted.kind = k.kind;
    wanted.text = text;
    // A refusal does not end the search. The next kind starts with a fresh wanted, so whatever a
    // failed parser had already stored, such as an override name, is dropped.
    if (k.parse(std::string_view(text).substr(k.prefix.size()), wanted)) return wanted;
  }
  return std::nullopt;
}

std::unique_ptr<Adapter> make_adapter(const AdapterSpec& wanted) {
  return adapter_kind(wanted.kind).make(wanted);
}

// Each kind's line, its help wrapped at word ends to fit 80 columns.
std::string adapter_usage() {
  constexpr std::size_t COLUMN = 27, WIDTH = 80;
  std::string u;
  for (const AdapterKind& k : KINDS) {
    std::string line = "  " + std::string(k.synopsis);
    // Pads the synopsis to the help column, with at least one space after a synopsis that reaches
    // or passes it.
    line.resize(std::max<std::size_t>(line.size() + 1, COLUMN), ' ');
    std::string_view rest = k.help;
    while (line.size() + rest.size() > WIDTH) {
      // The space at the cut is not printed, so it may lie just past the last column: after a
      // 27-column start the search begins at index 53, and a cut there fills exactly 80. The line
      // must not be longer than WIDTH here, or the unsigned subtraction would wrap.
      const std::size_t cut = rest.rfind(' ', WIDTH - line.size());
      // Without a usable space the remaining help goes out unbroken; going on with a cut at 0
      // would print a line without any help text.
      if (cut == std::string_view::npos || cut == 0) break;
      u += line;
      u += rest.substr(0, cut);
      u += '\n';
      line.assign(COLUMN, ' ');
      rest.remove_prefix(cut + 1);
    }
    u += line;
    u += rest;
    u += '\n';
  }
  return u;
}

}  // namespace platform
