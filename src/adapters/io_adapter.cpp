// The direct-I/O adapter: each register access is one inb or outb.
#include "adapters/io_adapter.hpp"

#include <cstring>

#include "adapters/direct_io.hpp"

namespace platform {

IoAdapter::IoAdapter(std::uint16_t base, std::string text) : base_(base), text_(std::move(text)) {
  if (!direct_io::AVAILABLE)
    throw ConfigError(printable(text_) + ": direct port I/O exists only on x86 processors; "
                      "use ppdev:/dev/parportN");
  if (const int error = direct_io::permit(base_, 3, true); error != 0)
    throw ConfigError(printable(text_) + ": direct port I/O refused (ioperm: " +
                      std::strerror(error) +
                      "); it needs root or the CAP_SYS_RAWIO capability, or use "
                      "ppdev:/dev/parportN");
}

IoAdapter::~IoAdapter() { direct_io::permit(base_, 3, false); }

std::uint8_t IoAdapter::read(int reg, std::uint64_t) {
  if (reg < 0 || reg > 2) return 0xFF;
  return direct_io::in(static_cast<std::uint16_t>(base_ + reg));
}

void IoAdapter::write(int reg, std::uint8_t value, std::uint64_t) {
  if (reg < 0 || reg > 2) return;
  direct_io::out(static_cast<std::uint16_t>(base_ + reg), value);
}

std::unique_ptr<Adapter> make_io(const AdapterSpec& wanted) {
  return std::make_unique<IoAdapter>(wanted.address, wanted.text);
}

}  // namespace platform
