// SPDX-License-Identifier: MIT
#include "catalogue/catalogue.hpp"

#include <vector>

namespace catalogue {

namespace {

// The catalogue in use; nullptr for the original. Every catalogue once in use
// is kept, so a text handed out from it stays valid for the program's life.
std::shared_ptr<const Catalogue>& current() {
  static std::shared_ptr<const Catalogue> c;
  return c;
}

std::vector<std::shared_ptr<const Catalogue>>& kept() {
  static std::vector<std::shared_ptr<const Catalogue>> all;
  return all;
}

// An empty context still gets the separator, so an entry without one is keyed '\4' plus the
// original. Storing and looking up both build their keys here, which is why load_mo takes an id
// apart and rebuilds it.
std::string key_of(std::string_view context, std::string_view original) {
  std::string key(context);
  key += '\4';
  key += original;
  return key;
}

// The screen form of a translation: CP866, an OWN field padded to its width.
std::string shown_form(const Entry& e) {
  std::string cp = cp866::from_utf8(e.translation);
  const Field f = field_of(e.context, cp866::from_utf8(e.original));
  // Widths are compared in cells, since a '~' takes a byte but no cell. For " Сброс    F2 " (13
  // cells) the translation " Reset F2 " (10 cells) gets 3 blanks. A longer one stays as it is, and
  // the test keeps the unsigned subtraction from wrapping.
  if (f.kind == Field::Kind::OWN && cells_of(cp) < f.cells) cp.append(f.cells - cells_of(cp), ' ');
  return cp;
}

// The caller makes sure that at + 4 lies within b. The bytes are widened first, because one
// promoted to int could be shifted into the sign bit.
std::uint32_t word_at(std::span<const std::uint8_t> b, std::size_t at, bool big) {
  const std::uint32_t b0 = b[at], b1 = b[at + 1], b2 = b[at + 2], b3 = b[at + 3];
  return big ? (b0 << 24 | b1 << 16 | b2 << 8 | b3) : (b3 << 24 | b2 << 16 | b1 << 8 | b0);
}

}  // namespace

Catalogue::Catalogue(std::string language, std::map<std::string, Entry> entries)
    : language_(std::move(language)), entries_(std::move(entries)) {
  // Loops over the member, as the parameter has been moved from. Converting once here lets find()
  // return pointers to stored strings.
  for (const auto& [key, e] : entries_) shown_.emplace(key, shown_form(e));
}

const std::string* Catalogue::find(std::string_view context, std::string_view original) const {
  const auto it = shown_.find(key_of(context, original));
  return it == shown_.end() ? nullptr : &it->second;
}

std::optional<Catalogue> load_mo(std::span<const std::uint8_t> bytes, const std::string& language,
                                 std::string* error) {
  const auto fail = [error](const char* why) -> std::optional<Catalogue> {
    if (error != nullptr) *error = why;
    return std::nullopt;
  };
  if (bytes.size() < 28) return fail("too short for a compiled catalogue");
  bool big = false;
  if (word_at(bytes, 0, false) == 0x950412de) big = false;
  else if (word_at(bytes, 0, true) == 0x950412de) big = true;
  else return fail("not a compiled catalogue (.mo)");
  if ((word_at(bytes, 4, big) >> 16) > 1) return fail("a compiled catalogue of an unknown revision");
  const std::uint32_t count = word_at(bytes, 8, big);
  const std::uint32_t originals = word_at(bytes, 12, big);
  const std::uint32_t translations = word_at(bytes, 16, big);
  // Dividing avoids an overflow of count * 8, and the first test keeps the subtraction from
  // wrapping. A table at 28 in a file of 100 bytes leaves 72, so count may be at most 9.
  const auto table_fits = [&](std::uint32_t at) {
    return at <= bytes.size() && count <= (bytes.size() - at) / 8;
  };
  if (!table_fits(originals) || !table_fits(translations)) return fail("a damaged compiled catalogue");
  const auto string_at = [&](std::uint32_t table, std::uint32_t i, std::string& out) {
    const std::uint32_t length = word_at(bytes, table + 8 * std::size_t{i}, big);
    const std::uint32_t offset = word_at(bytes, table + 8 * std::size_t{i} + 4, big);
    // In a file of 100 bytes with offset 95, a length of 4 fits and 5 is refused.
    if (offset > bytes.size() || length >= bytes.size() - offset) return false;  // and its NUL
    out.assign(reinterpret_cast<const char*>(bytes.data()) + offset, length);
    return true;
  };
  std::map<std::string, Entry> entries;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string id, str;
    if (!string_at(originals, i, id) || !string_at(translations, i, str))
      return fail("a damaged compiled catalogue");
    if (id.empty()) continue;  // the header
    Entry e;
    if (const auto eot = id.find('\4'); eot != std::string::npos) {
      e.context = id.substr(0, eot);
      e.original = id.substr(eot + 1);
    } else {
      e.original = id;
    }
    // A plural entry holds its forms NUL-separated: the texts on screen have none, the first serves.
    e.original = e.original.substr(0, e.original.find('\0'));
    e.translation = str.substr(0, str.find('\0'));
    // An untranslated entry is left out, so that a lookup falls back to the original instead of
    // showing a blank.
    if (e.translation.empty()) continue;
    // The key is built before emplace moves from e. Of entries with the same key the first stays.
    entries.emplace(key_of(e.context, e.original), std::move(e));
  }
  return Catalogue(language, std::move(entries));
}

