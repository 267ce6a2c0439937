// SPDX-License-Identifier: MIT
// The whole program on the rig, driven by the fuzz input: each event (a key, a
// click, a drag, a release, clock ticks) is chosen by the input's bytes and
// aimed at the window on top, as the monkey does, but steered by coverage.
// After every event the window stack must be in order and each closed window
// must have given back the screen beneath it; the program must never stop
// taking input (a bound on polls) and may end only with status 0.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "help/help.hpp"
#include "monitor/velkora.hpp"
#include "support/rig.hpp"
#include "support/random_events.hpp"

#ifndef VELKORA_BINARY_DIR
#define VELKORA_BINARY_DIR "."
#endif

namespace {

std::string work_dir;

void remove_work_dir() {
  std::error_code ec;
  std::filesystem::current_path("/", ec);
  std::filesystem::remove_all(work_dir, ec);
}

[[noreturn]] void fail(const std::string& what, std::size_t event) {
  std::fprintf(stderr, "program: %s (event %zu)\n", what.c_str(), event);
  std::abort();
}

}  // namespace

// The capture files land in a directory of the target's own, beside the help file.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  try {
    work_dir = rig::make_temporary_directory("velkora-fuzz-program");
  } catch (const std::exception& e) {
    fail(e.what(), 0);
  }
  if (::chdir(work_dir.c_str()) != 0) fail("cannot enter " + work_dir, 0);
  std::atexit(remove_work_dir);
  std::error_code ec;
  std::filesystem::copy_file(VELKORA_BINARY_DIR "/velkora.hlp", "velkora.hlp", ec);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4000) return -1;
  rig::Rig r(platform::default_config(), rig::Directory::Current);
  monitor::initialise_units();
  r.poll_limit(20000);
  testing_support::WindowWatch watch;

  std::size_t at = 0, events = 0;
  const auto pick = [&](unsigned n) -> unsigned { return at < size ? data[at++] % n : 0; };
  r.more([&](rig::Rig& s) {
    if (!watch.fault().empty()) fail(watch.fault(), events);
    if (watch.stack().size() > 12) fail("more than 12 windows open", events);
    if (at >= size) return;
    testing_support::Aim aim;
    aim.window = watch.top();
    aim.letters = testing_support::letters_in(aim.window);
    aim.esc_weight = watch.stack().size() <= 1 ? 1 : 3;
    testing_support::add_random_event(s, pick, aim);
    ++events;
  });
  const rig::Result result = r.run([] { monitor::velkora(); });
  if (!watch.fault().empty()) fail(watch.fault(), events);
  if (result.hung) fail("no wait for input in 20000 polls (hang)", events);
  if (result.exited && result.exit_code != 0)
    fail("ended with status " + std::to_string(result.exit_code), events);
  return 0;
}
