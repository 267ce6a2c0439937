// SPDX-License-Identifier: MIT
// The capture as a value change dump, as a table, and its period file.
#include "capture/capture_dump.hpp"

#include <stdexcept>

#include "common/hex.hpp"
#include "common/numbers.hpp"

namespace capture {

// Turns a capture into a value change dump or a table, and writes and reads the period file that
// goes with it. vcd_text and csv_text check the period first, then take each sample's time from
// SamplePeriod::time_of. VcdWriter holds the previous sample in last_, so its calls must run in
// the order header, first, next. parse_capture_info reads what capture_info_text writes and
// rebuilds the period from it. Free texts pass through this function, which swaps each control,
// non-ASCII or '$' byte for one '?', so the length in bytes stays the same.
std::string header_safe(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u >= 0x7F || c == '$') ? '?' : c;
  }
  return out;
}

namespace {

// A scope name is one identifier.
std::string scope_name(std::string_view text) {
  // Each other byte becomes one underscore, so "LPT 1" gives "LPT_1". An empty name would leave
  // the scope without an identifier, hence the fallback.
  std::string out;
  for (const char c : text) {
    const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    out += word ? c : '_';
  }
  return out.empty() ? "lpt" : out;
}

// Each stretch between two stamps lasts at least 1 ns a sample; the first is 0.
bool stamps_valid(const std::array<std::uint64_t, 4>& stamps) {
  if (stamps[0] != 0) return false;
  // The shortest stretches are 99, 100 and 501 ns, so {0, 99, 199, 700} just passes. The order is
  // tested first because the unsigned difference would wrap for a stamp that goes back.
  for (std::size_t j = 0; j < 3; ++j)
    if (stamps[j + 1] < stamps[j] || stamps[j + 1] - stamps[j] < STAMP_SAMPLES[j + 1] - STAMP_SAMPLES[j])
      return false;
  return stamps[3] <= MAX_DURATION_NS;
}

// Below 1 ns a sample, neighbouring samples would round to the same time stamp; 700 ns over 700
// samples just passes. The stamps are tested only when the last one is nonzero, which is what
// marks a period as stamped.
void check(const SamplePeriod& period) {
  if (period.per == 0 || period.ns < period.per || (period.stamped() && !stamps_valid(period.stamps)))
    throw std::invalid_argument("the sample period is below the time unit of 1 ns");
}

// Identifier codes: the nine lines, the data lines, then the registers.
char line_code(std::size_t i) { return static_cast<char>('a' + i); }
// The nine lines use 'a' to 'i', so the data lines take 'j' to 'q'. Codes must be unique within a
// dump: the registers use capitals, and the register bits have two characters.
char data_code(int bit) { return static_cast<char>('j' + bit); }
constexpr char STATUS_CODE = 'S';
constexpr char CONTROL_CODE = 'C';
constexpr char DATA_CODE = 'D';
// The register bits: "s0" … "s7" and "c0" … "c7".
std::string bit_code(char reg, int bit) { return {reg, static_cast<char>('0' + bit)}; }

// The wires of one register's bits, bit 7 first, in a scope named after it.
std::string bit_scope(const char* name, char reg, char wire) {
  std::string out = std::string("$scope module ") + name + " $end\n";
  for (int b = 7; b >= 0; --b)
    out += "$var wire 1 " + bit_code(reg, b) + " " + wire + std::to_string(b) + " $end\n";
  return out + "$upscope $end\n";
}

// Appends one change per wire, such as "1s7", with bit 7 first. With all set, before is ignored.
void bit_changes(std::string& out, char reg, std::uint8_t now, std::uint8_t before, bool all) {
  for (int b = 7; b >= 0; --b) {
    const int level = (now >> b) & 1;
    if (!all && level == ((before >> b) & 1)) continue;
    out += static_cast<char>('0' + level);
    out += bit_code(reg, b);
    out += '\n';
  }
}

// 0x05 gives "b00000101". The caller adds the space and the code, since a vector change needs that
// space and a 1-bit change has none.
std::string bits(std::uint8_t v) {
  std::string s = "b";
  for (int b = 7; b >= 0; --b) s += ((v >> b) & 1) ? '1' : '0';
  return s;
}

// A leading 'n' in the name decides the polarity here. The inverted flag is a separate matter,
// about register bits against levels, and legend lists it on its own.
std::string joined(bool active_low) {
  std::string out;
  for (const register_map::Line& line : register_map::LINES) {
    if ((line.name.front() == 'n') != active_low) continue;
    if (!out.empty()) out += ", ";
    out += line.name;
  }
  return out;
}

std::string legend(bool bits, bool registers, bool data_lines) {
  std::string out = "   Each 1-bit wire is the level of its line on the connector:";
  for (const register_map::Line& line : register_map::LINES) {
    // A colon at the end of the text means that no line is listed yet, so the first entry gets no
    // comma before it.
    out += std::string(out.back() == ':' ? "\n     " : ",\n     ") + std::string(line.name) + " pin " +
           std::to_string(line.pin) + " (" + (line.in_status ? "status" : "control") + " bit " +
           std::to_string(line.bit) + ", \"" + std::string(line.screen) + "\" on screen)";
  }
  if (data_lines) out += ",\n     D0 ... D7 pins 2 ... 9 (data bits 0 ... 7)";
  std::string inverted;
  for (const register_map::Line& line : register_map::LINES)
    if (line.inverted) inverted += (inverted.empty() ? "" : ", ") + std::string(line.name);
  out += ".\n   Active low (asserted at 0): " + joined(true) + ".\n   Active high: " + joined(false) +
         ".\n   The adapter inverts " + inverted +
         ": their register bits are the opposite of the levels shown.\n";
  if (bits)
    out += "   status.S7 ... S0 and control.C7 ... C0 are the raw register bits.\n";
  if (registers)
    out += data_lines ? "   data, status and control are the raw register bytes.\n"
                      : "   status and control are the raw register bytes.\n";
  return out;
}

}  // namespace

