// SPDX-License-Identifier: MIT
// A small reader of value change dumps, independent of the writer: the header's
// sections and variables, and every value change with its time. Anything it
// does not understand fails the reading with a message.
#pragma once

#include <cstdint>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vcd_test {

struct Var {
  std::string type, code, name, range;
  int width = 0;
};

struct Change {
  std::uint64_t time;
  std::uint64_t value;
};

struct Dump {
  std::map<std::string, std::string> sections;  // "date", "version", "comment", "timescale" → text
  std::vector<std::string> scopes;               // "module LPT1"
  std::vector<Var> vars;
  std::map<std::string, std::vector<Change>> changes;  // by identifier code, in file order
  std::vector<std::uint64_t> times;                     // every time stamp, in file order
  std::vector<std::size_t> changes_at;                  // value changes after each time stamp
  std::vector<std::pair<std::uint64_t, std::string>> notes;  // $comment after the header, with its time

  const Var& var(const std::string& name) const {
    for (const Var& v : vars)
      if (v.name == name) return v;
    throw std::runtime_error("no variable " + name);
  }
  // The value of a variable at time t: its last change at or before t.
  std::uint64_t value_at(const std::string& name, std::uint64_t t) const {
    const auto it = changes.find(var(name).code);
    if (it == changes.end() || it->second.empty() || it->second.front().time > t)
      throw std::runtime_error(name + " has no value at " + std::to_string(t));
    std::uint64_t v = 0;
    for (const Change& c : it->second) {
      if (c.time > t) break;
      v = c.value;
    }
    return v;
  }
};

inline Dump read(const std::string& text) {
  Dump d;
  std::istringstream in(text);
  std::string tok;
  auto fail = [](const std::string& what) { throw std::runtime_error("vcd: " + what); };
  auto until_end = [&]() {
    std::string body, t;
    while (in >> t && t != "$end") body += (body.empty() ? "" : " ") + t;
    if (t != "$end") fail("section without $end");
    return body;
  };
  bool defs = true, have_time = false;
  std::uint64_t now = 0;
  auto change = [&](const std::string& code, std::uint64_t value) {
    if (!have_time) fail("value change before the first time stamp");
    bool known = false;
    for (const Var& v : d.vars) known = known || v.code == code;
    if (!known) fail("change of an undeclared code " + code);
    d.changes[code].push_back({now, value});
    ++d.changes_at.back();
  };
  while (in >> tok) {
    if (defs) {
      if (tok == "$date" || tok == "$version" || tok == "$comment" || tok == "$timescale") {
        d.sections[tok.substr(1)] = until_end();
      } else if (tok == "$scope") {
        d.scopes.push_back(until_end());
      } else if (tok == "$upscope") {
        until_end();
      } else if (tok == "$var") {
        std::istringstream v(until_end());
        Var var;
        if (!(v >> var.type >> var.width >> var.code >> var.name)) fail("bad $var");
        v >> var.range;
        d.vars.push_back(var);
      } else if (tok == "$enddefinitions") {
        until_end();
        defs = false;
      } else {
        fail("unexpected " + tok + " in the header");
      }
      continue;
    }
    if (tok[0] == '#') {
      const std::uint64_t t = std::stoull(tok.substr(1));
      if (have_time && t <= now) fail("time stamps do not increase at " + tok);
      now = t;
      have_time = true;
      d.times.push_back(t);
      d.changes_at.push_back(0);
    } else if (tok == "$comment") {
      d.notes.emplace_back(now, until_end());
    } else if (tok == "$dumpvars" || tok == "$end") {
      // The initial values are ordinary changes at the first time stamp.
    } else if (tok[0] == 'b') {
      std::string code;
      if (!(in >> code)) fail("vector without a code");
      std::uint64_t v = 0;
      for (std::size_t i = 1; i < tok.size(); ++i) {
        if (tok[i] != '0' && tok[i] != '1') fail("vector digit in " + tok);
        v = v * 2 + static_cast<std::uint64_t>(tok[i] - '0');
      }
      change(code, v);
    } else if ((tok[0] == '0' || tok[0] == '1') && tok.size() > 1) {
      change(tok.substr(1), static_cast<std::uint64_t>(tok[0] - '0'));
    } else {
      fail("unexpected " + tok);
    }
  }
  if (defs) fail("no $enddefinitions");
  return d;
}

}  // namespace vcd_test
