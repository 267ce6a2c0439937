// ioperm, inb and outb, nothing else.
#include "adapters/direct_io.hpp"

#include <cerrno>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

namespace platform::direct_io {

#if defined(__x86_64__) || defined(__i386__)
Result<> permit(std::uint16_t from, unsigned count, bool on) {
  if (::ioperm(from, count, on ? 1 : 0) != 0) return last_error("ioperm");
  return {};
}
std::uint8_t in(std::uint16_t address) { return ::inb(address); }
void out(std::uint16_t address, std::uint8_t value) { ::outb(value, address); }
#else
Result<> permit(std::uint16_t, unsigned, bool) { return SysError{ENOSYS, "ioperm"}; }
std::uint8_t in(std::uint16_t) { return 0xFF; }
void out(std::uint16_t, std::uint8_t) {}
#endif

}  // namespace platform::direct_io