// The codes declared here must match those that values() writes for the same vars_ and
// data_lines_, so change both together. Unlike the date and version, about goes in as it stands: a
// "$end" inside it would close the comment early.
std::string VcdWriter::header(const DumpHeader& header, std::string_view about, std::string_view timescale) const {
  const bool registers = vars_ == DumpVars::LINES_AND_REGISTERS;
  const bool bits = vars_ != DumpVars::LINES_ONLY;
  std::string out;
  out += "$date\n   " + header_safe(header.date) + "\n$end\n";
  out += "$version\n   " + header_safe(header.version) + "\n$end\n";
  out += "$comment\n" + std::string(about) + legend(bits, registers, data_lines_) + "$end\n";
  out += "$timescale " + std::string(timescale) + " $end\n";
  out += "$scope module " + scope_name(header.scope) + " $end\n";
  for (std::size_t i = 0; i < register_map::LINES.size(); ++i)
    out += "$var wire 1 " + std::string(1, line_code(i)) + " " + std::string(register_map::LINES[i].name) + " $end\n";
  if (data_lines_)
    for (int b = 0; b < 8; ++b) out += "$var wire 1 " + std::string(1, data_code(b)) + " D" + std::to_string(b) + " $end\n";
  if (registers) {
    if (data_lines_) out += std::string("$var wire 8 ") + DATA_CODE + " data [7:0] $end\n";
    out += std::string("$var wire 8 ") + STATUS_CODE + " status [7:0] $end\n";
    out += std::string("$var wire 8 ") + CONTROL_CODE + " control [7:0] $end\n";
  }
  if (bits) out += bit_scope("status", 's', 'S') + bit_scope("control", 'c', 'C');
  out += "$upscope $end\n$enddefinitions $end\n";
  return out;
}

// Compares with last_ but does not update it; first and next do that afterwards. The lines are
// compared by connector level, the later parts by register bit and whole byte, so one changed bit
// can write up to three entries.
void VcdWriter::values(std::string& out, const PortSample& s, bool all) const {
  const PortSample& p = last_;
  for (std::size_t i = 0; i < register_map::LINES.size(); ++i) {
    const int level = register_map::line_level(register_map::LINES[i], s.status, s.control);
    if (all || level != register_map::line_level(register_map::LINES[i], p.status, p.control)) {
      out += static_cast<char>('0' + level);
      out += line_code(i);
      out += '\n';
    }
  }
  if (data_lines_)
    for (int b = 0; b < 8; ++b) {
      const int level = (s.data >> b) & 1;
      if (all || level != ((p.data >> b) & 1)) {
        out += static_cast<char>('0' + level);
        out += data_code(b);
        out += '\n';
      }
    }
  if (vars_ == DumpVars::LINES_ONLY) return;
  bit_changes(out, 's', s.status, p.status, all);
  bit_changes(out, 'c', s.control, p.control, all);
  if (vars_ != DumpVars::LINES_AND_REGISTERS) return;
  if (data_lines_ && (all || s.data != p.data)) out += bits(s.data) + " " + DATA_CODE + "\n";
  if (all || s.status != p.status) out += bits(s.status) + " " + STATUS_CODE + "\n";
  if (all || s.control != p.control) out += bits(s.control) + " " + CONTROL_CODE + "\n";
}

