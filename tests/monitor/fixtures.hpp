// SPDX-License-Identifier: MIT
// Small helpers shared by the main-program tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "help/help.hpp"
#include "input/akm.hpp"
#include "adapters/simulated.hpp"
#include "catalogue/catalogue.hpp"
#include "host/command_line.hpp"
#include "common/cp866.hpp"
#include "port/lpt.hpp"
#include "support/run_program.hpp"
#include "support/session.hpp"
#include "windos/cells.hpp"
#include "windos/menus.hpp"

namespace monitor_test {

// The English catalogue the build compiles; none (the test skips) when it is
// not built, a failure when it is there but does not load.
inline std::optional<catalogue::Catalogue> built_english() {
  const std::string mo = testing_support::slurp(VELKORA_BINARY_DIR "/locale/en/LC_MESSAGES/velkora.mo");
  if (mo.empty()) return std::nullopt;
  const std::vector<std::uint8_t> bytes(mo.begin(), mo.end());
  auto english = catalogue::load_mo(bytes, "en");
  if (!english) ADD_FAILURE() << "the English catalogue does not load";
  return english;
}

// Characters of a UTF-8 text.
inline int length(const std::string& utf8) {
  int n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

// Chooses item k of a focused selection list: Home, k - 1 times Down, Enter.
inline void choose(rig::Rig& r, int k) {
  r.key(rig::Key::Home);
  for (int i = 1; i < k; ++i) r.key(rig::Key::Down);
  r.key(rig::Key::Enter);
}

inline platform::Config config_with(std::vector<std::string> args) {
  platform::Config c = platform::default_config();
  c.args = std::move(args);
  return c;
}

// A help file whose topic k has the title titles[k] and one text line; the
// tests only need to tell which topic a viewer opened.
inline void write_help_file(const std::string& path, const std::vector<std::string>& titles_utf8) {
  std::vector<std::uint8_t> out(29, 0);
  const auto put16 = [&out](std::size_t at, unsigned v) {
    out[at] = static_cast<std::uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  const std::size_t topics = titles_utf8.size();
  put16(21, static_cast<unsigned>(topics));
  put16(25, 256);
  out[27] = 0x3E;
  out[28] = 0x3F;
  std::vector<std::vector<std::uint8_t>> blocks;
  for (std::size_t k = 0; k < topics; ++k) {
    const std::string line = cp866::from_utf8("text " + std::to_string(k));
    std::vector<std::uint8_t> block{static_cast<std::uint8_t>(line.size())};
    for (std::size_t p = 0; p < line.size(); ++p)
      block.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(line[p]) ^ (p + 1)));
    blocks.push_back(block);
  }
  std::size_t ofs = 29 + 75 * topics;
  for (std::size_t k = 0; k < topics; ++k) {
    const std::string title = cp866::from_utf8(titles_utf8[k]);
    std::vector<std::uint8_t> rec(75, 0);
    rec[0] = static_cast<std::uint8_t>(title.size());
    for (std::size_t p = 0; p < title.size(); ++p)
      rec[1 + p] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(title[p]) ^ (p + 1));
    rec[69] = static_cast<std::uint8_t>(ofs & 0xFF);
    rec[70] = static_cast<std::uint8_t>(ofs >> 8);
    rec[71] = 2;  // one line shown
    rec[73] = static_cast<std::uint8_t>(blocks[k].size());
    out.insert(out.end(), rec.begin(), rec.end());
    ofs += blocks[k].size();
  }
  for (const auto& b : blocks) out.insert(out.end(), b.begin(), b.end());
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

// Runs one tool on port n over the background pattern, after the row 25 help
// line `help_line` (when given), with the script the session holds; true when
// the tool returned before the script ran out.
inline bool run_tool(testing_support::Session& s, std::uint8_t port, void (*tool)(),
                     std::string_view help_line = {}) {
  bool returned = false;
  s.run([&] {
    windos::FON(7, 1);
    if (!help_line.empty()) windos::HELPIN25(help_line);
    lpt::PORT_NOMER = port;
    lpt::PORT_ADRES = lpt::GET_LPT_ADRESS(port);
    tool();
    returned = true;
  });
  return returned;
}

// Register writes as (register, value), register 0 data, 1 status, 2 control.
using Writes = std::vector<std::pair<int, std::uint8_t>>;

// An adapter that passes every access on to the one it wraps and records the writes.
class Recorder : public platform::Adapter {
 public:
  explicit Recorder(Writes& log) : log_(log) {}
  std::uint8_t read(int reg, std::uint64_t now) override { return inner->read(reg, now); }
  void write(int reg, std::uint8_t value, std::uint64_t now) override {
    log_.emplace_back(reg, value);
    inner->write(reg, value, now);
  }
  std::string name() const override { return inner->name(); }
  std::unique_ptr<platform::Adapter> inner;

 private:
  Writes& log_;
};

// From now on the writes to the port of table entry n go to log as well.
inline void record_writes(unsigned n, Writes& log) {
  auto recorder = std::make_unique<Recorder>(log);
  Recorder* r = recorder.get();
  auto old = platform::swap_adapter(n, std::move(recorder));
  if (old.get() == r) throw std::logic_error("record_writes: no adapter behind that entry");
  r->inner = std::move(old);
}

using Script = std::function<void(rig::Rig&)>;
using Ways = std::vector<std::pair<const char*, Script>>;

// Every way must close the tool: nothing scripted after it runs, the screen
// beneath is back (checked at the cell (7,6) inside every tool window), no
// event is left for the caller; then `after` checks what the tool left behind.
inline void expect_every_way_out(const Ways& ways, void (*tool)(),
                                 const std::function<void(testing_support::Session&)>& after) {
  for (const auto& [name, way] : ways) {
    SCOPED_TRACE(name);
    testing_support::Session s;
    way(s);
    s.check([](rig::Rig&) { ADD_FAILURE() << "the window did not close"; });
    EXPECT_TRUE(run_tool(s, 1, tool));
    EXPECT_EQ(s.text(7, 6, 1), "░");
    EXPECT_FALSE(akm::MPRESS || akm::KPRESS || akm::MESSAGE != 0);
    after(s);
  }
}

// F1 and the help item (chosen by `item`) both open help topic `topic` over
// the tool; Esc there returns to the tool, whose window `still_open` checks.
inline void expect_help_topic(int topic, const Script& item, void (*tool)(),
                              const Script& still_open) {
  const Script by_key = [](rig::Rig& r) { r.key(rig::Key::F1); };
  for (const Script* way : {&by_key, &item}) {
    SCOPED_TRACE(way == &by_key ? "F1" : "the help item");
    testing_support::Session s;
    std::vector<std::string> titles(static_cast<std::size_t>(topic), "T");
    titles.push_back("Тема " + std::to_string(topic));
    write_help_file(s.dir() + "/velkora.hlp", titles);
    help::SETHELPFILE(cp866::from_utf8("velkora.hlp"));
    (*way)(s);
    const std::string title = titles.back();
    s.check([title](rig::Rig& r) { EXPECT_EQ(r.text(4, 2, 6), title); })
        .key(rig::Key::Esc)
        .check(still_open)
        .key(rig::Key::Esc);
    EXPECT_TRUE(run_tool(s, 1, tool));
  }
}

}  // namespace monitor_test
