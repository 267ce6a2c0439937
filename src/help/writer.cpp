// The help compiler's back end: the readable help source in, the help file out.
// It needs nothing of the machine but the code page table; the compiler tool
// (tools/hlpc) links it from the help unit.
#include <algorithm>
#include <cstdio>

#include "help/help.hpp"
#include "common/cp866.hpp"
#include "common/hex.hpp"

namespace help {

namespace {

// Must stay within the 21 reserved bytes, or write_help would copy it over TOPICS at offset 21. It
// has 20 bytes, and read_header does not compare it with anything.
constexpr std::string_view SIGNATURE = "VELKORA HELP FILE\r\n\x1A";  // in the reserved bytes

// Keeps only the low 16 bits and does not grow out, so callers must have checked the value and
// sized the vector.
void put_word(std::vector<byte>& out, std::size_t at, std::size_t v) {
  out[at] = static_cast<byte>(v & 0xFF);
  out[at + 1] = static_cast<byte>((v >> 8) & 0xFF);
}

// The XOR with the position is its own inverse.
std::string scramble(std::string_view s) { return unscramble(s); }

// Bytes 0 and 1 are the codes for runs of blanks; as ordinary characters they would come back from
// EXPANDBLANKS as blanks.
bool storable(std::string_view text) {
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return static_cast<byte>(c) == 0 || static_cast<byte>(c) == 1; });
}

std::size_t visible_width(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return c != '|' && c != '~'; }));
}

// A code point as U+ notation writes it: at least four hex digits.
std::string code_point_digits(unsigned v) {
  std::string digits = hex::LONGINTTOHEX(static_cast<std::int32_t>(v));
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return digits;
}

// Splits into lines; a CR before the LF is dropped.
std::vector<std::string_view> split_lines(std::string_view s) {
  std::vector<std::string_view> lines;
  // A final LF adds no empty line: "a\nb\n" gives two lines. The views point into s, so the source
  // text must outlive them.
  while (!s.empty()) {
    const std::size_t nl = s.find('\n');
    std::string_view line = s.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    s.remove_prefix(nl + 1);
  }
  return lines;
}

bool directive(std::string_view line, std::string_view name, std::string_view& rest) {
  if (line.substr(0, name.size()) != name) return false;
  rest = line.substr(name.size());
  // The name must be a whole word: ".topics" is not taken for ".topic". rest has been overwritten
  // by then, so it means something only when true is returned.
  if (!rest.empty() && rest.front() != ' ') return false;
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  return true;
}

// One hexadecimal byte ("3E", "0x3E"); -1 if it is not one.
int parse_hex_byte(std::string_view s) {
  if (s.substr(0, 2) == "0x" || s.substr(0, 2) == "0X") s.remove_prefix(2);
  // Two digits at most keep the result within 0 … 255, and a bare "0x" is refused because nothing
  // is left of it.
  if (s.empty() || s.size() > 2) return -1;
  int v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return -1;
    // For "3E" v becomes 3, then 3 · 16 + 14 = 62.
    v = v * 16 + d;
  }
  return v;
}

}  // namespace

bool CompiledHelp::ok() const {
  return std::none_of(diagnostics.begin(), diagnostics.end(),
                      [](const Diagnostic& d) { return d.error; });
}

// The result is never longer than text: one blank stays a blank, two become one byte, and three or
// more become code 1 and a count. "a   b" packs to 'a', 1, 3, 'b'. Bytes 0 and 1 in text must be
// ruled out beforehand, as write_help does with storable.
std::string encode_line(std::string_view text) {
  std::string packed;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != ' ') {
      packed += text[i++];
      continue;
    }
    std::size_t run = 0;
    while (i + run < text.size() && text[i + run] == ' ') ++run;
    i += run;
    while (run > 0) {
      if (run == 1) {
        packed += ' ';
        run = 0;
      } else if (run == 2) {
        packed += '\0';
        run = 0;
      } else {
        // A count is one byte, so longer runs are split: 300 blanks become 255 and 45, while 256
        // become 255 and a single plain blank.
        const std::size_t c = std::min<std::size_t>(run, 255);
        packed += '\1';
        packed += static_cast<char>(c);
        run -= c;
      }
    }
  }
  // Scrambled last, since the XOR positions count packed bytes; DECODELINE undoes the two steps in
  // reverse order.
  return scramble(packed);
}

