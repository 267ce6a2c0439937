// SPDX-License-Identifier: MIT
// The ppdev adapter, with the real request numbers, against the parport
// stand-in that the platform tests preload: claim for the run, each register
// request, release on every way out, a device that fails while the program
// runs, detection, and the printer service's handshake on a real port.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "monitor/velkora.hpp"
#include "adapters/simulated.hpp"
#include "common/cp866.hpp"
#include "adapters/ppdev_adapter.hpp"
#include "machine/machine.hpp"
#include "adapters/ports.hpp"
#include "support/rig.hpp"
#include "support/run_program.hpp"
#include "support/session.hpp"

namespace {

using platform::PORT_IN;
using platform::PORT_OUT;

// The stand-in's controls, found at run time: absent when it is not preloaded.
struct Fake {
  void (*reset)(const char*) = nullptr;
  void (*fail_after)(long) = nullptr;
  void (*remove)() = nullptr;
  void (*hold)(int) = nullptr;
  void (*open_errno)(int) = nullptr;
  void (*base)(const char*) = nullptr;
  const char* (*log)() = nullptr;
  int (*claimed)() = nullptr;
  int (*open)() = nullptr;
};

const Fake* fake() {
  static const Fake f = [] {
    Fake x;
    x.reset = reinterpret_cast<void (*)(const char*)>(::dlsym(RTLD_DEFAULT, "fake_parport_reset"));
    x.fail_after = reinterpret_cast<void (*)(long)>(::dlsym(RTLD_DEFAULT, "fake_parport_fail_after"));
    x.remove = reinterpret_cast<void (*)()>(::dlsym(RTLD_DEFAULT, "fake_parport_remove"));
    x.hold = reinterpret_cast<void (*)(int)>(::dlsym(RTLD_DEFAULT, "fake_parport_hold"));
    x.open_errno = reinterpret_cast<void (*)(int)>(::dlsym(RTLD_DEFAULT, "fake_parport_open_errno"));
    x.base = reinterpret_cast<void (*)(const char*)>(::dlsym(RTLD_DEFAULT, "fake_parport_base"));
    x.log = reinterpret_cast<const char* (*)()>(::dlsym(RTLD_DEFAULT, "fake_parport_log"));
    x.claimed = reinterpret_cast<int (*)()>(::dlsym(RTLD_DEFAULT, "fake_parport_claimed"));
    x.open = reinterpret_cast<int (*)()>(::dlsym(RTLD_DEFAULT, "fake_parport_open"));
    return x;
  }();
  return f.reset && f.fail_after && f.remove && f.hold && f.open_errno && f.base && f.log && f.claimed && f.open ? &f
                                                                                          : nullptr;
}

int fake_chip_control() {
  static const auto f = reinterpret_cast<int (*)()>(::dlsym(RTLD_DEFAULT, "fake_parport_chip_control"));
  return f ? f() : -1;
}

#define NEED_FAKE()                                                                   \
  if (!fake()) GTEST_SKIP() << "the parport stand-in is not preloaded (LD_PRELOAD)"; \
  fake()->reset("/dev/parport0")

struct Request {
  std::string what;             // e.g. "PPWDATA 55"
  unsigned long long ns = 0;    // when
};

std::vector<Request> requests() {
  std::vector<Request> out;
  std::istringstream in(fake()->log());
  for (std::string line; std::getline(in, line);) {
    const auto at = line.rfind(" @");
    out.push_back({line.substr(0, at), std::stoull(line.substr(at + 2))});
  }
  return out;
}

std::vector<std::string> names() {
  std::vector<std::string> out;
  for (const Request& r : requests()) out.push_back(r.what);
  return out;
}

platform::Config ppdev_config(const char* device = "ppdev:/dev/parport0") {
  platform::Config c = platform::default_config();
  c.lpt[0] = *platform::parse_adapter(device);
  c.lpt[0].origin = platform::PortOrigin::Option;
  return c;
}

TEST(Ppdev, ClaimsForTheRunAndPassesEachRegisterRequest) {
  NEED_FAKE();
  {
    rig::Rig r(ppdev_config());
    EXPECT_TRUE(fake()->claimed());
    EXPECT_EQ(platform::LPT_BASE_TABLE(1), 0x378);  // base-addr 888
    EXPECT_EQ(names(), (std::vector<std::string>{"open", "PPGETMODES", "PPEXCL", "PPCLAIM"}));
    fake()->reset("/dev/parport0");
    PORT_OUT(0x378, 0x55);
    EXPECT_EQ(PORT_IN(0x378), 0x55);
    EXPECT_EQ(PORT_IN(0x379), 0x2F);  // the loopback plug: data bits 0–4 on the status lines
    PORT_OUT(0x379, 0x00);            // a status write goes nowhere
    // Bits 6 and 7 read as set, bit 4 as the claim set it on the chip.
    EXPECT_EQ(fake_chip_control(), 0x1C);
    EXPECT_EQ(PORT_IN(0x37A), 0xDC);
    PORT_OUT(0x37A, 0x3F);            // reverse direction, interrupt enable, all four lines
    EXPECT_EQ(PORT_IN(0x37A), 0xFF);
    PORT_OUT(0x37A, 0x04);            // bit 4 cannot be cleared through the driver
    EXPECT_EQ(PORT_IN(0x37A), 0xD4);
    EXPECT_EQ(fake_chip_control(), 0x14);
    EXPECT_EQ(names(), (std::vector<std::string>{
                           "PPWDATA 55", "PPRDATA 55", "PPRSTATUS 2F", "PPRCONTROL 0C",
                           "PPDATADIR 01", "PPWCONTROL 0F", "PPRCONTROL 0F", "PPDATADIR 00",
                           "PPWCONTROL 04", "PPRCONTROL 04"}));
    fake()->reset("/dev/parport0");
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"PPRELEASE", "close"}));
}

