// SPDX-License-Identifier: MIT
// The host configuration: simulated addresses and the messages that show options.
#include "common/config.hpp"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

constexpr const char* PROGRAM = "velkora";

// Length of the UTF-8 sequence at s[i] if it is a valid one, else 0.
std::size_t utf8_length(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t n = 0;
  unsigned min = 0;
  // C0h and C1h could only start overlong forms and F5h upwards would pass 10FFFFh, so neither is
  // accepted as a first byte.
  if (c >= 0xC2 && c <= 0xDF) n = 2, min = 0x80;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, min = 0x800;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, min = 0x10000;
  else return 0;
  if (i + n > s.size()) return 0;
  // The shift leaves the payload bits of the first byte: 1Fh, 0Fh or 07h for 2, 3 or 4 bytes.
  unsigned cp = c & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Refuses overlong forms and surrogates: E0 80 AF decodes to 2Fh, below the 800h that three
  // bytes must reach.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  if (cp >= 0x80 && cp <= 0x9F) return 0;  // C1 controls: a terminal may act on them
  return n;
}

}  // namespace

std::uint16_t sim_base(unsigned n) {
  switch (n) {
    case 1:
      return 0x378;
    case 2:
      return 0x278;
    case 3:
      return 0x3BC;
    case 4:
      return 0x2BC;
    default:
      return 0;
  }
}

std::string printable(std::string_view value, std::size_t max_chars) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < value.size(); ++chars) {
    // Tested before the next character is taken, so a value of exactly max_chars gets no "…". An
    // escape counts as one character, though it writes up to four.
    if (chars == max_chars) {
      out += "\xE2\x80\xA6";  // …
      break;
    }
    const auto c = static_cast<unsigned char>(value[i]);
    if (c == '\\') {
      out += "\\\\";
      ++i;
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
    } else if (const std::size_t n = c >= 0x80 ? utf8_length(value, i) : 0; n != 0) {
      out.append(value.substr(i, n));
      i += n;
    } else {
      // Only one byte is consumed, so a valid sequence right after a bad byte is still recognised.
      out += "\\x";
      out += HEX[c >> 4];
      out += HEX[c & 15];
      ++i;
    }
  }
  return out;
}

namespace {

int stdout_failed(int error) {
  std::fprintf(stderr, "%s: cannot write to standard output: %s\n", PROGRAM,
               error != 0 ? std::strerror(error) : "write error");
  return 1;
}

}  // namespace

int print_and_flush(const std::string& text) {
  // Cleared so that an older error is not reported; if it is still 0 after a failure, the message
  // says "write error".
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // Buffered output may fail only here, for instance on a full disk, so a complete fwrite alone
  // proves nothing.
  const bool flushed = std::fflush(stdout) == 0;
  return written && flushed ? 0 : stdout_failed(errno);
}

int print_and_close(const std::string& text) {
  if (print_and_flush(text) != 0) {
    // The result is ignored because print_and_flush has already written its message, and a second
    // one would break the one-line rule.
    std::fclose(stdout);
    return 1;
  }
  errno = 0;
  return std::fclose(stdout) == 0 ? 0 : stdout_failed(errno);
}

}  // namespace platform
