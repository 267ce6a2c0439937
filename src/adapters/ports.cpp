// SPDX-License-Identifier: MIT
// Port detection and the resolution of the port table.
#include "adapters/ports.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "adapters/simulated.hpp"
#include "catalogue/catalogue.hpp"
#include "catalogue/text.hpp"
#include "common/cp866.hpp"
#include "common/files.hpp"
#include "common/hex.hpp"
#include "adapters/ppdev_ioctl.hpp"
#include "common/register_map.hpp"

namespace platform {

namespace {

using K = AdapterSpec::Kind;

std::string hex_address(std::uint16_t value) { return hex::LONGINTTOHEX(value) + "h"; }

std::string origin_name(PortOrigin origin, unsigned n) {
  switch (origin) {
    case PortOrigin::Option: return "--lpt" + std::to_string(n);
    case PortOrigin::Environment: return "VELKORA_LPT" + std::to_string(n);
    case PortOrigin::Detected: return "detected";
    case PortOrigin::Default: break;
  }
  return "default";
}

}  // namespace

// ---- detection ---------------------------------------------------------------

SystemProbe::SystemProbe(std::string root) : root_(std::move(root)) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

std::string SystemProbe::under_root(const std::string& path) const {
  return root_ == "/" || root_.empty() ? path : root_ + path;
}

std::string SystemProbe::device(unsigned n) const {
  return under_root("/dev/parport" + std::to_string(n));
}

bool SystemProbe::device_exists(unsigned n) const {
  struct stat st {};
  return ::stat(device(n).c_str(), &st) == 0;
}

std::optional<std::uint16_t> SystemProbe::base_address(unsigned n) const {
  const std::string path = under_root("/proc/sys/dev/parport/parport" + std::to_string(n) + "/base-addr");
  const auto read = read_system_file(path, 64);
  if (!read || read->empty()) return std::nullopt;
  const std::string& buf = *read;
  std::size_t i = 0;
  const std::size_t size = buf.size();
  while (i < size && (buf[i] == ' ' || buf[i] == '\t')) ++i;
  unsigned long value = 0;
  const std::size_t first = i;
  for (; i < size && std::isdigit(static_cast<unsigned char>(buf[i])) && value <= 0xFFFF; ++i)
    value = value * 10 + static_cast<unsigned long>(buf[i] - '0');
  if (i == first || value == 0 || value > register_map::LAST_BASE) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::optional<unsigned> parport_number(std::string_view path) {
  static constexpr std::string_view NAME = "parport";
  const std::size_t at = path.rfind(NAME);
  if (at == std::string_view::npos || at + NAME.size() + 1 != path.size()) return std::nullopt;
  const char digit = path.back();
  if (digit < '0' || digit > '9') return std::nullopt;
  return static_cast<unsigned>(digit - '0');
}

// ---- resolution ------------------------------------------------------------------

Port default_port(unsigned n) {
  Port p;
  p.adapter = *parse_adapter(n == 1 ? "sim-printer" : n == 2 ? "sim-loopback" : "absent");
  p.base = p.adapter.kind == K::Absent ? 0 : sim_base(n);
  return p;
}

namespace {

// Whether two device paths name one device: by the device number, not by the
// path (the path only when one cannot be looked at).
bool same_device(const std::string& a, const std::string& b) {
  const auto x = ppdev::device_id(a.c_str()), y = ppdev::device_id(b.c_str());
  if (!x || !y) return a == b;
  return *x == *y;
}

// The kernel's number of the port behind a parport device: the minor number
// of the device (major 99), else the number its name ends in.
std::optional<unsigned> device_parport_number(const std::string& path) {
  constexpr std::uint64_t PARPORT_MAJOR = 99;
  if (const auto id = ppdev::device_id(path.c_str()); id && id->character_device && id->first == PARPORT_MAJOR)
    return static_cast<unsigned>(id->second);
  return parport_number(path);
}

// True if an option or variable gives parport n to some entry, or direct I/O
// at its address: detection then leaves it to that entry (a second claim of
// the port would fail as busy, and two adapters would drive one port).
bool named_elsewhere(const Config& config, const PortProbe& probe, unsigned n) {
  for (const AdapterSpec& a : config.lpt) {
    if (a.origin == PortOrigin::Default) continue;
    if (a.kind == K::Ppdev && same_device(a.path, probe.device(n))) return true;
    if (a.kind == K::Io && probe.base_address(n) == a.address) return true;
  }
  return false;
}

}  // namespace

Ports resolve_ports(const Config& config, const PortProbe& probe) {
  Ports ports;
  for (unsigned n = 1; n <= 4; ++n) {
    Port& p = ports[n - 1];
    p.adapter = config.lpt[n - 1];
    p.adapter.device_root = config.device_root;
    if (p.adapter.origin == PortOrigin::Default && config.detect_ports && probe.device_exists(n - 1) &&
        !named_elsewhere(config, probe, n - 1)) {
      p.adapter = *parse_adapter("ppdev:" + probe.device(n - 1));
      p.adapter.origin = PortOrigin::Detected;
      p.adapter.device_root = config.device_root;
    }
    switch (p.adapter.kind) {
      case K::Absent: p.base = 0; break;
      case K::Io: p.base = p.adapter.address; break;
      case K::Ppdev:
        if (const auto number = device_parport_number(p.adapter.path))
          p.base = probe.base_address(*number).value_or(0);
        break;
      default: p.base = sim_base(n); break;
    }
  }
  // One address, one adapter: a simulated port whose address a real port
  // holds takes the first simulated address that no entry uses (there is
  // always one, as there are four of them).
  const auto real = [](const Port& p) { return adapter_kind(p.adapter.kind).real; };
  for (Port& p : ports) {
    if (p.adapter.kind == K::Absent || real(p)) continue;
    const auto held = [&](std::uint16_t base, bool by_real) {
      return std::any_of(ports.begin(), ports.end(), [&](const Port& q) {
        return &q != &p && q.adapter.kind != K::Absent && q.base == base && (!by_real || real(q));
      });
    };
    if (!held(p.base, true)) continue;
    for (unsigned k = 1; k <= 4; ++k)
      if (!held(sim_base(k), false)) {
        p.base = sim_base(k);
        break;
      }
  }
  return ports;
}

OpenedPort open_port(unsigned n, const Port& port) {
  OpenedPort opened;
  opened.port = port;
  try {
    opened.adapter = make_adapter(port.adapter);
    if (opened.adapter && !opened.adapter->warning().empty())
      opened.warning = "LPT" + std::to_string(n) + ": " + opened.adapter->warning();
  } catch (const ConfigError& e) {
    if (port.adapter.origin != PortOrigin::Detected) throw;
    opened.port = default_port(n);
    opened.adapter = make_adapter(opened.port.adapter);
    opened.reason = e.what();
    opened.notice = "LPT" + std::to_string(n) + ": " + e.what() + " (using " +
                    opened.port.adapter.text + " instead)";
  }
  return opened;
}

std::string port_conflict(const Ports& ports) {
  const auto real = [](const Port& p) { return adapter_kind(p.adapter.kind).real; };
  const auto device = [](const Port& p) { return printable(p.adapter.kind == K::Io ? p.adapter.text : p.adapter.path); };
  for (unsigned i = 0; i < 4; ++i)
    for (unsigned j = i + 1; j < 4; ++j) {
      const Port& a = ports[i];
      const Port& b = ports[j];
      if (!real(a) || !real(b)) continue;
      // Real ports whose address is unknown (USB adapters have none) are
      // distinct unless they are one device.
      const bool one_device = a.adapter.kind == K::Ppdev && b.adapter.kind == K::Ppdev &&
                              same_device(a.adapter.path, b.adapter.path);
      if (!one_device && (a.base != b.base || a.base == 0)) continue;
      const std::string later = std::to_string(j + 1);
      std::string text = "LPT" + std::to_string(i + 1);
      text += " and LPT" + later;
      text += " are the same port (" + device(a);
      if (!one_device) text += " and " + device(b);
      text += a.base != 0 ? " at " + hex_address(a.base) : std::string(" at an unknown address");
      text += "); give LPT" + later;
      text += " another one with --lpt" + later;
      text += "=ADAPTER";
      return text;
    }
  return {};
}

std::string ports_report(const Ports& ports) {
  std::string out;
  for (unsigned n = 1; n <= 4; ++n) {
    const Port& p = ports[n - 1];
    out += "LPT" + std::to_string(n) + ": " + printable(p.adapter.text);
    if (p.adapter.kind != K::Absent)
      out += p.base != 0 ? " at " + hex_address(p.base) : std::string(" at an unknown address");
    out += " (" + origin_name(p.adapter.origin, n) + "): ";
    if (p.adapter.kind == K::Absent) {
      out += "no port\n";
      continue;
    }
    try {
      const auto adapter = make_adapter(p.adapter);
      out += adapter_kind(p.adapter.kind).real ? "can be opened" : "simulated";
      if (adapter && !adapter->warning().empty()) out += "; but " + adapter->warning();
      out += "\n";
    } catch (const ConfigError& e) {
      out += std::string("cannot be opened: ") + e.what();
      if (p.adapter.origin == PortOrigin::Detected)
        out += "; the program uses " + default_port(n).adapter.text + " instead";
      out += "\n";
    }
  }
  if (const std::string conflict = port_conflict(ports); !conflict.empty()) out += conflict + "\n";
  // Entries left to detection but no device anywhere: the card is not known to the kernel.
  // A direct-I/O port may hold the address of a device that detection then left alone.
  const auto is = [&](auto test) { return std::any_of(ports.begin(), ports.end(), test); };
  if (is([](const Port& p) { return p.adapter.origin == PortOrigin::Default; }) &&
      !is([](const Port& p) { return adapter_kind(p.adapter.kind).real; }))
    out += "no parport device found (/dev/parport0 ... /dev/parport3); load the drivers of a "
           "port card with 'sudo modprobe parport_pc ppdev'; a USB printer cable is no port: it "
           "shows up as /dev/usb/lp0, use it with --prn=/dev/usb/lp0\n";
  return out;
}

namespace {

// A path in at most room characters: whole, or by its end, which names the
// device: ".../parport0" from the longest tail after a '/' that fits, else
// the name alone ("parport0"), else its last characters after "...".
std::string path_end(const std::string& path, std::size_t room) {
  static constexpr std::string_view CUT = "...";
  if (path.size() <= room) return path;
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    if (CUT.size() + path.size() - slash <= room) return std::string(CUT) + path.substr(slash);
  const std::size_t last = path.rfind('/');
  std::string name = last == std::string::npos ? path : path.substr(last + 1);
  if (name.size() <= room) return name;
  return room > CUT.size() ? std::string(CUT) + path.substr(path.size() - (room - CUT.size())) : std::string();
}

}  // namespace

// The texts are appended, never built from a literal: clang 14 crashes on that.
std::string adapter_screen_name(const Port& port, std::size_t max_chars) {
  const AdapterKind& kind = adapter_kind(port.adapter.kind);
  std::string text;
  if (!kind.screen.cp.empty())
    text += kind.screen;
  else if (port.adapter.kind == K::Io)
    text += TR("adapters", "прямой доступ");
  else
    text += path_end(cp866::from_utf8(printable(port.adapter.path, std::string::npos)), max_chars);
  return text;
}


std::string simulated_instead_text(const std::string& failed_device, std::size_t max_chars) {
  const std::string_view words = TR("ports:31", "имитация, %1 недоступен");
  const std::size_t fixed = words.size() - 2;  // without the "%1"
  const std::size_t room = max_chars > fixed ? max_chars - fixed : 0;
  const std::string device = path_end(cp866::from_utf8(printable(failed_device, std::string::npos)), room);
  return catalogue::fill(words, {device}).substr(0, max_chars);
}

std::string port_caption(unsigned n, const Port& port, const std::string& failed_device, std::size_t max_chars) {
  std::string text;
  text += "LPT"_cp;
  text += std::to_string(n) + ": ";
  const AdapterKind& kind = adapter_kind(port.adapter.kind);
  if (!failed_device.empty()) {
    text += simulated_instead_text(failed_device, max_chars > text.size() ? max_chars - text.size() : 0);
  } else if (!kind.real) {
    text += kind.screen;
  } else {
    text += adapter_screen_name(port, 24);
    if (port.base != 0)
      text += " (" + hex_address(port.base) + ")";
    else
      text += TR("adapters", " (адрес не найден)");
  }
  return text;
}

std::string identity_problem() {
  if (::getuid() == ::geteuid() && ::getgid() == ::getegid()) return {};
  return "refusing to run set-user-ID or set-group-ID (real and effective ids differ); "
         "remove the bit with 'chmod u-s,g-s' on the program and give the user the port's "
         "group instead";
}

}  // namespace platform
