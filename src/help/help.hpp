// SPDX-License-Identifier: MIT
// The help unit: the held topic of the help file, its error boxes, the topic
// viewer and the index, on top of the file format (helpfile/helpfile.hpp).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "helpfile/helpfile.hpp"

namespace help {

using helpfile::byte;
using helpfile::LoadError;
using helpfile::THELPHEADER;
using helpfile::THELPTOPIC;
using helpfile::word;

// ---- the loader state ----------------------------------------------------------

// The unit's start-up: loader state released and cleared.
void initialise();

void SETHELPFILE(std::string_view name);  // first 80 characters
const std::string& help_file_name();      // the name as set (CP866)
// The help file of a language: the name as set for the original, else with
// ".<language>" before its extension ("velkora.hlp" gives "velkora.en.hlp").
std::string help_file_for_language(const std::string& name, std::string_view language);
// The help file's first 64 KiB (the language's own file when there is one,
// else the one as set) from the first usable place of
// platform::data_file_places (current directory, beside the executable,
// <bin>/../share/velkora, the configured data directory); nullopt if none
// is usable. Places that hold something unreadable are skipped.
std::optional<std::vector<byte>> read_help_file();
// The error box for a failed load ("Не найден …", "Недостаточно памяти", "Повреждён …").
// For NOFILE after the last read_help_file found only unreadable entries, the box
// says why the first of them failed ("Не читается Help - файл: …") and names it.
void help_error(LoadError error);
bool INITHELP(word topic);                // loads a topic, or shows the error box and returns false
void FREETEXT();

bool text_held();
const THELPHEADER& loaded_header();
const THELPTOPIC& loaded_topic();
// The decoded text line i (from 0) of the loaded topic; nullopt when no text is
// held, i ≥ LINES − 1, or the line is not in the loaded block.
std::optional<std::string> text_line(std::size_t i);
inline word top_line = 0;

// The separator line: "╟", 73 × "─", "╢".
std::string DOP();

// ---- the viewer and the index --------------------------------------------------

void HELPING(word topic);  // the viewer; returns when the user leaves
bool HELPINDEX(word& SEL);

}  // namespace help
