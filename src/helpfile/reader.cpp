// SPDX-License-Identifier: MIT
// The help file's reader: header, topic records, stored lines and their
// decoding, and the span markup. Pure: bytes in, records out.
#include <algorithm>

#include "helpfile/helpfile.hpp"

namespace helpfile {

namespace {

// The low byte comes first: 2C 01 gives 0x012C, or 300. The caller must make sure that at + 1 lies
// within b.
word get_word(std::span<const byte> b, std::size_t at) {
  return static_cast<word>(b[at] | (b[at + 1] << 8));
}

}  // namespace

std::optional<THELPHEADER> read_header(std::span<const byte> file) {
  if (file.size() < HEADERSIZE) return std::nullopt;
  // Fields are copied one by one from their file offsets, since alignment can pad the struct
  // beyond the 29 bytes of the file.
  THELPHEADER h;
  std::copy_n(file.begin(), h.reserved.size(), h.reserved.begin());
  h.TOPICS = get_word(file, 21);
  h.reserved2 = get_word(file, 23);
  h.BUFSIZE = get_word(file, 25);
  h.TITLEATTR = file[27];
  h.MARKATTR = file[28];
  return h;
}

std::optional<THELPTOPIC> read_topic(std::span<const byte> table, std::size_t k) {
  // The division drops a partial record at the end: 160 bytes hold two records, so k = 2 is
  // refused.
  if (k >= table.size() / TOPICSIZE) return std::nullopt;
  const auto rec = table.subspan(k * TOPICSIZE, TOPICSIZE);
  THELPTOPIC t;
  // The cap keeps the title inside its 68-byte field; the numbers follow at 69 however short the
  // title is.
  const std::size_t len = std::min<std::size_t>(rec[0], TITLEMAX);
  t.TITLE.assign(reinterpret_cast<const char*>(rec.data() + 1), len);
  t.OFS = get_word(rec, 69);
  t.LINES = get_word(rec, 71);
  t.SIZE = get_word(rec, 73);
  return t;
}

LoadedTopic load_topic(std::span<const byte> file, word topic, std::size_t maxavail) {
  LoadedTopic r;
  // Cutting first makes the later checks against file.size() respect the 64 KiB limit too.
  if (file.size() > FILELIMIT) file = file.first(FILELIMIT);
  const auto header = read_header(file);
  if (!header) {
    r.status = LoadError::DAMAGED;
    return r;
  }
  r.header = *header;
  if (header->BUFSIZE > maxavail) {
    r.status = LoadError::NOMEMORY;
    return r;
  }
  const auto rec = topic < header->TOPICS ? read_topic(file.subspan(HEADERSIZE), topic) : std::nullopt;
  if (!rec) {
    r.status = LoadError::NOTOPIC;
    return r;
  }
  r.topic = *rec;
  r.buffer.assign(header->BUFSIZE, 0);
  // The block is cut to the buffer and to the end of the file.
  if (rec->OFS < file.size()) {
    // With SIZE 3000, BUFSIZE 2000 and 1000 bytes left in the file, 1000 are copied. An OFS past
    // the end leaves used at 0 with status NONE, so the topic loads without text.
    r.used = std::min<std::size_t>({rec->SIZE, r.buffer.size(), file.size() - rec->OFS});
    std::copy_n(file.begin() + rec->OFS, r.used, r.buffer.begin());
  }
  return r;
}

std::optional<std::string_view> stored_line(std::span<const byte> block, std::size_t i) {
  std::size_t at = 0;
  for (std::size_t k = 0;; ++k) {
    if (at >= block.size()) return std::nullopt;
    const std::size_t n = block[at];
    // at is below block.size() here, so the subtraction cannot wrap.
    if (n > block.size() - at - 1) return std::nullopt;
    // An empty stored line gives an empty view, not nullopt. The view points into block and is
    // valid only as long as its bytes are.
    if (k == i) return std::string_view(reinterpret_cast<const char*>(block.data() + at + 1), n);
    at += n + 1;
  }
}

std::string EXPANDBLANKS(std::string_view line) {
  std::string out;
  for (std::size_t i = 0; i < line.size() && out.size() < 255; ++i) {
    const auto c = static_cast<byte>(line[i]);
    if (c == 0) {
      out.append(2, ' ');
    } else if (c == 1) {
      // The count byte is consumed here, so it is never taken as text; a 1 that ends the line adds
      // nothing.
      if (i + 1 < line.size()) out.append(static_cast<byte>(line[++i]), ' ');
    } else {
      out += static_cast<char>(c);
    }
  }
  // The last run can overshoot the limit, as 254 characters plus 255 blanks make 509.
  if (out.size() > 255) out.resize(255);
  return out;
}

std::string unscramble(std::string_view stored) {
  std::string out(stored);
  for (std::size_t p = 1; p <= out.size(); ++p)
    out[p - 1] = static_cast<char>(static_cast<byte>(out[p - 1]) ^ static_cast<byte>(p));
  return out;
}

std::string DECODELINE(std::string_view stored) {
  // Unscrambling must come first, because the XOR depends on stored positions, which expansion
  // would shift.
  std::string out = EXPANDBLANKS(unscramble(stored));
  if (out.size() < TEXTWIDTH) out.resize(TEXTWIDTH, ' ');
  return out;
}

std::vector<Span> GETSPANS(std::string& line, char marker, byte attr) {
  std::vector<Span> spans;
  for (std::size_t first; !line.empty() && (first = line.find(marker)) != std::string::npos;) {
    if (spans.size() < MAXSPANS) spans.emplace_back();
    const std::size_t start = first + 1;
    // Each marker is erased before the next search, so positions refer to the cleaned line.
    // "a|bc|d" gives start 2, length 2 and leaves "abcd". An unpaired marker is removed too, with
    // length 0.
    line.erase(first, 1);
    std::size_t len = 0;
    if (const std::size_t next = line.find(marker); next != std::string::npos) {
      len = next + 1 - start;
      line.erase(next, 1);
    }
    if (len > 75) len = 0;
    if (start > 255) len = 0;  // beyond any row; colours nothing
    spans.back() = Span{static_cast<byte>(std::min<std::size_t>(start, 255)),
                        static_cast<byte>(len), attr};
  }
  return spans;
}

}  // namespace helpfile
