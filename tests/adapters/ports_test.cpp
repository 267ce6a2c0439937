// SPDX-License-Identifier: MIT
// The resolution of the port table: options and variables, detection against
// fixture /dev and /proc trees, base addresses, the fall-back of a detected
// device that cannot be opened, and --ports.
#include "adapters/ports.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "adapters/simulated.hpp"
#include "catalogue/catalogue.hpp"
#include "catalogue/mo_fixture.hpp"
#include "common/cp866.hpp"
#include "host/command_line.hpp"
#include "support/run_program.hpp"

namespace {

using Kind = platform::AdapterSpec::Kind;
namespace fs = std::filesystem;

// A root directory with dev/parportN files and proc/sys/dev/parport/parportN/base-addr.
class Tree {
 public:
  Tree() : root_(fs::temp_directory_path() / ("velkora-ports-" + std::to_string(std::random_device{}()))) {
    fs::create_directories(root_ / "dev");
  }
  ~Tree() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  Tree& device(unsigned n) {
    std::ofstream(root_ / "dev" / ("parport" + std::to_string(n)));
    return *this;
  }
  // dev/NAME, a link to dev/parportN (as udev makes them).
  Tree& link(const std::string& name, unsigned n) {
    fs::create_symlink("parport" + std::to_string(n), root_ / "dev" / name);
    return *this;
  }
  Tree& base_addr(unsigned n, const std::string& text) {
    const fs::path dir = root_ / "proc/sys/dev/parport" / ("parport" + std::to_string(n));
    fs::create_directories(dir);
    std::ofstream(dir / "base-addr") << text;
    return *this;
  }
  std::string root() const { return root_.string(); }
  std::string dev(unsigned n) const { return (root_ / "dev" / ("parport" + std::to_string(n))).string(); }

