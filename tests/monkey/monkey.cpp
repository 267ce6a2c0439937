// SPDX-License-Identifier: MIT
// The monkey: random events on the rig across every window of the program, the
// whole program from its splash and each window driven alone. After each event:
// no crash, no hang (a bound on the polls between two events), the window stack
// in order, and each time a window closes the screen beneath it back cell for
// cell; a window driven alone that returns leaves the screen as it found it.
//
//   monkey [--events N] [--seeds A,B,…]
//
// N events in all (default 100000; VELKORA_MONKEY_EVENTS, when set, wins over
// --events), shared among the seeds (default 1,2,3,4). On a failure the seed, the window and the
// event are printed with the command that repeats it; the same seed and count repeat the same run.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "controls/messages.hpp"
#include "help/help.hpp"
#include "monitor/velkora.hpp"
#include "adapters/simulated.hpp"
#include "common/cp866.hpp"
#include "support/rig.hpp"
#include "support/random_events.hpp"
#include "windos/cells.hpp"
#include "windos/menus.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define MONKEY_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MONKEY_SANITIZED 1
#endif
#endif
#ifdef MONKEY_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

constexpr std::size_t POLLS_PER_EVENT = 20000;  // more without waiting for input is a hang
constexpr std::size_t MAX_DEPTH = 12;           // windows open at once; deeper is a leak

struct Window {
  const char* name;
  bool whole_program;  // runs until the program ends; Esc there ends it
  int budget;          // events before the run is left as it stands
  std::function<void()> run;
};

const std::vector<Window>& windows() {
  static const std::vector<Window> list = {
      {"main program", true, 3000, [] { monitor::velkora(); }},
      {"register editor", false, 400, [] { monitor::EDT(); }},
      {"oscilloscope", false, 400, [] { monitor::SPEEDOSCIL(); }},
      {"printer-service tracer", false, 400, [] { monitor::INT17TRASE(); }},
      {"printer control", false, 400, [] { monitor::UPRAWLENIE(); }},
      {"port information", false, 100, [] { monitor::INFO(); }},
      {"settings", false, 200, [] { monitor::SETUP(); }},
      {"help viewer", false, 400, [] { help::HELPING(0); }},
      {"help index", false, 300,
       [] {
         help::word sel = 1;
         help::HELPINDEX(sel);
       }},
      {"message box", false, 50,
       [] { messages::MESSAGEDLG("Проба|вторая строка"_cp, messages::MTERROR); }},
      {"exit prompt", false, 100, [] { windos::ASKTOEXIT(); }},
  };
  return list;
}

// The machine a run starts on: the defaults most of the time, else port 2,
// monochrome, no mouse, or a heap too small for the help text.
struct Variant {
  const char* name;
  std::vector<std::string> args;
  bool mouse;
  std::size_t maxavail;  // 0: as the machine has it
  bool port_fails;       // LPT1 stops answering at a random event, as a pulled-out adapter does
};

// LPT1's adapter, until fail() is called; from then on it reads FFh, ignores
// writes and reports itself failed.
class FailingAdapter : public platform::Adapter {
 public:
  std::unique_ptr<platform::Adapter> inner;
  void fail() { failed_ = true; }
  std::uint8_t read(int reg, std::uint64_t now) override {
    return failed_ ? 0xFF : inner->read(reg, now);
  }
  void write(int reg, std::uint8_t value, std::uint64_t now) override {
    if (!failed_) inner->write(reg, value, now);
  }
  std::string name() const override { return inner->name(); }
  bool failed() const override { return failed_; }

 private:
  bool failed_ = false;
};

const Variant& variant(std::mt19937_64& rng) {
  static const std::vector<Variant> list = {
      {"defaults", {}, true, 0, false},         {"defaults", {}, true, 0, false},
      {"defaults", {}, true, 0, false},         {"port 2", {"/2"}, true, 0, false},
      {"monochrome", {"/M"}, true, 0, false},   {"no mouse", {}, false, 0, false},
      {"little memory", {}, true, 3000, false}, {"port fails", {}, true, 0, true},
  };
  return list[rng() % list.size()];
}

// What a crash report names: kept as plain text for the signal handler.
char where[256] = "monkey: starting";

void say_where() {
  const ssize_t ignored = ::write(2, where, std::strlen(where));
  (void)ignored;
}