std::optional<std::vector<byte>> write_help(const std::vector<SourceTopic>& topics,
                                           byte titleattr, byte markattr) {
  if (topics.size() > 0xFFFF) return std::nullopt;
  std::vector<std::string> blocks;
  for (const auto& t : topics) {
    if (t.title.size() > TITLEMAX || !storable(t.title)) return std::nullopt;
    if (t.lines.size() + 1 > 0xFFFF) return std::nullopt;
    std::string block;
    for (const auto& line : t.lines) {
      if (line.size() > 255 || !storable(line)) return std::nullopt;
      const std::string stored = encode_line(line);
      // Fits the length byte, because the line has at most 255 characters and packing never
      // lengthens it.
      block += static_cast<char>(stored.size());
      block += stored;
    }
    if (block.size() > 0xFFFF) return std::nullopt;
    blocks.push_back(std::move(block));
  }

  const std::size_t table_end = HEADERSIZE + TOPICSIZE * topics.size();
  std::size_t total = table_end;
  std::size_t bufsize = 0;
  for (const auto& b : blocks) {
    total += b.size();
    // load_topic allocates BUFSIZE for whichever topic it loads and cuts the block to it, so the
    // largest block sets the value.
    bufsize = std::max(bufsize, b.size());
  }
  // This also keeps offsets within 16 bits: a block that is not empty starts below total, so at
  // 65535 at most.
  if (total > FILELIMIT) return std::nullopt;

  std::vector<byte> out(total, 0);
  std::copy(SIGNATURE.begin(), SIGNATURE.end(), out.begin());
  put_word(out, 21, topics.size());
  put_word(out, 25, bufsize);
  out[27] = titleattr;
  out[28] = markattr;
  std::size_t ofs = table_end;
  for (std::size_t k = 0; k < topics.size(); ++k) {
    const std::size_t rec = HEADERSIZE + TOPICSIZE * k;
    const std::string title = scramble(topics[k].title);
    out[rec] = static_cast<byte>(title.size());
    std::copy(title.begin(), title.end(), out.begin() + static_cast<std::ptrdiff_t>(rec + 1));
    // An empty block at the very end of a full 64 KiB file still needs an offset that fits.
    put_word(out, rec + 69, blocks[k].empty() ? 0 : ofs);
    // One more than the stored lines, matching the reader, which shows LINES − 1 of them.
    put_word(out, rec + 71, topics[k].lines.size() + 1);
    put_word(out, rec + 73, blocks[k].size());
    std::copy(blocks[k].begin(), blocks[k].end(), out.begin() + static_cast<std::ptrdiff_t>(ofs));
    ofs += blocks[k].size();
  }
  return out;
}