 private:
  fs::path root_;
};

platform::Config detecting(const Tree& t) {
  platform::Config c = platform::default_config();
  c.detect_ports = true;
  c.device_root = t.root();
  return c;
}

void set(platform::Config& c, unsigned n, const char* text, platform::PortOrigin origin) {
  c.lpt[n - 1] = *platform::parse_adapter(text);
  c.lpt[n - 1].origin = origin;
}

TEST(Ports, DetectionFillsEntriesThatNothingSets) {
  Tree t;
  t.device(0).device(2).base_addr(0, "888\t1912\n").base_addr(2, "956\n");
  const platform::Ports p = platform::resolve_ports(detecting(t), platform::SystemProbe(t.root()));
  EXPECT_EQ(p[0].adapter.kind, Kind::Ppdev);
  EXPECT_EQ(p[0].adapter.path, t.dev(0));
  EXPECT_EQ(p[0].adapter.origin, platform::PortOrigin::Detected);
  EXPECT_EQ(p[0].base, 0x378);
  EXPECT_EQ(p[1].adapter.kind, Kind::SimLoopback);  // no parport1: the default
  EXPECT_EQ(p[1].base, 0x278);
  EXPECT_EQ(p[2].adapter.path, t.dev(2));
  EXPECT_EQ(p[2].base, 0x3BC);
  EXPECT_EQ(p[3].adapter.kind, Kind::Absent);
  EXPECT_EQ(p[3].base, 0);
}

TEST(Ports, OptionsAndVariablesWinAndDetectionCanBeOff) {
  Tree t;
  t.device(0).device(1).device(2).base_addr(0, "888");
  platform::Config c = detecting(t);
  set(c, 1, "sim-unplugged", platform::PortOrigin::Option);
  set(c, 2, "absent", platform::PortOrigin::Environment);
  set(c, 4, "io:0x3BC", platform::PortOrigin::Option);
  platform::Ports p = platform::resolve_ports(c, platform::SystemProbe(t.root()));
  EXPECT_EQ(p[0].adapter.kind, Kind::SimUnplugged);
  EXPECT_EQ(p[0].base, 0x378);
  EXPECT_EQ(p[1].adapter.kind, Kind::Absent);
  EXPECT_EQ(p[2].adapter.kind, Kind::Ppdev);  // still detected
  // The address of a direct-I/O port is its own, whatever the entry.
  EXPECT_EQ(p[3].adapter.kind, Kind::Io);
  EXPECT_EQ(p[3].base, 0x3BC);

  c.detect_ports = false;
  p = platform::resolve_ports(c, platform::SystemProbe(t.root()));
  EXPECT_EQ(p[2].adapter.kind, Kind::Absent);
}

// A device that an option or variable gives to one entry is not detected for
// another as well: the second claim of the same port would fail as busy.
TEST(Ports, DetectionLeavesADeviceThatAnotherEntryNames) {
  Tree t;
  t.device(0).device(1).base_addr(0, "888");
  platform::Config c = detecting(t);
  set(c, 2, ("ppdev:" + t.dev(0)).c_str(), platform::PortOrigin::Option);
  set(c, 3, ("ppdev:" + t.dev(1)).c_str(), platform::PortOrigin::Environment);
  const platform::Ports p = platform::resolve_ports(c, platform::SystemProbe(t.root()));
  EXPECT_EQ(p[0].adapter.kind, Kind::SimPrinter);
  EXPECT_EQ(p[0].adapter.origin, platform::PortOrigin::Default);
  EXPECT_EQ(p[1].adapter.path, t.dev(0));
  EXPECT_EQ(p[1].base, 0x378);
  EXPECT_EQ(p[1].adapter.kind, Kind::Ppdev);
  EXPECT_EQ(p[2].adapter.path, t.dev(1));
}

// A simulated port whose address a real port holds takes the first simulated
// address that no entry uses: one address, one adapter.
TEST(Ports, ASimulatedPortGivesWayToARealOneAtItsAddress) {
  Tree t;
  t.device(0).base_addr(0, "888");
  platform::Config c = detecting(t);
  set(c, 2, ("ppdev:" + t.dev(0)).c_str(), platform::PortOrigin::Option);
  platform::Ports p = platform::resolve_ports(c, platform::SystemProbe(t.root()));
  EXPECT_EQ(p[1].base, 0x378);
  EXPECT_EQ(p[0].adapter.kind, Kind::SimPrinter);
  EXPECT_EQ(p[0].base, 0x278);

  c = detecting(t);
  set(c, 1, "sim-unplugged", platform::PortOrigin::Option);
  set(c, 3, "io:0x278", platform::PortOrigin::Option);
  p = platform::resolve_ports(c, platform::SystemProbe(t.root()));
  EXPECT_EQ(p[0].base, 0x378);
  EXPECT_EQ(p[1].adapter.kind, Kind::SimLoopback);
  EXPECT_EQ(p[1].base, 0x3BC);
  EXPECT_EQ(p[2].base, 0x278);
  EXPECT_EQ(p[3].base, 0);
}

// Two entries on one port: the same device, or real ports at one address.
TEST(Ports, TwoEntriesOnOnePortAreAConflict) {
  Tree t;
  t.device(0).base_addr(0, "888");
  platform::Config c = detecting(t);
  set(c, 3, "io:0x378", platform::PortOrigin::Option);
  // Detection leaves the device at an address that direct I/O is given.
  platform::Ports p = platform::resolve_ports(c, platform::SystemProbe(t.root()));
  EXPECT_EQ(p[0].adapter.kind, Kind::SimPrinter);
  EXPECT_EQ(platform::port_conflict(p), "");
  // --ports does not claim that there is no device.
  EXPECT_EQ(platform::ports_report(p).find("no parport device found"), std::string::npos);
  set(c, 1, ("ppdev:" + t.dev(0)).c_str(), platform::PortOrigin::Environment);
  p = platform::resolve_ports(c, platform::SystemProbe(t.root()));
  const std::string conflict = "LPT1 and LPT3 are the same port (" + t.dev(0) +
                               " and io:0x378 at 378h); give LPT3 another one with --lpt3=ADAPTER";
  EXPECT_EQ(platform::port_conflict(p), conflict);
  EXPECT_NE(platform::ports_report(p).find(conflict + "\n"), std::string::npos);  // --ports says so too
}

// Ports whose address is unknown (USB adapters have none) all sit at 0: they
// are distinct ports unless they are one device, whatever the paths say.
TEST(Ports, PortsOfUnknownAddressAreDistinctUnlessOneDevice) {
  Tree t;
  t.device(0).device(1).link("port-a", 0);
  const std::string link = t.root() + "/dev/port-a";
  platform::Config c = detecting(t);
  set(c, 1, ("ppdev:" + t.dev(0)).c_str(), platform::PortOrigin::Option);
  set(c, 2, ("ppdev:" + t.dev(1)).c_str(), platform::PortOrigin::Option);
  platform::Ports p = platform::resolve_ports(c, platform::SystemProbe(t.root()));
  EXPECT_EQ(p[0].base, 0);
  EXPECT_EQ(p[1].base, 0);
  EXPECT_EQ(platform::port_conflict(p), "");

  set(c, 2, ("ppdev:" + link).c_str(), platform::PortOrigin::Option);
  p = platform::resolve_ports(c, platform::SystemProbe(t.root()));
  EXPECT_EQ(platform::port_conflict(p), "LPT1 and LPT2 are the same port (" + t.dev(0) +
                                            " at an unknown address); give LPT2 another one with --lpt2=ADAPTER");

  // Detection leaves a device alone that an option names by another path.
  c = detecting(t);
  set(c, 3, ("ppdev:" + link).c_str(), platform::PortOrigin::Option);
  p = platform::resolve_ports(c, platform::SystemProbe(t.root()));
  EXPECT_EQ(p[0].adapter.kind, Kind::SimPrinter);
  EXPECT_EQ(p[1].adapter.path, t.dev(1));
  EXPECT_EQ(platform::port_conflict(p), "");
}

TEST(Ports, BaseAddressIsTheFirstNumberOfBaseAddr) {
  const struct {
    const char* text;
    std::uint16_t base;
  } cases[] = {
      {"888\t1912\n", 0x378}, {"  632 1656", 0x278}, {"956", 0x3BC}, {"", 0},
      {"abc", 0},             {"0\t0\n", 0},         {"70000", 0},   {"65533", 0xFFFD}, {"65534", 0},
  };
  for (const auto& c : cases) {
    Tree t;
    t.device(0).base_addr(0, c.text);
    const platform::Ports p = platform::resolve_ports(detecting(t), platform::SystemProbe(t.root()));
    EXPECT_EQ(p[0].base, c.base) << '"' << c.text << '"';
  }
  // No base-addr file at all: the port is still used, at address 0.
  Tree t;
  t.device(0);
  const platform::Ports p = platform::resolve_ports(detecting(t), platform::SystemProbe(t.root()));
  EXPECT_EQ(p[0].adapter.kind, Kind::Ppdev);
  EXPECT_EQ(p[0].base, 0);
}

TEST(Ports, ParportNumberOfADevicePath) {
  EXPECT_EQ(platform::parport_number("/dev/parport0"), 0u);
  EXPECT_EQ(platform::parport_number("/x/dev/parport3"), 3u);
  EXPECT_EQ(platform::parport_number("/dev/parport"), std::nullopt);
  EXPECT_EQ(platform::parport_number("/dev/parport12"), std::nullopt);
  EXPECT_EQ(platform::parport_number("/dev/usb/lp0"), std::nullopt);
}

TEST(Ports, ADetectedDeviceThatCannotBeOpenedFallsBackWithANotice) {
  Tree t;
  t.device(0).base_addr(0, "888");  // a plain file: not a parallel-port device
  const platform::Ports p = platform::resolve_ports(detecting(t), platform::SystemProbe(t.root()));
  const platform::OpenedPort opened = platform::open_port(1, p[0]);
  ASSERT_NE(opened.adapter, nullptr);
  EXPECT_EQ(opened.adapter->name(), "sim-printer");
  EXPECT_EQ(opened.port.base, 0x378);
  EXPECT_NE(opened.notice.find("not a parallel-port device"), std::string::npos) << opened.notice;
  EXPECT_NE(opened.notice.find("using sim-printer instead"), std::string::npos) << opened.notice;

  // The same device named by an option is refused.
  platform::Port named = p[0];
  named.adapter.origin = platform::PortOrigin::Option;
  EXPECT_THROW(platform::open_port(1, named), platform::ConfigError);
}

TEST(Ports, ReportSaysForEachEntryWhatItUsesAndWhetherItOpens) {
  Tree t;
  t.device(0).base_addr(0, "888");
  platform::Config c = detecting(t);
  set(c, 3, "ppdev:/nonexistent/parport9", platform::PortOrigin::Option);
  const std::string report =
      platform::ports_report(platform::resolve_ports(c, platform::SystemProbe(t.root())));
  const std::string dev = t.dev(0);
  for (const std::string& line : {
           "LPT1: ppdev:" + dev + " at 378h (detected): cannot be opened: " + dev +
               ": not a parallel-port device",
           std::string("LPT2: sim-loopback at 278h (default): simulated\n"),
           std::string("LPT3: ppdev:/nonexistent/parport9 at an unknown address (--lpt3): cannot "
                       "be opened: /nonexistent/parport9: no such device"),
           std::string("LPT4: absent (default): no port\n"),
       })
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
  EXPECT_NE(report.find("the program uses sim-printer instead\n"), std::string::npos) << report;
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 4);
}

