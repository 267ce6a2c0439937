// SPDX-License-Identifier: MIT
// ioperm, inb and outb, nothing else.
#include "adapters/direct_io.hpp"

#include <cerrno>

#include "common/register_map.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

namespace platform::direct_io {

#if defined(__x86_64__) || defined(__i386__)
// The permission belongs to the calling thread, and on x86 Linux an in or out without it ends the
// process with a fault, so this must succeed before the functions below are used.
Result<> permit(std::uint16_t from, unsigned count, bool on) {
  if (::ioperm(from, count, on ? 1 : 0) != 0) return last_error("ioperm");
  return {};
}
std::uint8_t in(std::uint16_t address) { return ::inb(address); }
void in_block(std::uint16_t base, std::uint8_t (*out)[3], std::size_t n) {
  using register_map::CONTROL, register_map::DATA, register_map::STATUS;
  const auto data = static_cast<std::uint16_t>(base + DATA), status = static_cast<std::uint16_t>(base + STATUS),
             control = static_cast<std::uint16_t>(base + CONTROL);
  // The addresses are worked out beforehand, so that only the reads and stores remain in the loop.
  // The caller provides n rows.
  for (std::size_t i = 0; i < n; ++i) {
    out[i][DATA] = ::inb(data);
    out[i][STATUS] = ::inb(status);
    out[i][CONTROL] = ::inb(control);
  }
}
// The library's outb takes the value first and the address second, the reverse of this function.
void out(std::uint16_t address, std::uint8_t value) { ::outb(value, address); }
#else
// Without port I/O the permission always fails, and reads give all ones.
Result<> permit(std::uint16_t, unsigned, bool) { return SysError{ENOSYS, "ioperm"}; }
std::uint8_t in(std::uint16_t) { return 0xFF; }
void in_block(std::uint16_t, std::uint8_t (*out)[3], std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i][0] = out[i][1] = out[i][2] = 0xFF;
}
void out(std::uint16_t, std::uint8_t) {}
#endif

}  // namespace platform::direct_io