std::string_view translate(const Text& text) {
  const Catalogue* c = current().get();
  if (c == nullptr) return text.cp;
  const std::string* t = c->find(text.context, text.original);
  return t == nullptr ? text.cp : std::string_view(*t);
}

std::string translate_original(std::string_view context, std::string_view original_cp) {
  const Catalogue* c = current().get();
  if (c == nullptr) return std::string(original_cp);
  // The keys hold UTF-8, so the CP866 text is converted back. The whole text is tried first: an
  // entry with the number written out wins over one with "%1".
  if (const std::string* t = c->find(context, cp866::to_utf8(original_cp))) return *t;
  std::size_t digits = original_cp.size();
  while (digits > 0 && original_cp[digits - 1] >= '0' && original_cp[digits - 1] <= '9') --digits;
  // For "LPT12" digits ends at 3, so "LPT%1" is looked up and "12" fills its place.
  if (digits < original_cp.size()) {
    if (const std::string* t = c->find(context, cp866::to_utf8(original_cp.substr(0, digits)) + "%1"))
      return fill(*t, {original_cp.substr(digits)});
  }
  return std::string(original_cp);
}

void use(Catalogue c) {
  auto p = std::make_shared<const Catalogue>(std::move(c));
  // This second reference keeps the strings alive when current() moves on, as translate() and
  // language() return views into them.
  kept().push_back(p);
  current() = std::move(p);
}

void use_original() { current() = nullptr; }

std::string_view language() { return current() ? std::string_view(current()->language()) : ORIGINAL; }

bool original() { return current() == nullptr; }

Pin::Pin() : saved_(current()) { use_original(); }

Pin::Pin(Catalogue c) : saved_(current()) { use(std::move(c)); }

// Puts back what was in use at construction, whatever use() did since, so nested pins must go in
// reverse order.
Pin::~Pin() { current() = saved_; }

std::string fill(std::string_view text, std::initializer_list<std::string_view> args) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size()) {
      const char n = text[i + 1];
      if (n == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (n >= '1' && n <= '9') {
        const auto k = static_cast<std::size_t>(n - '1');
        // A number beyond args leaves nothing in the output. Only one digit is read, so "%12" is
        // the first argument followed by '2'. Inserted text is not scanned again.
        if (k < args.size()) out += *(args.begin() + k);
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace catalogue