// With no parport device at all, the report says what to do about it; with
// a device, or every entry set, it does not.
TEST(Ports, ReportWithoutAnyDeviceSaysHowToGetOne) {
  const std::string hint = "no parport device found";
  Tree none;
  const std::string report =
      platform::ports_report(platform::resolve_ports(detecting(none), platform::SystemProbe(none.root())));
  EXPECT_NE(report.find(hint), std::string::npos) << report;
  EXPECT_NE(report.find("sudo modprobe parport_pc ppdev"), std::string::npos) << report;
  EXPECT_NE(report.find("--prn=/dev/usb/lp0"), std::string::npos) << report;
  EXPECT_EQ(report.back(), '\n');

  Tree one;
  one.device(1);
  EXPECT_EQ(platform::ports_report(platform::resolve_ports(detecting(one), platform::SystemProbe(one.root())))
                .find(hint),
            std::string::npos);
  platform::Config all = detecting(none);
  for (unsigned n = 1; n <= 4; ++n) set(all, n, "sim-loopback", platform::PortOrigin::Option);
  EXPECT_EQ(platform::ports_report(platform::resolve_ports(all, platform::SystemProbe(none.root()))).find(hint),
            std::string::npos);
}

// The text with every run of spaces and line ends as one space (help lines are wrapped).
std::string one_line(const std::string& text) {
  std::string out;
  for (char ch : text)
    if (ch != ' ' && ch != '\n')
      out += ch;
    else if (!out.empty() && out.back() != ' ')
      out += ' ';
  return out;
}