// The kernel's exclusive claim fails with ENXIO both when no port is behind
// the node and when another driver holds the port; the question for the
// modes, which needs no claim, tells the two apart.
TEST(Ppdev, APortThatIsNotThereIsMissingAndAHeldOneBusy) {
  NEED_FAKE();
  const struct {
    const char* what;
    void (*set)();
    std::vector<std::string> log;
    const char* says;
  } cases[] = {
      {"no port behind the node", [] { fake()->remove(); }, {"open", "ENODEV", "close"},
       "/dev/parport0: port missing: no port is behind the device"},
      {"lp holds the port", [] { fake()->hold(1); }, {"open", "PPGETMODES", "PPEXCL", "PPCLAIM-held", "PPGETMODES", "close"},
       "/dev/parport0: busy: another program or the kernel's lp driver holds the port"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake()->reset("/dev/parport0");
    c.set();
    try {
      platform::PpdevAdapter adapter("/dev/parport0");
      ADD_FAILURE() << "opened";
    } catch (const platform::ConfigError& e) {
      const std::string text = e.what();
      EXPECT_EQ(text.rfind(c.says, 0), 0u) << text;
      EXPECT_EQ(text.find(text.find("missing") == std::string::npos ? "modprobe parport_pc" : "busy"),
                std::string::npos)
          << text;
    }
    EXPECT_EQ(names(), c.log);
    EXPECT_FALSE(fake()->open());
  }
}

TEST(Ppdev, ReleasedOnEveryWayOut) {
  NEED_FAKE();
  // The program ends (HALT).
  {
    testing_support::Session s(ppdev_config());
    s.key(rig::Key::Enter).ticks(4).key(rig::Key::Esc);
    const rig::Result result = s.run(monitor::velkora);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 0);
  }
  EXPECT_FALSE(fake()->claimed());
  EXPECT_FALSE(fake()->open());
  // An error ends it.
  fake()->reset("/dev/parport0");
  try {
    rig::Rig r(ppdev_config());
    r.run([] { throw std::runtime_error("failed"); });
    ADD_FAILURE() << "the error did not come through";
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(fake()->claimed());
  EXPECT_FALSE(fake()->open());
  // A fatal signal: its handler runs the clean-up routine; the adapter,
  // destroyed afterwards, does not release or close again.
  fake()->reset("/dev/parport0");
  {
    rig::Rig r(ppdev_config());
    platform::PpdevAdapter::release_all();
    EXPECT_FALSE(fake()->claimed());
    EXPECT_FALSE(fake()->open());
  }
  const auto log = names();
  EXPECT_EQ(std::count(log.begin(), log.end(), "PPRELEASE"), 1);
  EXPECT_EQ(log.back(), "close");
}

// Two ways a port fails: its requests fail (EIO, ENODEV), or, as the kernel
// has it for a USB adapter pulled out, they go on succeeding with 00h and
// only the question for the port's modes fails.
class PpdevFailure : public testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Ppdev, PpdevFailure, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PortRemoved" : "RequestsFail"; });

TEST_P(PpdevFailure, ADeviceThatFailsMidRunReadsFFAndTheProgramGoesOn) {
  NEED_FAKE();
  const bool removed = GetParam();
  testing_support::Session s(ppdev_config());
  s.key(rig::Key::Enter)
      .ticks(4)
      .check([removed](rig::Rig& r) {
        EXPECT_FALSE(platform::port_failed(1));
        EXPECT_EQ(r.text(3, 21, 45), "Состояние линий порта  = 00000000 (0=00h)    ");
        EXPECT_NE(r.text(1, 25, 28), "LPT1: устройство недоступно ");
        if (removed)
          fake()->remove();
        else
          fake()->fail_after(0);
      })
      .ticks(4)
      .check([](rig::Rig& r) {
        EXPECT_TRUE(platform::port_failed(1));
        EXPECT_EQ(r.text(3, 22, 45), "Регистр состояния      = 11111111 (255=FFh)  ");
        EXPECT_EQ(r.text(1, 25, 28), "LPT1: устройство недоступно ");
        // Writes are ignored from now on: nothing reaches the device.
        const std::size_t before = requests().size();
        PORT_OUT(0x378, 0x12);
        PORT_OUT(0x37A, 0x0D);
        EXPECT_EQ(PORT_IN(0x378), 0xFF);
        EXPECT_EQ(requests().size(), before);
      })
      .key(rig::Key::Esc);
  const rig::Result result = s.run(monitor::velkora);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0);
  const auto log = names();
  EXPECT_EQ(std::count(log.begin(), log.end(), "ENODEV"), 1);  // latched at the first failure
}