// Diagnostics are collected instead of stopping at the first, so one run reports problems from the
// whole source. Lines gather under the latest topic, and write_help is called only when no error
// was recorded; warnings do not hold it back.
CompiledHelp compile_help(std::string_view source) {
  CompiledHelp result;
  auto error = [&](int line, std::string text) { result.diagnostics.push_back({line, true, std::move(text)}); };
  auto warning = [&](int line, std::string text) { result.diagnostics.push_back({line, false, std::move(text)}); };

  // UTF-8 to CP866; every character must be in the code page and none may be a control code.
  auto convert = [&](int line, std::string_view utf8, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < utf8.size();) {
      const char32_t c = cp866::decode_utf8(utf8, i);
      // Control codes and characters outside the code page both end up below 32, so the blank
      // codes 0 and 1 never get into a title or line.
      const int code = (c < 32 || c == 0x7F) ? -1 : cp866::from_unicode(c);
      if (code < 32) {
        error(line, c == '\t' ? std::string("tab character: write blanks")
                              : "character U+" + code_point_digits(static_cast<unsigned>(c)) +
                                    " cannot be stored (a control code, or not in CP866)");
        return false;
      }
      out += static_cast<char>(code);
    }
    return true;
  };

  // A byte order mark left in place would hide a directive or '#' at the start of the first line.
  if (source.substr(0, 3) == "\xEF\xBB\xBF") source.remove_prefix(3);
  byte titleattr = DEFAULT_TITLEATTR, markattr = DEFAULT_MARKATTR;
  std::vector<SourceTopic> topics;
  const auto lines = split_lines(source);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const int ln = static_cast<int>(n + 1);
    std::string_view line = lines[n];
    std::string_view rest;
    if (!line.empty() && line.front() == '#') continue;
    if (directive(line, ".attr", rest)) {
      const std::size_t sp = rest.find(' ');
      // With a single word sp is npos, and so is second, which makes m −1. For "3E 3F 40" the
      // second part is "3F 40", too long for parse_hex_byte, so extra words are an error too.
      const std::size_t second = rest.find_first_not_of(' ', sp);
      const int t = parse_hex_byte(rest.substr(0, sp));
      const int m = second == std::string_view::npos ? -1 : parse_hex_byte(rest.substr(second));
      if (t < 0 || m < 0) error(ln, "'.attr' wants two hexadecimal bytes: .attr 3E 3F");
      else if (!topics.empty()) error(ln, "'.attr' must come before the first topic");
      else {
        titleattr = static_cast<byte>(t);
        markattr = static_cast<byte>(m);
      }
      continue;
    }
    if (directive(line, ".topic", rest)) {
      SourceTopic t;
      if (convert(ln, rest, t.title) && t.title.size() > TITLEMAX)
        error(ln, "title of " + std::to_string(t.title.size()) + " characters (at most 68)");
      if (t.title.find_first_of("|~") != std::string::npos)
        warning(ln, "titles carry no markup; '|' and '~' are shown as they are");
      // Added even when the title was faulty, so that the lines below it do not each raise "text
      // before the first '.topic'".
      topics.push_back(std::move(t));
      continue;
    }
    // Comes after the tests for '#' and the directives, so a backslash lets a text line begin with
    // either. Just one is removed: a line starting with two keeps the second.
    if (!line.empty() && line.front() == '\\') line.remove_prefix(1);
    std::string text;
    if (!convert(ln, line, text)) continue;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (topics.empty()) {
      if (!text.empty()) error(ln, "text before the first '.topic'");
      continue;
    }
    // Measured with markers and before blanks are packed, as EXPANDBLANKS stops at 255 characters
    // of exactly this form.
    if (text.size() > 255) {
      error(ln, "line expands to " + std::to_string(text.size()) + " characters (at most 255)");
      continue;
    }
    if (const std::size_t w = visible_width(text); w > TEXTWIDTH)
      warning(ln, "line is " + std::to_string(w) + " columns wide; the text area has 72");
    for (const char marker : {'|', '~'}) {
      const auto count = std::count(text.begin(), text.end(), marker);
      if (count % 2 != 0) warning(ln, std::string("unpaired '") + marker + "' marker");
      if (count > 2 * static_cast<long>(MAXSPANS))
        warning(ln, std::string("more than 10 '") + marker + "' spans; the last ones merge");
    }
    // The viewer takes out '|' first, so its positions still count each '~'. In "~a~ |b|" the span
    // gets start 5, but once the '~' pair is gone the b stands in column 3.
    if (const auto tilde = text.find('~'); tilde != std::string::npos && text.find('|', tilde) != std::string::npos)
      warning(ln, "a '|' span after a '~' marker is drawn shifted; put '|' spans first");
    topics.back().lines.push_back(std::move(text));
  }
  for (auto& t : topics)
    while (!t.lines.empty() && t.lines.back().empty()) t.lines.pop_back();

  if (topics.empty()) error(0, "no topics ('.topic TITLE' starts one)");
  else if (topics.size() < 6)
    warning(0, "only " + std::to_string(topics.size()) + " topics; the program opens topics 0 to 5");
  if (!result.ok()) return result;

  auto file = write_help(topics, titleattr, markattr);
  // Titles, line lengths and characters were checked above, so size is the one reason left for
  // write_help to refuse.
  if (!file) {
    error(0, "the help file would not fit in 64 KiB");
    return result;
  }
  result.bytes = std::move(*file);
  return result;
}

}  // namespace help
