// SPDX-License-Identifier: MIT
// The parport-device adapter: claim for the run, release on every way out.
#include "adapters/ppdev_adapter.hpp"

#include <grp.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "adapters/ppdev_ioctl.hpp"
#include "adapters/printer_file.hpp"
#include "common/fatal_cleanup.hpp"

namespace platform {

namespace {

// Descriptors of the claimed ports plus one (0: a free slot), for the fatal-signal path.
std::array<std::atomic<int>, 8> g_claimed{};

}  // namespace

// Async-signal-safe: only ioctl() and close().
void PpdevAdapter::release_all() {
  for (auto& slot : g_claimed) {
    const int fd = slot.exchange(0) - 1;
    if (fd < 0) continue;
    (void)ppdev::release(fd);
    ppdev::close_device(fd);
  }
}

namespace {

void remember(int fd) {
  static const bool registered = signals::add_cleanup(PpdevAdapter::release_all);
  (void)registered;
  for (auto& slot : g_claimed) {
    int expected = 0;
    if (slot.compare_exchange_strong(expected, fd + 1)) return;
  }
}

// True if the slot still held fd (the signal path did not take it first).
bool forget(int fd) {
  for (auto& slot : g_claimed) {
    int expected = fd + 1;
    if (slot.compare_exchange_strong(expected, 0)) return true;
  }
  return false;
}

}  // namespace

std::string ppdev_problem(const std::string& path, int error, PpdevStep step) {
  const std::string dev = printable(path);
  switch (error) {
    case ENOENT:
      return dev + ": no such device; see which ports there are with 'velkora --ports' "
                   "(ls /dev/parport*), or load the driver: sudo modprobe ppdev";
    case ENODEV:
    case ENXIO:
      // At the open: no driver answers the node. Afterwards: the ppdev driver
      // answers, but no port is behind the node; ENXIO at the claim is the
      // refused exclusive claim (the modes said that the port is there).
      if (step == PpdevStep::Open)
        return dev + ": no driver behind the device; load it with 'sudo modprobe ppdev', and see "
                     "which ports there are with 'velkora --ports'";
      if (step == PpdevStep::Modes || error == ENODEV)
        return dev + ": port missing: no port is behind the device (the port's driver, such as "
                     "parport_pc, is not loaded, the USB adapter is unplugged, or the node is left "
                     "over in a static /dev or a container); see which ports there are with 'velkora "
                     "--ports', or load the driver: sudo modprobe parport_pc";
      [[fallthrough]];
    case EBUSY:
      return dev + ": busy: another program or the kernel's lp driver holds the port; see which "
                   "with 'fuser -v " + dev + "' and 'lsmod | grep -w lp' (sudo modprobe -r lp frees it)";
    case EACCES:
    case EPERM: {
      const auto looked = ppdev::device_info(path.c_str());
      if (!looked) return dev + ": permission denied; ask for access to the device";
      const ppdev::DeviceInfo& info = *looked;
      const group* g = ::getgrgid(info.gid);
      const std::string name = g ? g->gr_name : std::to_string(info.gid);
      const std::string found = dev + ": permission denied (group " + name + ", mode " + info.mode + ")";
      // Joining root's group, or a group that may not read and write, is no remedy.
      if (info.gid == 0 || info.mode[4] != 'r' || info.mode[5] != 'w')
        return found + "; give the device to a group with a udev rule, e.g. KERNEL==\"parport[0-9]*\", "
                       "GROUP=\"lp\", MODE=\"0660\" in /etc/udev/rules.d/60-parport.rules, "
                       "run 'sudo udevadm trigger', then 'sudo usermod -aG lp $USER' and log in again";
      return found + "; join the group with 'sudo usermod -aG " + name + " $USER' and log in again";
    }
    case ENOTTY:
    case EINVAL:
    case ENOSYS:
      // Only a printer driver's device is worth suggesting as the printer:
      // any other path would have printer bytes appended to it.
      if (!printer_device_path(path)) return dev + ": not a parallel-port device";
      return dev + ": not a parallel-port device; a printer device such as /dev/usb/lp0 is "
                   "used as the printer with --prn=" + dev;
    default:
      return dev + ": cannot open the port: " + std::strerror(error);
  }
}

PpdevAdapter::PpdevAdapter(std::string path) : path_(std::move(path)) {
  auto opened = ppdev::open_device(path_.c_str());
  if (!opened) throw ConfigError(ppdev_problem(path_, opened.error().code, PpdevStep::Open));
  Fd fd = std::move(*opened);
  const auto refuse = [&](int error, PpdevStep step) { throw ConfigError(ppdev_problem(path_, error, step)); };
  // The modes first: they need no claim, and only they tell a node without a
  // port (ENODEV) from one whose port another driver holds: with PPEXCL the
  // claim gives ENXIO for both. A device that is no parport refuses this first request.
  if (const auto present = ppdev::port_present(fd.get()); !present) refuse(present.error().code, PpdevStep::Modes);
  Result<> claimed = ppdev::exclusive(fd.get());
  if (claimed) claimed = ppdev::claim(fd.get());
  if (!claimed) {
    const int error = claimed.error().code;
    // The port may have gone between the two requests.
    if (error == ENXIO) {
      const auto present = ppdev::port_present(fd.get());
      if (!present && present.error().code == ENODEV) refuse(ENODEV, PpdevStep::Modes);
    }
    refuse(error, PpdevStep::Claim);
  }
  fd_ = std::move(fd);
  remember(fd_.get());
}

PpdevAdapter::~PpdevAdapter() {
  if (!fd_) return;
  if (forget(fd_.get())) {
    (void)ppdev::release(fd_.get());
  } else {
    (void)fd_.release();  // the fatal-signal path released and closed it
  }
}

bool PpdevAdapter::failed() const {
  if (!failed_ && fd_ && !ppdev::port_present(fd_.get())) failed_ = true;
  return failed_;
}

void PpdevAdapter::check(const Result<>& done) {
  if (!done) failed_ = true;
}

std::uint8_t PpdevAdapter::check(const Result<std::uint8_t>& read) {
  if (read) return *read;
  failed_ = true;
  return 0xFF;
}

std::uint8_t PpdevAdapter::read(int reg, std::uint64_t) {
  if (failed_) return register_map::FLOATING;
  std::uint8_t value = register_map::FLOATING;
  switch (reg) {
    case register_map::DATA: value = check(ppdev::read_data(fd_.get())); break;
    case register_map::STATUS: value = check(ppdev::read_status(fd_.get())); break;
    case register_map::CONTROL:
      value = check(ppdev::read_control(fd_.get()));
      // The driver gives the four lines; the interrupt bit is as the claim set
      // it, the direction bit as last written, and the two bits without a line read 1.
      value = static_cast<std::uint8_t>((value & register_map::CONTROL_LINES) |
                                        (control_ & (register_map::CONTROL_IRQ | register_map::CONTROL_REVERSE)) |
                                        register_map::CONTROL_UNUSED);
      break;
    default: return register_map::FLOATING;
  }
  return failed_ ? register_map::FLOATING : value;
}

LiveRegisters PpdevAdapter::live_registers() const {
  return {(control_ & register_map::CONTROL_REVERSE) != 0, true, false};
}

void PpdevAdapter::sample(std::uint8_t (&regs)[register_map::REGISTERS], LiveRegisters live, std::uint64_t) {
  if (!failed_) {
    regs[register_map::STATUS] = check(ppdev::read_status(fd_.get()));
    if (live.data && !failed_) regs[register_map::DATA] = check(ppdev::read_data(fd_.get()));
    if (live.control && !failed_) regs[register_map::CONTROL] = read(register_map::CONTROL, 0);
  }
  if (failed_)
    for (std::uint8_t& r : regs) r = register_map::FLOATING;
}

void PpdevAdapter::sample_block(std::uint8_t (*out)[register_map::REGISTERS], std::size_t n, LiveRegisters live,
                                std::uint64_t now) {
  if (!live.data && !live.control && !failed_) {
    // The usual case, one request a sample: the status alone, the others as at the start.
    for (std::size_t i = 1; i < n; ++i)
      for (int r = 0; r < register_map::REGISTERS; ++r) out[i][r] = out[0][r];
    check(ppdev::read_status_block(fd_.get(), &out[0][register_map::STATUS], n, register_map::REGISTERS));
    if (failed_)
      for (std::size_t i = 0; i < n; ++i)
        for (std::uint8_t& r : out[i]) r = register_map::FLOATING;
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0)
      for (int r = 0; r < register_map::REGISTERS; ++r) out[i][r] = out[i - 1][r];
    sample(out[i], live, now);
  }
}

void PpdevAdapter::write(int reg, std::uint8_t value, std::uint64_t) {
  if (failed_) return;
  if (reg == register_map::DATA) {
    check(ppdev::write_data(fd_.get(), value));
  } else if (reg == register_map::CONTROL) {
    const bool reverse = (value & register_map::CONTROL_REVERSE) != 0;
    if (reverse != ((control_ & register_map::CONTROL_REVERSE) != 0)) check(ppdev::data_direction(fd_.get(), reverse));
    if (!failed_) check(ppdev::write_control(fd_.get(), static_cast<std::uint8_t>(value & register_map::CONTROL_LINES)));
    // Bit 4 stays as the driver set it: a ppdev client cannot change it.
    control_ = static_cast<std::uint8_t>((value & (register_map::CONTROL_LINES | register_map::CONTROL_REVERSE)) |
                                         (control_ & register_map::CONTROL_IRQ));
  }
}

std::unique_ptr<Adapter> make_ppdev(const AdapterSpec& wanted) {
  return std::make_unique<PpdevAdapter>(wanted.path);
}

}  // namespace platform