// The printer device on a port whose device has failed: a write fault, not
// the "out of paper" that the status bits read as FFh would suggest.
TEST(Ppdev, PrinterDeviceOnAFailedPortReportsAWriteFault) {
  NEED_FAKE();
  rig::Rig r(ppdev_config());
  ASSERT_EQ(platform::prn_open(), platform::PRN_OK);
  fake()->fail_after(0);
  EXPECT_EQ(platform::prn_write("A"), platform::PRN_WRITE_FAULT);
  EXPECT_TRUE(platform::port_failed(1));
  EXPECT_EQ(platform::prn_write("B"), platform::PRN_WRITE_FAULT);
  EXPECT_EQ(platform::prn_log(), "");
  platform::prn_close();
}

// A port that the kernel removed answers 00h (BUSY): the printer service
// would wait its second for each character. It is asked first instead.
TEST(Ppdev, PrinterDeviceOnARemovedPortIsNotWaitedOn) {
  NEED_FAKE();
  rig::Rig r(ppdev_config());
  ASSERT_EQ(platform::prn_open(), platform::PRN_OK);
  fake()->reset("/dev/parport0");
  fake()->remove();
  EXPECT_EQ(platform::prn_write("A"), platform::PRN_WRITE_FAULT);
  EXPECT_EQ(names(), std::vector<std::string>{"ENODEV"});  // no register request went to the port
  platform::prn_close();
}

// Detection in a fixture tree whose dev/parport0 is the stand-in's.
TEST(Ppdev, DetectionTakesTheDeviceOrSaysWhyNot) {
  NEED_FAKE();
  const testing_support::TempDir root("velkora-detect");
  const std::string device = root / "dev/parport0";
  fake()->reset(device.c_str());
  platform::Config c = platform::default_config();
  c.detect_ports = true;
  c.device_root = root.path().string();
  // As the screen shows a path too long for its 24 characters: by its end.
  const std::string shown = ".../dev/parport0";
  {
    rig::Rig r(c);
    EXPECT_EQ(r.lpt(1).name(), "ppdev:" + device);
    EXPECT_EQ(platform::LPT_BASE_TABLE(1), 0x378);  // its base-addr in the tree
    EXPECT_EQ(cp866::to_utf8(platform::entry_caption(1, 41)), "LPT1: " + shown + " (378h)");
    EXPECT_TRUE(platform::port_notices().empty());
    EXPECT_EQ(r.lpt(2).name(), "sim-loopback");  // no dev/parport1: the default stays
  }
  // A device that exists but cannot be opened is named, and the default used.
  fake()->reset(device.c_str());
  fake()->open_errno(EACCES);
  {
    rig::Rig r(c);
    EXPECT_EQ(r.lpt(1).name(), "sim-printer");
    EXPECT_EQ(platform::LPT_BASE_TABLE(1), 0x378);
    ASSERT_EQ(platform::port_notices().size(), 1u);
    const std::string& notice = platform::port_notices()[0];
    EXPECT_EQ(notice.rfind("LPT1: " + device + ": permission denied (group ", 0), 0u) << notice;
    EXPECT_NE(notice.find("mode crw-rw----"), std::string::npos) << notice;
    EXPECT_NE(notice.find("sudo usermod -aG "), std::string::npos) << notice;
    EXPECT_NE(notice.find("(using sim-printer instead)"), std::string::npos) << notice;
    // The splash's 41 columns name the device by the end of its path.
    EXPECT_EQ(cp866::to_utf8(platform::entry_caption(1, 41)), "LPT1: имитация, .../parport0 недоступен");
  }
}

