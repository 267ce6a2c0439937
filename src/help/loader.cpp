// SPDX-License-Identifier: MIT
// The help unit's loader: the help file found and read, the held text of one
// topic, and the error boxes for a file that cannot be used.
#include <algorithm>
#include <utility>

#include "catalogue/catalogue.hpp"
#include "controls/messages.hpp"
#include "help/help.hpp"
#include "common/cp866.hpp"
#include "common/files.hpp"
#include "machine/machine.hpp"

namespace help {

namespace {

// Loader state.
std::string HELPFILENAME;
// INITHELP replaces header and topic only after a successful load, and FREETEXT leaves them as
// they are. Whether text may be shown is decided by held alone.
THELPHEADER last_header{};
THELPTOPIC last_topic{};
platform::DataFile last_lookup;  // the last read_help_file: why it failed and where
std::vector<byte> text_buffer;   // BUFSIZE bytes while held
std::size_t text_used = 0;       // bytes of the text block in text_buffer
bool held = false;

}  // namespace

std::string DOP() {
  std::string s(75, static_cast<char>(196));
  s.front() = static_cast<char>(199);
  s.back() = static_cast<char>(182);
  return s;
}

// ---- the loader state ----------------------------------------------------------

void initialise() {
  FREETEXT();
  HELPFILENAME.clear();
  last_header = {};
  last_topic = {};
  last_lookup = {};
  top_line = 0;
}

void SETHELPFILE(std::string_view name) { HELPFILENAME = std::string(name.substr(0, 80)); }

const std::string& help_file_name() { return HELPFILENAME; }

std::string help_file_for_language(const std::string& name, std::string_view language) {
  if (language == catalogue::ORIGINAL) return name;
  const std::size_t dot = name.rfind('.');
  const std::size_t slash = name.rfind('/');
  const std::size_t at = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? name.size() : dot;
  return name.substr(0, at) + "." + std::string(language) + name.substr(at);
}

std::optional<std::vector<byte>> read_help_file() {
  // The name is CP866, like every text of the program; the file system wants UTF-8.
  // A translation's own help file comes first; without one, the original's.
  const std::string translated = help_file_for_language(HELPFILENAME, catalogue::language());
  if (translated != HELPFILENAME) {
    last_lookup = platform::read_data_file(cp866::to_utf8(translated), helpfile::FILELIMIT);
    if (last_lookup.fault != platform::FileFault::MISSING) {
      if (last_lookup.fault != platform::FileFault::NONE) return std::nullopt;
      return std::move(last_lookup.bytes);
    }
  }
  last_lookup = platform::read_data_file(cp866::to_utf8(HELPFILENAME), helpfile::FILELIMIT);
  if (last_lookup.fault != platform::FileFault::NONE) return std::nullopt;
  return std::move(last_lookup.bytes);
}

namespace {

// The box text for a help file that was found but could not be read: the
// reason, and on the second line the place that failed.
std::string unreadable_text(const platform::DataFile& lookup) {
  const std::string why = lookup.fault == platform::FileFault::SPECIAL
                              ? std::string(TR("help:40", "это не обычный файл"))
                              : catalogue::translate_original("files:40", platform::file_error_text(lookup.code));
  return catalogue::fill(TR("help:lines", "Не читается Help - файл: %1|%2"), {why, cp866::from_utf8(lookup.path)});
}

}  // namespace

void help_error(LoadError error) {
  switch (error) {
    case LoadError::NONE: break;
    case LoadError::NOFILE:
      if (last_lookup.fault == platform::FileFault::MISSING || last_lookup.fault == platform::FileFault::NONE)
        messages::MESSAGEDLG(catalogue::fill(TR("help:lines", "Не найден Help - файл %1"), {HELPFILENAME}),
                             messages::MTERROR);
      else
        messages::MESSAGEDLG(unreadable_text(last_lookup), messages::MTERROR);
      break;
    case LoadError::NOMEMORY: messages::MESSAGEDLG(TR("help:lines", "Недостаточно памяти"), messages::MTERROR); break;
    case LoadError::DAMAGED:
    case LoadError::NOTOPIC:
      messages::MESSAGEDLG(catalogue::fill(TR("help:lines", "Повреждён Help - файл %1"), {HELPFILENAME}),
                           messages::MTERROR);
      break;
  }
}

bool INITHELP(word topic) {
  FREETEXT();
  const auto bytes = read_help_file();
  if (!bytes) {
    help_error(LoadError::NOFILE);
    return false;
  }
  helpfile::LoadedTopic r = helpfile::load_topic(*bytes, topic, platform::MAXAVAIL());
  if (r.status != LoadError::NONE) {
    help_error(r.status);
    return false;
  }
  last_header = r.header;
  last_topic = std::move(r.topic);
  text_buffer = std::move(r.buffer);
  text_used = r.used;
  top_line = 0;
  held = true;
  return true;
}

void FREETEXT() {
  if (!held) return;
  // The swap with an empty temporary gives the memory back; clear() would keep the capacity.
  std::vector<byte>().swap(text_buffer);
  text_used = 0;
  held = false;
}

bool text_held() { return held; }
const THELPHEADER& loaded_header() { return last_header; }
const THELPTOPIC& loaded_topic() { return last_topic; }

std::optional<std::string> text_line(std::size_t i) {
  if (!held || i + 1 >= last_topic.LINES) return std::nullopt;
  const auto stored = helpfile::stored_line(std::span<const byte>(text_buffer).first(text_used), i);
  if (!stored) return std::nullopt;
  return helpfile::DECODELINE(*stored);
}

}  // namespace help
