// SPDX-License-Identifier: MIT
// The help file format: its reader, writer and compiler, with nothing of the
// machine or the screen (tools/hlpc links only this and common).
//
// The help file (all numbers 16-bit little-endian, everything within its first
// 64 KiB):
//   header, 29 bytes: 21 reserved, TOPICS, 2 reserved, BUFSIZE, TITLEATTR, MARKATTR;
//   TOPICS topic records of 75 bytes from offset 29: title length (0 … 68),
//     68 title bytes, OFS, LINES, SIZE;
//   text blocks: SIZE bytes at OFS, stored lines one after another, each a
//     length byte n and n bytes. A topic shows its stored lines 1 … LINES − 1.
// A stored byte at position p (from 1) is the text byte XOR p. In the text, byte
// 0 stands for two blanks, byte 1 and a count c for c blanks. In a text line a
// pair of '|' marks a span drawn in TITLEATTR, a pair of '~' one in MARKATTR.
//
// The file is untrusted: load_topic checks every offset and length against the
// bytes it was given and never reads past them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace helpfile {

using byte = std::uint8_t;
using word = std::uint16_t;

inline constexpr std::size_t HEADERSIZE = 29;
inline constexpr std::size_t TOPICSIZE = 75;
inline constexpr std::size_t TITLEMAX = 68;
inline constexpr std::size_t TEXTWIDTH = 72;      // cells of a text row
inline constexpr std::size_t FILELIMIT = 65536;   // the part of the file the format can address

struct THELPHEADER {
  std::array<byte, 21> reserved{};
  word TOPICS = 0;
  word reserved2 = 0;
  word BUFSIZE = 0;
  byte TITLEATTR = 0;
  byte MARKATTR = 0;
};

struct THELPTOPIC {
  std::string TITLE;  // the stored (scrambled) title bytes, 0 … 68 of them
  word OFS = 0;
  word LINES = 0;
  word SIZE = 0;
};

// ---- the reader: bytes in, records out -------------------------------------------

// The header, or nullopt when the file is shorter than a header.
std::optional<THELPHEADER> read_header(std::span<const byte> file);
// Topic record k (from 0) of a table that starts at byte 0 of table, or nullopt
// when the record does not lie wholly within it. A title length above 68 counts as 68.
std::optional<THELPTOPIC> read_topic(std::span<const byte> table, std::size_t k);

// NOFILE: the file could not be found or read (the help unit's own reading, never load_topic).
enum class LoadError { NONE, DAMAGED, NOTOPIC, NOMEMORY, NOFILE };

struct LoadedTopic {
  LoadError status = LoadError::NONE;
  THELPHEADER header{};
  THELPTOPIC topic{};
  std::vector<byte> buffer;  // BUFSIZE bytes; the first `used` hold the text block
  std::size_t used = 0;
};

// Loads topic number topic from the file's bytes (only the first 64 KiB count),
// with maxavail bytes of heap free. DAMAGED: no complete header; NOTOPIC: topic ≥ TOPICS or its record is
// not in the file; NOMEMORY: BUFSIZE > maxavail. A text block that runs past
// BUFSIZE or past the end of the file is cut to what fits.
LoadedTopic load_topic(std::span<const byte> file, word topic, std::size_t maxavail);

// Stored line i (from 0) of a text block, without its length byte; nullopt when
// that line, or one before it, does not lie wholly within the block.
std::optional<std::string_view> stored_line(std::span<const byte> block, std::size_t i);

std::string EXPANDBLANKS(std::string_view line);  // at most 255 characters
std::string DECODELINE(std::string_view stored);  // unscrambled, expanded, padded to 72
std::string unscramble(std::string_view stored);  // only the XOR (titles in the index)

struct Span {
  byte start = 0;  // position in the line, from 1
  byte len = 0;
  byte attr = 0;
};
inline constexpr std::size_t MAXSPANS = 10;

// Takes every marker out of line and returns the spans they enclosed (at most
// 10: the eleventh and later ones replace the tenth).
std::vector<Span> GETSPANS(std::string& line, char marker, byte attr);

// ---- the writer (the help compiler's back end) ---------------------------------

struct SourceTopic {
  std::string title;               // CP866, at most 68 characters
  std::vector<std::string> lines;  // CP866 text lines with their markup
};

// A text line in its stored form (without the length byte): blanks compressed,
// then scrambled. The line must expand to at most 255 characters.
std::string encode_line(std::string_view text);

// The whole help file; nullopt if it does not fit the format (over 64 KiB,
// a title over 68 characters, a line over 255).
std::optional<std::vector<byte>> write_help(const std::vector<SourceTopic>& topics,
                                            byte titleattr, byte markattr);

struct Diagnostic {
  int line = 0;  // source line, from 1; 0 for the file as a whole
  bool error = true;
  std::string text;  // UTF-8
};

struct CompiledHelp {
  std::vector<byte> bytes;  // empty when there are errors
  std::vector<Diagnostic> diagnostics;
  bool ok() const;
};

inline constexpr byte DEFAULT_TITLEATTR = 0x3E;  // yellow on cyan
inline constexpr byte DEFAULT_MARKATTR = 0x3F;   // white on cyan

// Compiles the readable help source (UTF-8; its format is described at the top
// of data/velkora.hlp.txt).
CompiledHelp compile_help(std::string_view source);

}  // namespace helpfile