// A FIFO in place of a port's base-addr file: velkora --ports answers at once
// (the timeout ends a run that waits on it: status 124), and says what it
// says when the file is missing.
TEST(Ports, AFifoInPlaceOfBaseAddrReadsAsMissingAndNeverBlocks) {
  const auto velkora = testing_support::built("velkora");
  if (!fs::exists(velkora)) GTEST_SKIP() << "velkora is not built";
  Tree t;
  t.device(0);
  const fs::path dir = fs::path(t.root()) / "proc/sys/dev/parport/parport0";
  fs::create_directories(dir);
  ASSERT_EQ(::mkfifo((dir / "base-addr").c_str(), 0600), 0);
  const auto ports = [&] {
    return testing_support::run_program(velkora, "--ports", fs::temp_directory_path(),
                                        "ASAN_OPTIONS=verify_asan_link_order=0 VELKORA_DEVICE_ROOT='" + t.root() +
                                            "' timeout 10");
  };
  const testing_support::Outcome with_fifo = ports();
  ASSERT_NE(with_fifo.status, 124) << "--ports waited on the FIFO";
  EXPECT_EQ(with_fifo.status, 0) << with_fifo.err;
  fs::remove(dir / "base-addr");
  const testing_support::Outcome missing = ports();
  EXPECT_EQ(with_fifo.out, missing.out);
  EXPECT_EQ(with_fifo.err, missing.err);
}

