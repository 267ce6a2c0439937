// The help unit: the help file, its topic loader, the topic viewer and the index.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace help {

using byte = std::uint8_t;
using word = std::uint16_t;

// The unit's start-up: loader state released and cleared.
void initialise();

void SETHELPFILE(std::string_view name);  // first 80 characters
bool INITHELP(word topic);                // loads a topic, or shows the error box and returns false
void FREETEXT();

std::string EXPANDBLANKS(std::string_view line);
std::string DECODELINE(std::string_view stored);

void HELPING(word topic);  // the viewer; returns when the user leaves
bool HELPINDEX(word& SEL);

}  // namespace help
