// SPDX-License-Identifier: MIT
// The help viewer and its index on the rig, over a hostile help file and a
// random script of keys and pointer events. Every window that closes must give
// back the screen beneath it exactly, the viewer must return on every way out
// (the script ends with Esc presses, which leave any state), and when it has
// returned the screen, the console window and the attribute are as before and
// no help text is held.
//
// Input: topic (1 byte), flags (1 byte: bit 0 little memory, bit 1 monochrome),
// file length L (2 bytes, little-endian), L bytes of help file, then the script.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "help/help.hpp"
#include "monitor/velkora.hpp"
#include "machine/console.hpp"
#include "support/rig.hpp"
#include "support/random_events.hpp"
#include "windos/cells.hpp"

namespace {

std::string help_dir, help_path;

void remove_help_dir() {
  std::error_code ec;
  std::filesystem::remove_all(help_dir, ec);
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "help viewer: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  try {
    help_dir = rig::make_temporary_directory("velkora-fuzz-help");
  } catch (const std::exception&) {
    fail("no temporary directory");
  }
  help_path = help_dir + "/fuzz.hlp";
  std::atexit(remove_help_dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return -1;
  const std::uint8_t topic = data[0];
  const std::uint8_t flags = data[1];
  const std::size_t file_size = std::min<std::size_t>(data[2] | (data[3] << 8), size - 4);
  {
    std::ofstream f(help_path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data + 4), static_cast<std::streamsize>(file_size));
  }
  const std::uint8_t* script = data + 4 + file_size;
  const std::size_t script_size = std::min<std::size_t>(size - 4 - file_size, 2000);

  rig::Rig r(platform::default_config(), rig::Directory::Current);
  monitor::initialise_units();
  r.poll_limit(10000);
  testing_support::WindowWatch watch;
  help::SETHELPFILE(help_path);
  if (flags & 1) r.set_maxavail(3000);
  if (flags & 2) windos::MONOHROME = true;

  // The script: one event per byte or two, aimed at the window on top.
  std::size_t at = 0;
  const auto pick = [&](unsigned n) -> unsigned { return at < script_size ? script[at++] % n : 0; };
  bool ended = false;
  r.more([&](rig::Rig& s) {
    if (at < script_size) {
      testing_support::Aim aim;
      aim.window = watch.top();
      aim.letters = testing_support::letters_in(aim.window);
      testing_support::add_random_event(s, pick, aim);
    } else if (!ended) {
      ended = true;
      s.release(1, 1);
      for (int k = 0; k < 6; ++k) s.key(rig::Key::Esc);
    }
  });

  windos::FON(7, 1);
  const auto before = testing_support::visible_cells();
  const auto window_min = console::WINDMIN, window_max = console::WINDMAX;
  const auto attr = console::TEXTATTR;
  bool returned = false;
  const rig::Result result = r.run([&] {
    help::HELPING(topic % 8);
    returned = true;
  });
  if (result.hung) fail("no event taken for 10000 polls");
  if (!watch.fault().empty()) fail(watch.fault());
  if (!returned) fail("did not return after six Esc presses");
  if (!watch.stack().empty()) fail("a window is still open");
  if (testing_support::visible_cells() != before) fail("the screen is not as before");
  if (console::WINDMIN != window_min || console::WINDMAX != window_max || console::TEXTATTR != attr)
    fail("the console window or attribute is not as before");
  if (help::text_held()) fail("help text still held");
  return 0;
}
