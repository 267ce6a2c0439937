// SPDX-License-Identifier: MIT
// The direct-I/O adapter: each register access is one inb or outb.
#include "adapters/io_adapter.hpp"

#include <cerrno>
#include <cstring>

#include "adapters/direct_io.hpp"
#include "adapters/ioports.hpp"
#include "common/files.hpp"
#include "common/register_map.hpp"

namespace platform {

namespace {

// The path must begin with a slash, as it is appended unchanged: root "/tmp/r" and "/proc/ioports"
// give "/tmp/r/proc/ioports". An empty root or "/" means the running system's own files.
std::string under(const std::string& root, const std::string& path) {
  return root.empty() || root == "/" ? path : root + path;
}

// The kernel's lockdown mode ("integrity", "confidentiality"), empty when it
// is off or cannot be read. The file reads e.g. "none [integrity] confidentiality".
std::string lockdown_mode(const std::string& root) {
  const auto read = read_system_file(under(root, "/sys/kernel/security/lockdown"));
  if (!read) return {};
  const std::string& text = *read;
  const std::size_t open = text.find('['), close = text.find(']');
  if (open == std::string::npos || close == std::string::npos || close < open) return {};
  // The active mode is the bracketed word. In "none [integrity] confidentiality" the brackets are
  // at 5 and 15, so 9 characters are taken from 6: "integrity".
  const std::string mode = text.substr(open + 1, close - open - 1);
  return mode == "none" ? std::string() : mode;
}

}  // namespace

// Sets a refusal or a warning, never both, and throws nothing for either: the constructor turns a
// refusal into a ConfigError and keeps a warning.
IoAddressCheck check_io_address(const AdapterSpec& wanted) {
  const std::string name = printable(wanted.text);
  const auto list = read_system_file(under(wanted.device_root, "/proc/ioports"));
  // Tells the two causes of a Hidden verdict apart later: nonzero when the list could not be read,
  // 0 when it was read but its addresses were hidden.
  const int error = list ? 0 : list.error().code;
  using Verdict = IoPortsCheck::Verdict;
  const IoPortsCheck check = !list ? IoPortsCheck{Verdict::Hidden, {}, {}}
                                   : check_io_range(parse_ioports(*list), wanted.address);
  // Both parts are empty when the list could not be read; only the Other and Parport cases use
  // this text.
  const std::string owner = check.where + ": " + printable(check.owner);
  IoAddressCheck result;
  switch (check.verdict) {
    case Verdict::Other:
      // The override must name exactly the owner found in the list, so one written for a different
      // device is still refused. The raw names are compared; printable is applied only for the
      // messages. The suggested spelling drops an override already given, so it carries just one.
      if (wanted.override_owner != check.owner)
        result.refusal = name + ": the address belongs to another device (" + owner +
                         " in /proc/ioports), which direct I/O would disturb; give the port's own "
                         "address, or if you are sure, " +
                         printable(wanted.text.substr(0, wanted.text.find(":override="))) +
                         ":override=" + printable(check.owner);
      else
        result.warning = name + ": direct I/O overrides " + owner + " of /proc/ioports, as asked";
      break;
    // The kernel's own parallel port driver at this address is no reason to refuse, since the
    // address then does belong to such a port; it needs no override either.
    case Verdict::Parport:
      result.warning = name + ": the kernel's parport_pc driver drives this port too (" + owner +
                       " in /proc/ioports); it and its users (lp, ppdev) may change the registers "
                       "meanwhile: use ppdev:/dev/parportN, or free the port with 'sudo modprobe -r lp "
                       "ppdev parport_pc'";
      break;
    case Verdict::Unlisted:
      result.warning = name + ": no device has this address in /proc/ioports (no driver for a port "
                              "there is loaded), so nothing may answer";
      break;
    case Verdict::Hidden:
      result.warning = name + ": the address was not checked against /proc/ioports (" +
                       (error != 0 ? std::string(std::strerror(error))
                                   : std::string("its addresses read as 0 without CAP_SYS_ADMIN")) +
                       ")";
      break;
  }
  return result;
}

// The address is checked before the permission is asked for, so a refused address is never opened.
// The permission is the last step that can fail: a throwing constructor runs no destructor, and at
// each throw there is nothing to give back.
IoAdapter::IoAdapter(const AdapterSpec& wanted) : base_(wanted.address), text_(wanted.text) {
  const std::string name = printable(text_);
  if (!direct_io::AVAILABLE)
    throw ConfigError(name + ": direct port I/O exists only on x86 processors; use ppdev:/dev/parportN");
  IoAddressCheck check = check_io_address(wanted);
  if (!check.refusal.empty()) throw ConfigError(check.refusal);
  warning_ = std::move(check.warning);
  // Covers the base and the two addresses after it, for 0x378 up to 0x37A.
  if (const auto permitted = direct_io::permit(base_, register_map::REGISTERS, true); !permitted) {
    // The code is kept for the messages below; the lockdown file is looked at only for EPERM, the
    // error that lockdown gives.
    const int refused = permitted.error().code;
    // Under lockdown the kernel refuses port access to root as well.
    const std::string mode = refused == EPERM ? lockdown_mode(wanted.device_root) : std::string();
    if (!mode.empty())
      throw ConfigError(name + ": direct port I/O refused by the kernel's lockdown (" + mode +
                        "), even for root (ioperm: " + std::strerror(refused) +
                        "); use ppdev:/dev/parportN");
    // A kernel or container without the call: no privilege would help.
    if (refused == ENOSYS)
      throw ConfigError(name + ": this system has no direct port I/O (ioperm: " + std::strerror(refused) +
                        "); use ppdev:/dev/parportN");
    // Every other error ends here, including EPERM when no lockdown mode was found.
    throw ConfigError(name + ": direct port I/O refused (ioperm: " + std::strerror(refused) +
                      "); it needs root or the CAP_SYS_RAWIO capability, or use ppdev:/dev/parportN");
  }
}

// Withdraws what the constructor was granted; a destructor has no way to report a failure, so the
// result is dropped. ioperm keeps no count of grants, so the ranges of adapters alive in one
// thread must not overlap.
IoAdapter::~IoAdapter() { (void)direct_io::permit(base_, register_map::REGISTERS, false); }

// A register outside the range gives the floating value without touching the hardware, as the
// permission covers only this port's own addresses.
std::uint8_t IoAdapter::read(int reg, std::uint64_t) {
  if (reg < 0 || reg >= register_map::REGISTERS) return register_map::FLOATING;
  return direct_io::in(static_cast<std::uint16_t>(base_ + reg));
}

// Reads all three registers whatever the caller marks as live, in the order data, status, control.
// The bytes are therefore taken one after the other, not at one instant.
void IoAdapter::sample(std::uint8_t (&regs)[register_map::REGISTERS], LiveRegisters, std::uint64_t) {
  regs[register_map::DATA] = direct_io::in(static_cast<std::uint16_t>(base_ + register_map::DATA));
  regs[register_map::STATUS] = direct_io::in(static_cast<std::uint16_t>(base_ + register_map::STATUS));
  regs[register_map::CONTROL] = direct_io::in(static_cast<std::uint16_t>(base_ + register_map::CONTROL));
}

// Gives the same rows as n calls of sample, but with the loop inside in_block, which saves a call
// through the adapter for each row.
void IoAdapter::sample_block(std::uint8_t (*out)[register_map::REGISTERS], std::size_t n, LiveRegisters,
                             std::uint64_t) {
  static_assert(register_map::DATA == 0 && register_map::STATUS == 1 && register_map::CONTROL == 2,
                "in_block reads the registers in their order from the base");
  direct_io::in_block(base_, out, n);
}

// Writes outside the three registers are dropped, so a wrong index cannot reach a neighbouring
// device.
void IoAdapter::write(int reg, std::uint8_t value, std::uint64_t) {
  if (reg < 0 || reg >= register_map::REGISTERS) return;
  direct_io::out(static_cast<std::uint16_t>(base_ + reg), value);
}

// Never returns null: a port that cannot be used leaves as the constructor's ConfigError.
std::unique_ptr<Adapter> make_io(const AdapterSpec& wanted) {
  return std::make_unique<IoAdapter>(wanted);
}

}  // namespace platform