extern "C" void monkey_on_crash(int sig) {
  say_where();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

std::string repeat_command(unsigned seed, long events) {
  return "monkey --seeds " + std::to_string(seed) + " --events " + std::to_string(events);
}

struct Totals {
  long events = 0, runs = 0, closes = 0, exits = 0;
  std::map<std::string, long> closed;  // by window title (UTF-8)
};

// One run of one window on a fresh rig; returns the fault, empty if none.
std::string run_window(const Window& w, std::mt19937_64& rng, long& events_left, Totals& totals,
                       unsigned seed, long seed_events) {
  const Variant& v = variant(rng);
  platform::Config config = platform::default_config();
  config.args = v.args;
  rig::Rig r(config, rig::Directory::Current);
  r.set_mouse_present(v.mouse);
  if (v.maxavail != 0) r.set_maxavail(v.maxavail);
  FailingAdapter* failing = nullptr;
  long fail_at = -1;
  if (v.port_fails) {
    auto wrapper = std::make_unique<FailingAdapter>();
    failing = wrapper.get();
    failing->inner = platform::swap_adapter(1, std::move(wrapper));
    fail_at = static_cast<long>(rng() % static_cast<unsigned>(w.budget));
  }
  monitor::initialise_units();
  help::SETHELPFILE("velkora.hlp"_cp);
  r.poll_limit(POLLS_PER_EVENT);
  testing_support::WindowWatch watch;
  if (!w.whole_program) windos::FON(7, 1);
  const auto before = testing_support::visible_cells();

  const auto pick = [&rng](unsigned n) { return static_cast<unsigned>(rng() % n); };
  long events = 0;
  std::string fault;
  r.more([&](rig::Rig& s) {
    if (fault.empty() && !watch.fault().empty()) fault = watch.fault();
    if (fault.empty() && watch.stack().size() > MAX_DEPTH) fault = "more than 12 windows open";
    if (!fault.empty() || events >= w.budget || events_left <= 0) return;  // the run ends here
    if (failing && events == fail_at) failing->fail();
    testing_support::Aim aim;
    aim.window = watch.top();
    aim.letters = testing_support::letters_in(aim.window);
    aim.esc_weight = (w.whole_program && watch.stack().size() <= 1) ? 1 : 3;
    testing_support::add_random_event(s, pick, aim);
    ++events;
    --events_left;
    std::snprintf(where, sizeof where,
                  "monkey: crashed, seed %u, %s (%s), event %ld of the run; repeat: %s\n", seed,
                  w.name, v.name, events, repeat_command(seed, seed_events).c_str());
  });

  bool returned = false;
  const rig::Result result = r.run([&] {
    w.run();
    returned = true;
  });
  totals.events += events;
  totals.closes += static_cast<long>(watch.closes());
  for (const std::string& title : watch.closed()) ++totals.closed[cp866::to_utf8(title)];
  ++totals.runs;
  if (result.exited) ++totals.exits;

  const std::string at = std::string(w.name) + " (" + v.name + "), event " + std::to_string(events);
  if (!fault.empty()) return at + ": " + fault;
  if (!watch.fault().empty()) return at + ": " + watch.fault();
  if (result.hung)
    return at + ": no wait for input in " + std::to_string(POLLS_PER_EVENT) + " polls (hang)";
  if (result.exited && result.exit_code != 0)
    return at + ": the program ended with status " + std::to_string(result.exit_code);
  if (returned && !watch.stack().empty()) return at + ": returned with a window still open";
  if (returned) {
    const auto after = testing_support::visible_cells();
    if (!std::equal(after.begin(), after.begin() + 24 * 80,
                    before.begin()))  // row 25: the help line
      return at + ": returned and the screen is not as before";
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  long total = 100000;
  std::vector<unsigned> seeds = {1, 2, 3, 4};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--events" && i + 1 < argc) {
      total = std::atol(argv[++i]);
    } else if (a == "--seeds" && i + 1 < argc) {
      seeds.clear();
      for (const char* p = argv[++i]; *p;) {
        char* end = nullptr;
        seeds.push_back(static_cast<unsigned>(std::strtoul(p, &end, 10)));
        p = *end == ',' ? end + 1 : end;
        if (end == p && *p) break;
      }
    } else {
      std::fprintf(stderr, "usage: monkey [--events N] [--seeds A,B,...]\n");
      return 2;
    }
  }
  // The environment wins, so that the CTest run (a short --events) can be made the full one.
  if (const char* env = std::getenv("VELKORA_MONKEY_EVENTS")) total = std::atol(env);
  if (total <= 0 || seeds.empty()) {
    std::fprintf(stderr, "monkey: nothing to do\n");
    return 2;
  }

  for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL}) std::signal(sig, monkey_on_crash);
  std::set_terminate([] {
    say_where();
    std::abort();
  });
#ifdef MONKEY_SANITIZED
  __sanitizer_set_death_callback(say_where);
#endif

  // The capture files land in a directory of the monkey's own; the help file is
  // found beside the executable.
  std::string dir;
  try {
    dir = rig::make_temporary_directory("velkora-monkey");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "monkey: %s\n", e.what());
    return 1;
  }
  if (::chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "monkey: cannot enter %s\n", dir.c_str());
    return 1;
  }

  const long per_seed =
      (total + static_cast<long>(seeds.size()) - 1) / static_cast<long>(seeds.size());
  Totals totals;
  std::vector<std::string> failures;
  for (unsigned seed : seeds) {
    std::mt19937_64 rng(seed);
    long left = per_seed;
    for (std::size_t k = 0; left > 0 && failures.empty(); ++k) {
      const Window& w = windows()[k % windows().size()];
      const std::string fault = run_window(w, rng, left, totals, seed, per_seed);
      if (!fault.empty())
        failures.push_back("seed " + std::to_string(seed) + ", " + fault +
                           "; repeat: " + repeat_command(seed, per_seed));
    }
    if (!failures.empty()) break;
  }

  std::error_code ec;
  std::filesystem::current_path("/", ec);
  std::filesystem::remove_all(dir, ec);

  std::printf("monkey: %ld events in %ld runs of %zu windows, seeds", totals.events, totals.runs,
              windows().size());
  for (unsigned s : seeds) std::printf(" %u", s);
  std::printf("; %ld windows closed, %ld program ends\n", totals.closes, totals.exits);
  std::printf("monkey: windows closed by title:");
  for (const auto& [title, n] : totals.closed) std::printf(" [%s] %ld", title.c_str(), n);
  std::printf("\n");
  for (const std::string& f : failures) std::printf("monkey: FAILED: %s\n", f.c_str());
  return failures.empty() ? 0 : 1;
}
