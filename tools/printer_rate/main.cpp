// SPDX-License-Identifier: MIT
// printer_rate: sends bytes through the printer service of a port and says how
// long each took, to measure a real adapter (ppdev: or io:) without the screen.
//
//   printer_rate [--bytes=N] [--pattern] [velkora's host options, e.g. --lpt1=ppdev:/dev/parport0]
//
// The bytes are "A" … "Z" repeated; they go one call each (AH = 0) to the printer
// of table entry 1 after one initialisation call (AH = 1). Prints one line:
//   bytes=N total_ns=T ns_per_byte=T/N first_ns=F read_ns=R status=SSh result=0|1
// read_ns is the mean time of one status-register read on the same port, for
// telling the service's own cost from the port's. result=1: a call reported a
// time-out, an I/O error or no paper (status then holds its bits).
// --pattern prints the bytes in hex instead and touches no port.
// Exit status: 0 all bytes accepted, 1 a byte refused, 2 a bad command line or
// a port that cannot be opened.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/command_line.hpp"
#include "host/headless.hpp"
#include "machine/machine.hpp"
#include "port/lpt.hpp"

namespace {

constexpr int READS = 1000;

char pattern_byte(int i) { return static_cast<char>('A' + i % 26); }

std::uint64_t now_ns() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

struct Options {
  int bytes = 100;
  bool pattern = false;
  std::vector<const char*> rest;  // argv for velkora's host options
};

bool parse(int argc, char** argv, Options& o) {
  o.rest.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--bytes=", 0) == 0) {
      char* end = nullptr;
      const long n = std::strtol(a.c_str() + 8, &end, 10);
      if (*end != '\0' || n < 1 || n > 1000000) return false;
      o.bytes = static_cast<int>(n);
    } else if (a == "--pattern") {
      o.pattern = true;
    } else {
      o.rest.push_back(argv[i]);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr, "printer_rate: --bytes takes 1 to 1000000\n");
    return 2;
  }
  if (o.pattern) {
    for (int i = 0; i < o.bytes; ++i)
      std::printf("%s%02x", i ? " " : "", static_cast<unsigned char>(pattern_byte(i)));
    std::printf("\n");
    return 0;
  }
  platform::ParseResult parsed = platform::parse_command_line(
      static_cast<int>(o.rest.size()), o.rest.data(), [](const char* name) { return std::getenv(name); });
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return 2;
  }
  std::string line;
  const int status = platform::run_headless(parsed.config, [&] {
    platform::Regs r;
    r.setAH(1);
    r.DX = 0;
    platform::PRINTER_BIOS(r);
    int result = 0;
    std::uint64_t first = 0;
    const std::uint64_t start = now_ns();
    for (int i = 0; i < o.bytes && result == 0; ++i) {
      const std::uint64_t before = now_ns();
      r.setAH(0);
      r.setAL(static_cast<platform::byte>(pattern_byte(i)));
      r.DX = 0;
      platform::PRINTER_BIOS(r);
      if (i == 0) first = now_ns() - before;
      if (r.AH() & 0x29) result = 1;  // time-out, I/O error, no paper
    }
    const std::uint64_t total = now_ns() - start;
    const std::uint16_t adr = lpt::GET_LPT_ADRESS(1);
    const std::uint64_t reads_start = now_ns();
    for (int i = 0; i < READS; ++i) (void)lpt::GET_LPT_SOST(adr);
    const std::uint64_t read_ns = (now_ns() - reads_start) / READS;
    char text[200];
    std::snprintf(text, sizeof text, "bytes=%d total_ns=%llu ns_per_byte=%llu first_ns=%llu read_ns=%llu status=%02Xh result=%d",
                  o.bytes, static_cast<unsigned long long>(total),
                  static_cast<unsigned long long>(total / static_cast<std::uint64_t>(o.bytes)),
                  static_cast<unsigned long long>(first), static_cast<unsigned long long>(read_ns), r.AH(), result);
    line = text;
    return result;
  });
  if (!line.empty()) std::printf("%s\n", line.c_str());
  return status;
}