// The information window names a device of a long path by its end, and one
// that failed while the program ran says so in the room there is.
TEST(Ppdev, InformationWindowFitsALongDeviceThatFailed) {
  NEED_FAKE();
  const testing_support::TempDir root("velkora-info-with-a-long-name");
  const std::string device = root / "dev/parport0";
  fake()->reset(device.c_str());
  platform::Config c = platform::default_config();
  c.detect_ports = true;
  c.device_root = root.path().string();
  testing_support::Session s(c);
  s.check([](rig::Rig& r) {
    EXPECT_EQ(r.text(18, 10, 47), "LPT1      378h  .../dev/parport0 (недоступен)  ");
  });
  fake()->fail_after(0);
  EXPECT_EQ(platform::PORT_IN(0x379), 0xFF);  // the first read after the failure
  ASSERT_TRUE(platform::port_failed(1));
  s.run(monitor::INFO);
}

TEST(Ppdev, APortOfUnknownAddressStillWorksAtZero) {
  NEED_FAKE();
  fake()->base("none");
  testing_support::Session s(ppdev_config());
  EXPECT_EQ(platform::LPT_BASE_TABLE(1), 0);
  EXPECT_TRUE(platform::port_present(1));
  PORT_OUT(0, 0x41);
  EXPECT_EQ(PORT_IN(1), 0x8F);
  EXPECT_EQ(cp866::to_utf8(platform::entry_caption(1, 41)), "LPT1: /dev/parport0 (адрес не найден)");
  // The information window shows the address found, and the device beside it.
  s.check([](rig::Rig& r) {
    EXPECT_EQ(r.text(18, 10, 13), "LPT1      00h");
    EXPECT_NE(r.text(34, 10, 31).find("parport0"), std::string::npos) << r.text(34, 10, 31);
    EXPECT_EQ(r.text(18, 11, 13), "LPT2      278");
  });
  s.run(monitor::INFO);
}

// Two USB adapters: no address for either, both at table word 0. Each entry
// reaches its own device: the program's accesses the watched one, the printer
// service the one of its printer number.
TEST(Ppdev, TwoPortsOfUnknownAddressAreReachedByTheirEntries) {
  NEED_FAKE();
  const testing_support::TempDir root("velkora-usb");
  const std::string a = root / "dev/parport0", b = root / "dev/parport1";
  fake()->reset((a + ":" + b).c_str());
  fake()->base("none:none");
  platform::Config c = ppdev_config(("ppdev:" + a).c_str());
  c.lpt[1] = *platform::parse_adapter("ppdev:" + b);
  c.lpt[1].origin = platform::PortOrigin::Option;
  c.device_root = root.path().string();
  rig::Rig r(c);
  EXPECT_EQ(platform::LPT_BASE_TABLE(1), 0);
  EXPECT_EQ(platform::LPT_BASE_TABLE(2), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"open", "PPGETMODES", "PPEXCL", "PPCLAIM", "1:open", "1:PPGETMODES",
                                               "1:PPEXCL", "1:PPCLAIM"}));
  fake()->reset((a + ":" + b).c_str());
  PORT_OUT(0, 0x41);  // entry 1 is watched at start
  platform::watch_port(2);
  PORT_OUT(0, 0x42);
  EXPECT_EQ(PORT_IN(0), 0x42);
  platform::Regs regs;
  regs.setAH(2);
  regs.DX = 0;
  platform::PRINTER_BIOS(regs);
  EXPECT_EQ(names(), (std::vector<std::string>{"PPWDATA 41", "1:PPWDATA 42", "1:PPRDATA 42", "PPRSTATUS 8F"}));
}

