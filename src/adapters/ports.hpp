// SPDX-License-Identifier: MIT
// Which adapter stands behind each port table entry, and at which base
// address: from the options, the environment and the parport devices found.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "adapters/adapter_table.hpp"
#include "common/config.hpp"

namespace platform {

// What detection looks at. SystemProbe reads the real trees below a root
// directory; tests give it a fixture tree.
class PortProbe {
 public:
  virtual ~PortProbe() = default;
  // The device of parport n (0 … 3) as the program opens it.
  virtual std::string device(unsigned n) const = 0;
  virtual bool device_exists(unsigned n) const = 0;
  // The first number of /proc/sys/dev/parport/parportN/base-addr.
  virtual std::optional<std::uint16_t> base_address(unsigned n) const = 0;
};

class SystemProbe final : public PortProbe {
 public:
  explicit SystemProbe(std::string root = "/");
  std::string device(unsigned n) const override;
  bool device_exists(unsigned n) const override;
  std::optional<std::uint16_t> base_address(unsigned n) const override;

 private:
  std::string under_root(const std::string& path) const;
  std::string root_;
};

// The number N of a device path ending in "parportN".
std::optional<unsigned> parport_number(std::string_view path);

struct Port {
  AdapterSpec adapter;     // kind Absent: no port
  std::uint16_t base = 0;  // the table word; 0 for no port (or a ppdev port of unknown address)
};
using Ports = std::array<Port, 4>;

// Entry n's (1 … 4) adapter when nothing sets it and nothing is detected.
Port default_port(unsigned n);

// Every entry: an option or variable first; else, with config.detect_ports,
// the parport device that exists (/dev/parport0 … 3 for entries 1 … 4) and that
// no option or variable gives to another entry; else
// the default. A simulated port whose address a real port holds moves to a
// free simulated address. Nothing is opened.
Ports resolve_ports(const Config& config, const PortProbe& probe);

struct OpenedPort {
  std::unique_ptr<Adapter> adapter;
  Port port;            // as opened: the default when a detected device failed
  std::string notice;   // a detected device that failed: why, what to do, what is used instead
  std::string reason;   // the same device's failure alone: why, what to do
  std::string warning;  // an opened port the user should know about (Adapter::warning)
};
// Opens entry n's adapter. One that an option or variable names throws
// ConfigError when it fails; a detected one falls back to the default.
OpenedPort open_port(unsigned n, const Port& port);

// Empty, or why two entries are one port: the same device, or two real
// ports at one address (what to do included).
std::string port_conflict(const Ports& ports);

// velkora --ports: for each entry the adapter, its device and base address,
// and whether it can be opened (if not, why and what to do).
std::string ports_report(const Ports& ports);

// How the screen names a port's adapter (CP866): a simulated kind by what it
// is ("имитация принтера"), a ppdev port by its device (a path longer than
// max_chars by its end: ".../parport0", or "parport0"), a direct-I/O port as
// "прямой доступ".
std::string adapter_screen_name(const Port& port, std::size_t max_chars);

// How the screen says that a port is simulated because its detected device
// failed (CP866), in at most max_chars characters: "имитация, /dev/parport0
// недоступен"; a device path too long for that keeps its end (".../parport0",
// or "parport0" alone).
std::string simulated_instead_text(const std::string& failed_device, std::size_t max_chars);

// The splash's line about entry n (CP866), e.g. "LPT1: /dev/parport0 (378h)";
// failed_device: the detected device that could not be opened (port is then
// the default), said in at most max_chars characters in all.
std::string port_caption(unsigned n, const Port& port, const std::string& failed_device, std::size_t max_chars);

// Empty when the process runs with its own ids; otherwise why it refuses to
// start (it never runs set-user-ID or set-group-ID).
std::string identity_problem();

}  // namespace platform