// Must run before next, which would otherwise compare with a sample of all zeros and leave out
// wires that are still 0.
void VcdWriter::first(std::string& out, std::uint64_t time, const PortSample& sample) {
  out += "#" + std::to_string(time) + "\n$dumpvars\n";
  values(out, sample, true);
  out += "$end\n";
  last_ = sample;
}

bool VcdWriter::next(std::string& out, std::uint64_t time, const PortSample& sample) {
  // The data register only counts where it is written.
  const PortSample seen = data_lines_ ? sample : PortSample{last_.data, sample.status, sample.control};
  if (seen == last_) return false;
  // A register bit that is no wire of the dump changes nothing in it.
  const std::size_t mark = out.size();
  // The time stamp is written before it is known whether a wire changed. If values() adds nothing,
  // the text is cut back to mark, so no bare stamp stays in the dump.
  out += '#';
  out += std::to_string(time);
  out += '\n';
  const std::size_t stamped = out.size();
  values(out, seen, false);
  // Updated even when nothing is written: the difference then lies only in bits that the dump does
  // not show.
  last_ = seen;
  if (out.size() > stamped) return true;
  out.resize(mark);
  return false;
}

std::string vcd_text(const Capture& capture, const DumpHeader& header, const SamplePeriod& period,
                     DumpVars vars) {
  // Comes before any output, so a bad period throws without a partial text.
  check(period);
  VcdWriter writer(vars, false);
  std::string out;
  out.reserve(std::size_t{32} * 1024);
  out += writer.header(header, "   700 samples of the status and control registers around one strobe pulse.\n", "1 ns");
  writer.first(out, 0, {0, capture.S[0], capture.U[0]});
  for (std::size_t k = 1; k < OSC_SAMPLES; ++k) writer.next(out, period.time_of(k), {0, capture.S[k], capture.U[k]});
  // The last sample lasts one period too.
  out += "#" + std::to_string(period.time_of(OSC_SAMPLES)) + "\n";
  return out;
}

std::string csv_text(const Capture& capture, const SamplePeriod& period) {
  check(period);
  std::string out = "sample,time_ns,status,control";
  for (const register_map::Line& line : register_map::LINES) out += "," + std::string(line.name);
  out += "\n";
  for (std::size_t k = 0; k < OSC_SAMPLES; ++k) {
    const std::uint8_t s = capture.S[k], c = capture.U[k];
    // Numbers count from 1 but times from 0, so sample 1 is at 0 ns and sample 2 one period later.
    out += std::to_string(k + 1) + "," + std::to_string(period.time_of(k)) + "," + hex::BYTETOHEX(s) + "," +
           hex::BYTETOHEX(c);
    for (const register_map::Line& line : register_map::LINES)
      out += register_map::line_level(line, s, c) ? ",1" : ",0";
    out += "\n";
  }
  return out;
}

// ---- period file ---------------------------------------------------------------

std::string ns_per_sample_text(std::uint64_t duration_ns) {
  // Thousandths of a nanosecond, rounded, without overflow for any duration.
  std::uint64_t whole = duration_ns / OSC_SAMPLES;
  // Only the remainder is scaled, which keeps the product small. For 1406000 ns, whole is 2008 and
  // the remainder 400, so milli is 800700 / 1400 = 571 and the text "2008.571".
  std::uint64_t milli = ((duration_ns % OSC_SAMPLES) * 2000 + OSC_SAMPLES) / (2 * OSC_SAMPLES);
  if (milli == 1000) ++whole, milli = 0;
  std::string frac = std::to_string(milli);
  // Pads on the left: 5 thousandths must read "005", not "5".
  frac.insert(0, 3 - frac.size(), '0');
  return std::to_string(whole) + "." + frac;
}

std::string capture_id(const Capture& capture) {
  std::uint64_t h = 14695981039346656037ULL;
  // U goes before S, in the order of the files. Swapping them would change the id and break the
  // match with period files already written.
  for (const auto* series : {&capture.U, &capture.S})
    for (const std::uint8_t b : *series) h = (h ^ b) * 1099511628211ULL;
  std::string out(16, '0');
  // Filled from the last digit backwards, so leading zeros stay and the id has 16 digits.
  for (std::size_t i = 16; i-- > 0; h >>= 4) out[i] = "0123456789abcdef"[h & 15];
  return out;
}

