// SPDX-License-Identifier: MIT
// The adapter table: one entry per kind of adapter, serving the option parser,
// --help, --ports, port resolution and the machine: the name each kind is
// written with, how it is parsed, how it is opened, its line of help, and what
// it is (simulated or real).
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/text.hpp"
#include "common/config.hpp"

namespace platform {

class Adapter;

struct AdapterKind {
  AdapterSpec::Kind kind;
  std::string_view prefix;    // the name, or its start up to and including ':'
  std::string_view synopsis;  // as --help shows it
  std::string_view help;      // its line in --help
  catalogue::Text screen;     // how the splash names a simulated kind; empty: by device
  // A real port: waits on it are made in real time, it is named by its device,
  // and no other adapter may share its address.
  bool real;
  // The rest of the name after the prefix into wanted; false if it is not valid.
  bool (*parse)(std::string_view rest, AdapterSpec& wanted);
  // Opens the adapter (nullptr for "absent"); throws ConfigError with one line
  // naming the device, what is wrong and what to do.
  std::unique_ptr<Adapter> (*make)(const AdapterSpec& wanted);
};

// Every kind, in the order of AdapterSpec::Kind.
std::span<const AdapterKind> adapter_kinds();
const AdapterKind& adapter_kind(AdapterSpec::Kind kind);
// Parses one adapter name; nullopt if it is not one.
std::optional<AdapterSpec> parse_adapter(const std::string& text);
// Makes the adapter that was asked for (nullptr for "absent"); throws
// ConfigError when it cannot be used.
std::unique_ptr<Adapter> make_adapter(const AdapterSpec& wanted);
// The adapter lines of --help.
std::string adapter_usage();

}  // namespace platform
