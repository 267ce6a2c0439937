// SPDX-License-Identifier: MIT
// port_loop: the bare loops that a recording at --rate=max is measured
// against, run beside it on the same port (the VM test prints both figures).
//
//   port_loop ppdev DEVICE SECONDS   PPRSTATUS alone, back to back, under an exclusive claim
//   port_loop io 0xADDRESS SECONDS   three inb (data, status, control), back to back
//
// Prints one line: rate_hz=R (loop passes a second). Exit status 2 when the
// port cannot be opened or the arguments are wrong.
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/register_map.hpp"

namespace {

std::uint64_t now_ns() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000ULL + static_cast<std::uint64_t>(ts.tv_nsec);
}

// Runs pass() for the given seconds, reading the clock every 1024 passes.
template <typename Pass>
double rate(double seconds, Pass pass) {
  const std::uint64_t start = now_ns(), until = start + static_cast<std::uint64_t>(seconds * 1e9);
  std::uint64_t passes = 0, t = start;
  while (t < until) {
    for (int i = 0; i < 1024; ++i) pass();
    passes += 1024;
    t = now_ns();
  }
  return static_cast<double>(passes) / (static_cast<double>(t - start) / 1e9);
}

int ppdev_loop(const char* device, double seconds) {
  const int fd = open(device, O_RDWR | O_CLOEXEC);
  if (fd < 0 || ioctl(fd, PPEXCL) != 0 || ioctl(fd, PPCLAIM) != 0) {
    std::fprintf(stderr, "port_loop: %s: %s\n", device, std::strerror(errno));
    return 2;
  }
  volatile unsigned char sink = 0;
  const double hz = rate(seconds, [&] {
    unsigned char status = 0;
    ioctl(fd, PPRSTATUS, &status);
    sink = status;
  });
  (void)sink;
  ioctl(fd, PPRELEASE);
  close(fd);
  std::printf("rate_hz=%.0f\n", hz);
  return 0;
}

int io_loop(const char* address, double seconds) {
#if defined(__x86_64__) || defined(__i386__)
  const unsigned long base = std::strtoul(address, nullptr, 16);
  if (base == 0 || base > register_map::LAST_BASE || ioperm(base, register_map::REGISTERS, 1) != 0) {
    std::fprintf(stderr, "port_loop: %s: %s\n", address, std::strerror(errno));
    return 2;
  }
  const auto port = static_cast<unsigned short>(base);
  volatile unsigned char sink = 0;
  const double hz = rate(seconds, [&] {
    sink = inb(static_cast<unsigned short>(port + register_map::DATA));
    sink = inb(static_cast<unsigned short>(port + register_map::STATUS));
    sink = inb(static_cast<unsigned short>(port + register_map::CONTROL));
  });
  (void)sink;
  ioperm(base, register_map::REGISTERS, 0);
  std::printf("rate_hz=%.0f\n", hz);
  return 0;
#else
  (void)address, (void)seconds;
  std::fprintf(stderr, "port_loop: direct I/O exists only on x86\n");
  return 2;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "ppdev") == 0) return ppdev_loop(argv[2], std::atof(argv[3]));
  if (argc == 4 && std::strcmp(argv[1], "io") == 0) return io_loop(argv[2], std::atof(argv[3]));
  std::fprintf(stderr, "usage: port_loop ppdev DEVICE SECONDS | port_loop io 0xADDRESS SECONDS\n");
  return 2;
}