// header_safe keeps each text on its own line, so a line break in an adapter name cannot start
// another key.
std::string capture_info_text(const CaptureInfo& info) {
  const bool host = info.clock == CaptureClock::HOST;
  std::string out = "port=" + header_safe(info.port) + "\nadapter=" + header_safe(info.adapter) +
                    "\ncaptured=" + header_safe(info.captured) +
                    (info.id.empty() ? std::string() : "\ncapture_id=" + header_safe(info.id)) + "\nclock=" + (host ? "host" : "simulated") + "\nduration_ns=" + std::to_string(info.duration_ns) +
                    "\nns_per_sample=" + ns_per_sample_text(info.duration_ns) + "\n";
  // Stamps left at zero fail the test, and the line is then left out.
  if (host && stamps_valid(info.stamps)) {
    out += "stamps_ns=";
    for (std::size_t j = 0; j < 4; ++j) out += (j ? "," : "") + std::to_string(info.stamps[j]);
    out += "\n";
  }
  if (!info.fault.empty()) out += "fault=" + header_safe(info.fault) + "\n";
  return out;
}

namespace {


// Four whole numbers separated by commas.
std::optional<std::array<std::uint64_t, 4>> four_numbers(std::string_view text) {
  std::array<std::uint64_t, 4> out{};
  for (std::size_t j = 0; j < 4; ++j) {
    const std::size_t comma = text.find(',');
    // The first three numbers need a comma after them and the fourth must have none, so both
    // "0,99,199" and a list of five are refused.
    if ((comma == std::string_view::npos) != (j == 3)) return std::nullopt;
    const auto v = platform::decimal_number(text.substr(0, comma), MAX_DURATION_NS);
    if (!v) return std::nullopt;
    out[j] = *v;
    text = j == 3 ? std::string_view() : text.substr(comma + 1);
  }
  return out;
}

}  // namespace

// Keeps the decimals exact as a fraction: "2000" becomes 2000 / 1 and "2008.571" becomes 2008571 /
// 1000. A point with no digits after it is refused.
std::optional<SamplePeriod> parse_period_ns(std::string_view text) {
  const std::size_t dot = text.find('.');
  const std::string_view ints = text.substr(0, dot);
  const std::string_view frac = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  if (dot != std::string_view::npos && (frac.empty() || frac.size() > 3)) return std::nullopt;
  const auto whole = platform::decimal_number(ints, MAX_PERIOD_NS);
  if (!whole) return std::nullopt;
  std::uint64_t per = 1, ns = *whole;
  if (!frac.empty()) {
    const auto part = platform::decimal_number(frac, 999);
    if (!part) return std::nullopt;
    // The number of digits sets the scale, not their value: "2.5" gives 25 / 10.
    for (std::size_t i = 0; i < frac.size(); ++i) per *= 10;
    ns = ns * per + *part;
  }
  // The limits are scaled by per to compare whole numbers: "0.999" fails as 999 < 1000.
  if (ns < per || ns > MAX_PERIOD_NS * per) return std::nullopt;
  return SamplePeriod{ns, per};
}

// Collects the keys in whatever order they come and chooses the period only after the loop. When a
// text key is repeated, the last one wins.
std::optional<ParsedCaptureInfo> parse_capture_info(std::string_view text) {
  ParsedCaptureInfo result;
  std::optional<SamplePeriod> from_duration, from_period;
  std::optional<std::array<std::uint64_t, 4>> stamps;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Accepts files saved with CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    // Split at the first '=', so a value may itself contain one.
    const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "port") {
      result.info.port = value;
    } else if (key == "adapter") {
      result.info.adapter = value;
    } else if (key == "captured") {
      result.info.captured = value;
    } else if (key == "capture_id") {
      result.info.id = value;
    } else if (key == "clock") {
      result.info.clock = value == "simulated" ? CaptureClock::SIMULATED : CaptureClock::HOST;
    } else if (key == "stamps_ns") {
      stamps = four_numbers(value);
    } else if (key == "fault") {
      result.info.fault = value;
    } else if (key == "duration_ns") {
      const auto d = platform::decimal_number(value, MAX_DURATION_NS);
      // Fewer than 700 ns would be under 1 ns a sample. Such a duration counts as missing, which
      // leaves ns_per_sample as the fallback.
      if (d && *d >= OSC_SAMPLES) {
        result.info.duration_ns = *d;
        from_duration = SamplePeriod{*d, OSC_SAMPLES};
      }
    } else if (key == "ns_per_sample") {
      from_period = parse_period_ns(value);
    }
  }
  // The duration is preferred because it is exact, while ns_per_sample is rounded to three
  // decimals. With the fallback, info.duration_ns stays 0 and stamps are not used.
  if (from_duration) {
    result.period = *from_duration;
    // Stamps that are invalid or do not end at the duration are dropped without failing the parse;
    // the samples are then spaced evenly.
    if (stamps && stamps_valid(*stamps) && (*stamps)[3] == result.info.duration_ns) {
      result.info.stamps = *stamps;
      result.period.stamps = *stamps;
    }
  } else if (from_period) {
    result.period = *from_period;
  } else {
    return std::nullopt;
  }
  return result;
}

}  // namespace capture