// Time from the first request named a to the first later one named b, in ns.
unsigned long long gap(const std::vector<Request>& log, const std::string& a, const std::string& b) {
  for (std::size_t i = 0; i < log.size(); ++i)
    if (log[i].what == a)
      for (std::size_t j = i + 1; j < log.size(); ++j)
        if (log[j].what == b) return log[j].ns - log[i].ns;
  ADD_FAILURE() << a << " then " << b << " not found";
  return 0;
}

TEST(Ppdev, PrinterServiceKeepsTheHandshakeOnARealPort) {
  NEED_FAKE();
  rig::Rig r(ppdev_config());
  fake()->reset("/dev/parport0");
  platform::Regs regs;
  regs.setAH(0);
  regs.setAL(0x41);  // data bit 4 clear: the plug reads not busy
  platform::PRINTER_BIOS(regs);
  EXPECT_EQ(regs.AH() & 0x01, 0);
  const auto log = requests();
  // Data set up at least 1 µs before the strobe, and a strobe of at least 1 µs.
  EXPECT_GE(gap(log, "PPWDATA 41", "PPWCONTROL 0D"), 1000u);
  EXPECT_GE(gap(log, "PPWCONTROL 0D", "PPWCONTROL 0C"), 1000u);

  // A printer that stays busy: about a second of status reads, then the
  // time-out bit, and no strobe.
  fake()->reset("/dev/parport0");
  regs.setAH(0);
  regs.setAL(0x10);  // data bit 4 set: BUSY on the plug
  platform::PRINTER_BIOS(regs);
  EXPECT_EQ(regs.AH() & 0x01, 1);
  const auto busy = requests();
  ASSERT_GE(busy.size(), 3u);
  EXPECT_EQ(busy.front().what, "PPWDATA 10");
  EXPECT_GE(busy.back().ns - busy.front().ns, 900'000'000u);
  for (const Request& q : busy) EXPECT_EQ(q.what.rfind("PPWCONTROL", 0), std::string::npos);
}

}  // namespace

namespace {

// The pins window's data direction through the driver: PPDATADIR each way, the
// four control lines written as they were, and the direction read back.
TEST(Ppdev, ThePinsWindowSwitchesTheDataDirectionWithPpdatadir) {
  NEED_FAKE();
  testing_support::Session s(ppdev_config());
  s.key(rig::Key::Enter).key(rig::Key::F5).check([](rig::Rig&) { fake()->reset("/dev/parport0"); });
  s.key(rig::Key::F6).check([](rig::Rig& r) {
    const std::vector<std::string> n = names();
    EXPECT_EQ(std::count(n.begin(), n.end(), "PPDATADIR 01"), 1) << r.screen();
    EXPECT_EQ(std::count(n.begin(), n.end(), "PPDATADIR 00"), 0);
    EXPECT_NE(std::find(n.begin(), n.end(), "PPWCONTROL 0C"), n.end());
    EXPECT_EQ(r.text(3, 17, 14), " Данные: вход,");
    fake()->reset("/dev/parport0");
  });
  s.key(rig::Key::F6).check([](rig::Rig& r) {
    const std::vector<std::string> n = names();
    EXPECT_EQ(std::count(n.begin(), n.end(), "PPDATADIR 00"), 1);
    EXPECT_EQ(std::count(n.begin(), n.end(), "PPDATADIR 01"), 0);
    EXPECT_EQ(r.text(3, 17, 14), " Данные: выход");
  });
  // A toggle of nINIT is one control write with the direction left alone.
  for (int k = 0; k < 14; ++k) s.key(rig::Key::Tab);  // D0 to nINIT (pin 16)
  s.check([](rig::Rig&) { fake()->reset("/dev/parport0"); }).key(" ").check([](rig::Rig&) {
    const std::vector<std::string> n = names();
    EXPECT_NE(std::find(n.begin(), n.end(), "PPWCONTROL 08"), n.end());
    EXPECT_EQ(std::count_if(n.begin(), n.end(), [](const std::string& w) { return w.rfind("PPDATADIR", 0) == 0; }), 0);
  });
  s.key(rig::Key::Esc).key(rig::Key::Esc);
  s.run(monitor::velkora);
}

}  // namespace
