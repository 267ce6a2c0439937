// SPDX-License-Identifier: MIT
// The help compiler: the readable help source (UTF-8) checked line by line,
// converted to CP866 and written as a help file.
#include <algorithm>

#include "helpfile/helpfile.hpp"
#include "common/cp866.hpp"
#include "common/hex.hpp"

namespace helpfile {

namespace {

// Leaves out each marker, paired or not, because GETSPANS removes them all before a row is drawn.
// The text is already CP866, so one byte is one column: "~Esc~ closes" has 12 bytes and 10
// columns.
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
  // A final LF adds no empty line, while an empty line in the middle is kept: "a\n\nb" gives three
  // lines and "a\n" gives one. The views point into the source, which must outlive them.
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

// Matches name only as a whole word, so ".topics" is not ".topic". A false result may still have
// changed rest, so callers read it only after true.
bool directive(std::string_view line, std::string_view name, std::string_view& rest) {
  if (line.substr(0, name.size()) != name) return false;
  rest = line.substr(name.size());
  if (!rest.empty() && rest.front() != ' ') return false;
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  return true;
}

// One hexadecimal byte ("3E", "0x3E"); -1 if it is not one.
int parse_hex_byte(std::string_view s) {
  // The prefix goes before the length check, so "0x3E" passes, while "0x" alone is left empty and
  // gives -1.
  if (s.substr(0, 2) == "0x" || s.substr(0, 2) == "0X") s.remove_prefix(2);
  if (s.empty() || s.size() > 2) return -1;
  int v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return -1;
    v = v * 16 + d;
  }
  return v;
}

}  // namespace

bool CompiledHelp::ok() const {
  return std::none_of(diagnostics.begin(), diagnostics.end(),
                      [](const Diagnostic& d) { return d.error; });
}

// Errors do not stop the pass over the lines, so one run reports them together. The file is
// written only if none was recorded.
CompiledHelp compile_help(std::string_view source) {
  CompiledHelp result;
  auto error = [&](int line, std::string text) { result.diagnostics.push_back({line, true, std::move(text)}); };
  auto warning = [&](int line, std::string text) { result.diagnostics.push_back({line, false, std::move(text)}); };

  // UTF-8 to CP866; every character must be in the code page and none may be a control code.
  auto convert = [&](int line, std::string_view utf8, std::string& out) {
    out.clear();
    // The loop has no step of its own: decode_utf8 moves i past the character it reads.
    for (std::size_t i = 0; i < utf8.size();) {
      const char32_t c = cp866::decode_utf8(utf8, i);
      const int code = (c < 32 || c == 0x7F) ? -1 : cp866::from_unicode(c);
      // Codes below 32 are refused even if the code page has a character there, because
      // EXPANDBLANKS reads bytes 0 and 1 as runs of blanks.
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

  // A byte order mark left in place would hide a '#' or a directive at the start of the first
  // line.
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
      // With a single value sp is npos, so second is npos as well and m becomes -1. A third value
      // fails too: "3E 3F 40" leaves "3F 40", which is longer than two digits.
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
      // The topic is added even when its title was refused, so the lines below it are not reported
      // as text before the first topic.
      topics.push_back(std::move(t));
      continue;
    }
    // A leading backslash lets a text line begin with '#' or a directive's name: "\#1" is stored
    // as "#1". Only one backslash is taken off.
    if (!line.empty() && line.front() == '\\') line.remove_prefix(1);
    std::string text;
    if (!convert(ln, line, text)) continue;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (topics.empty()) {
      if (!text.empty()) error(ln, "text before the first '.topic'");
      continue;
    }
    // Markers count towards this limit, since the reader takes them out only after EXPANDBLANKS
    // has cut the line at 255.
    if (text.size() > 255) {
      error(ln, "line expands to " + std::to_string(text.size()) + " characters (at most 255)");
      continue;
    }
    if (const std::size_t w = visible_width(text); w > TEXTWIDTH)
      warning(ln, "line is " + std::to_string(w) + " columns wide; the text area has 72");
    for (const char marker : {'|', '~'}) {
      const auto count = std::count(text.begin(), text.end(), marker);
      if (count % 2 != 0) warning(ln, std::string("unpaired '") + marker + "' marker");
      // Ten spans use 20 markers. The 21st opens an eleventh span, which overwrites the tenth in
      // GETSPANS.
      if (count > 2 * static_cast<long>(MAXSPANS))
        warning(ln, std::string("more than 10 '") + marker + "' spans; the last ones merge");
    }
    // The viewer extracts '|' spans while the '~' markers are still in the line, so each '~' to
    // the left adds one to the position. In "~A~ |B|" the span starts at 5, but B ends up in
    // column 3.
    if (const auto tilde = text.find('~'); tilde != std::string::npos && text.find('|', tilde) != std::string::npos)
      warning(ln, "a '|' span after a '~' marker is drawn shifted; put '|' spans first");
    topics.back().lines.push_back(std::move(text));
  }
  // Blank lines that separate a topic from the next '.topic' are not part of its text; those
  // between text lines stay.
  for (auto& t : topics)
    while (!t.lines.empty() && t.lines.back().empty()) t.lines.pop_back();

  if (topics.empty()) error(0, "no topics ('.topic TITLE' starts one)");
  else if (topics.size() < 6)
    warning(0, "only " + std::to_string(topics.size()) + " topics; the program opens topics 0 to 5");
  if (!result.ok()) return result;

  // Titles over 68 and lines over 255 characters have already ended the run as errors, so of the
  // limits of write_help only the file size is left to report.
  auto file = write_help(topics, titleattr, markattr);
  if (!file) {
    error(0, "the help file would not fit in 64 KiB");
    return result;
  }
  result.bytes = std::move(*file);
  return result;
}

}  // namespace helpfile