TEST(Ports, EveryKindParsesItsOwnSynopsisAndHasAHelpLine) {
  const std::string usage = one_line(platform::adapter_usage());
  for (const platform::AdapterKind& k : platform::adapter_kinds()) {
    EXPECT_NE(usage.find(std::string(k.synopsis)), std::string::npos) << k.synopsis;
    EXPECT_NE(usage.find(std::string(k.help)), std::string::npos) << k.help;
    EXPECT_EQ(&platform::adapter_kind(k.kind), &k);
  }
  for (const char* example : {"sim-printer", "sim-printer:x", "sim-loopback", "sim-unplugged", "absent",
                              "ppdev:/dev/parport0", "io:0x378"}) {
    const auto parsed = platform::parse_adapter(example);
    ASSERT_TRUE(parsed) << example;
    EXPECT_EQ(std::string(platform::adapter_kind(parsed->kind).prefix),
              std::string(example).substr(0, platform::adapter_kind(parsed->kind).prefix.size()));
  }
}

}  // namespace

namespace {

// How the screen names an adapter: a simulation by what it is, a ppdev port
// by its device, direct I/O as such; the splash's caption says the same.
TEST(Ports, ScreenNamesOfTheAdapters) {
  const struct {
    const char* adapter;
    const char* name;     // UTF-8
    const char* caption;  // the splash's line for LPT2, UTF-8
  } cases[] = {
      {"sim-printer", "имитация принтера", "LPT2: имитация принтера"},
      {"sim-loopback", "имитация заглушки", "LPT2: имитация заглушки"},
      {"sim-unplugged", "имитация пустого порта", "LPT2: имитация пустого порта"},
      {"ppdev:/dev/parport0", "/dev/parport0", "LPT2: /dev/parport0 (278h)"},
      {"io:0x278", "прямой доступ", "LPT2: прямой доступ (278h)"},
  };
  for (const auto& c : cases) {
    const platform::Port port{*platform::parse_adapter(c.adapter), 0x278};
    EXPECT_EQ(cp866::to_utf8(platform::adapter_screen_name(port, 40)), c.name) << c.adapter;
    EXPECT_EQ(cp866::to_utf8(platform::port_caption(2, port, "", 41)), c.caption) << c.adapter;
  }
}

// A port simulated because its device failed is said so in the room there is,
// the device named by the end of its path.
TEST(Ports, SimulatedInsteadOfAFailedDeviceFitsItsPlace) {
  const struct {
    const char* device;
    std::size_t room;
    const char* text;  // UTF-8
  } cases[] = {
      {"/dev/parport0", 40, "имитация, /dev/parport0 недоступен"},
      {"/dev/parport0", 34, "имитация, /dev/parport0 недоступен"},
      {"/dev/parport0", 33, "имитация, .../parport0 недоступен"},
      {"/dev/parport0", 31, "имитация, parport0 недоступен"},
      {"/tmp/velkora-detect-123456789/dev/parport0", 35, "имитация, .../parport0 недоступен"},
      {"/tmp/a-long-device-name-without-a-slash", 31, "имитация, ...a-slash недоступен"},
      {"/dev/parport0", 21, "имитация,  недоступен"},
      {"/dev/parport0", 12, "имитация,  н"},
  };
  for (const auto& c : cases) {
    const std::string text = platform::simulated_instead_text(c.device, c.room);
    EXPECT_EQ(cp866::to_utf8(text), c.text) << c.device << " in " << c.room;
    EXPECT_LE(text.size(), c.room);
  }
  const platform::Port port = platform::default_port(1);
  EXPECT_EQ(cp866::to_utf8(platform::port_caption(1, port, "/dev/parport0", 41)),
            "LPT1: имитация, /dev/parport0 недоступен");
  // A translation of another length leaves the device another room.
  const catalogue::Pin english(
      *catalogue::load_mo(mo_fixture::build({{"ports:31\4имитация, %1 недоступен", "simulated, %1 unavailable"}}), "en"));
  EXPECT_EQ(platform::simulated_instead_text("/dev/parport0", 31), "simulated, parport0 unavailable");
  EXPECT_EQ(platform::simulated_instead_text("/dev/parport0", 40), "simulated, /dev/parport0 unavailable");
}

}  // namespace
