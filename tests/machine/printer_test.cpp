// SPDX-License-Identifier: MIT
// The firmware's printer service and the printer device on top of it.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "adapters/ports.hpp"
#include "adapters/simulated.hpp"
#include "common/cp866.hpp"
#include "common/files.hpp"
#include "machine/machine.hpp"
#include "adapters/printer_file.hpp"
#include "support/rig.hpp"
#include "host/terminal_signals.hpp"

namespace {

std::uint8_t bios(std::uint8_t fn, std::uint8_t ch = 0, std::uint16_t printer = 0) {
  platform::Regs r;
  r.setAH(fn);
  r.setAL(ch);
  r.DX = printer;
  platform::PRINTER_BIOS(r);
  return r.AH();
}

platform::Config with_lpt1(const char* name) {
  platform::Config c = platform::default_config();
  c.lpt[0] = *platform::parse_adapter(name);
  return c;
}

TEST(PrinterBios, StatusIsTheRegisterWithBitsSixAndThreeInverted) {
  rig::Rig r(with_lpt1("sim-loopback"));
  // The loopback plug lets the control lines and D0 choose the status register.
  const struct {
    std::uint8_t data, control;
    std::uint8_t status;
  } cases[] = {
      {0x01, 0x0E, 0x90},  // raw DFh: a ready printer → not busy, selected
      {0x00, 0x03, 0x48},  // raw 07h
      {0x01, 0x0C, 0xB0},  // raw FFh
      {0x01, 0x0B, 0xC0},  // raw 8Fh
      {0x01, 0x04, 0x30},  // raw 7Fh
  };
  for (const auto& c : cases) {
    platform::PORT_OUT(0x378, c.data);
    platform::PORT_OUT(0x37A, c.control);
    EXPECT_EQ(bios(2), c.status) << std::hex << int(c.data) << " " << int(c.control);
  }
}

TEST(PrinterBios, PrintsAndReturnsStatus) {
  rig::Rig r;
  const std::uint8_t st = bios(0, 'Q');
  EXPECT_EQ(st & 0x01, 0);  // no time-out
  EXPECT_EQ(st & 0x28, 0);  // no paper end, no I/O error
  EXPECT_EQ(r.printer().received(), "Q");
  EXPECT_EQ(r.printer().control(), 0x0C);  // STROBE released, other bits kept
}

TEST(PrinterBios, BackToBackCharactersAllArrive) {
  rig::Rig r;
  for (char c : std::string("ABCDEFGH")) EXPECT_EQ(bios(0, static_cast<std::uint8_t>(c)) & 0x01, 0);
  EXPECT_EQ(r.printer().received(), "ABCDEFGH");
}

TEST(PrinterBios, BusyPrinterTimesOutWithoutStrobe) {
  const struct {
    const char* what;
    bool paper_out, offline;
    std::uint8_t status;
  } cases[] = {
      {"paper out", true, false, 0x39},  // paper end, selected, I/O error, time-out
      {"off line", false, true, 0x09},   // I/O error, time-out
  };
  for (const auto& c : cases) {
    rig::Rig r;
    r.printer().set_paper_out(c.paper_out);
    r.printer().set_offline(c.offline);
    const auto before = platform::bus_micros();
    EXPECT_EQ(bios(0, 'x'), c.status) << c.what;
    EXPECT_EQ(r.printer().control(), 0x0C) << c.what;  // never strobed
    EXPECT_EQ(r.printer().received(), "") << c.what;
    const auto spent = platform::bus_micros() - before;
    EXPECT_GT(spent, 10000u) << c.what;   // it did wait ...
    EXPECT_LT(spent, 100000u) << c.what;  // ... for a bounded time
  }
}

TEST(PrinterBios, InitPulsesInitAndReportsBusy) {
  rig::Rig r;
  const std::uint8_t st = bios(1);
  EXPECT_EQ(st & 0x80, 0);  // the printer is still initialising
  EXPECT_EQ(r.printer().control(), 0x0C);
}

TEST(PrinterBios, MissingPrinterAnswersTimeOutWithoutAccess) {
  rig::Rig r;  // LPT3 and LPT4 absent
  for (std::uint16_t dx : {2, 3, 4, 0xFFFF}) {
    const auto before = platform::bus_micros();
    for (std::uint8_t fn : {0, 1, 2}) EXPECT_EQ(bios(fn, 'x', dx), 0x01) << dx << " fn " << int(fn);
    EXPECT_EQ(platform::bus_micros(), before) << dx;
  }
}

TEST(PrinterBios, SecondPrinterIsSelectedByDx) {
  platform::Config c = platform::default_config();
  c.lpt[1] = *platform::parse_adapter("sim-printer");
  rig::Rig r(c);
  bios(0, 'B', 1);
  EXPECT_EQ(r.printer(2).received(), "B");
  EXPECT_EQ(r.printer(1).received(), "");
}

TEST(PrinterDevice, LptTargetGoesThroughThePrinterService) {
  rig::Rig r;
  ASSERT_EQ(platform::prn_open(), 0);
  EXPECT_EQ(platform::prn_write("\x1b@Hello\r\n"), 0);
  EXPECT_EQ(platform::prn_close(), 0);
  EXPECT_EQ(r.printer().received(), "\x1b@Hello\r\n");
  EXPECT_EQ(r.prn_output(), "\x1b@Hello\r\n");
}

TEST(PrinterDevice, ErrorCodesOfAFaultyPrinter) {
  const struct {
    const char* what;
    bool paper_out, offline, error;
    int code;
  } cases[] = {
      {"paper out", true, false, false, platform::PRN_PAPER_OUT},
      {"off line", false, true, false, platform::PRN_NOT_READY},
      {"error", false, false, true, platform::PRN_WRITE_FAULT},
  };
  for (const auto& c : cases) {
    rig::Rig r;
    r.printer().set_paper_out(c.paper_out);
    r.printer().set_offline(c.offline);
    r.printer().set_error(c.error);
    ASSERT_EQ(platform::prn_open(), 0);
    EXPECT_EQ(platform::prn_write("ab"), c.code) << c.what;
    platform::prn_close();
    EXPECT_EQ(r.prn_output(), "") << c.what;
  }
}

TEST(PrinterDevice, NoPrinterAtTheTargetIsNotReady) {
  platform::Config c = platform::default_config();
  c.prn = "lpt3";
  rig::Rig r(c);
  ASSERT_EQ(platform::prn_open(), 0);
  EXPECT_EQ(platform::prn_write("a"), 162);
}

TEST(PrinterDevice, FileTargetIsAppended) {
  platform::Config c = platform::default_config();
  c.prn = "out.prn";
  rig::Rig r(c);
  for (const char* part : {"one ", "two"}) {
    ASSERT_EQ(platform::prn_open(), 0);
    EXPECT_EQ(platform::prn_write(part), 0);
    EXPECT_EQ(platform::prn_close(), 0);
  }
  std::ifstream in(r.dir() + "/out.prn", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            "one two");
  EXPECT_EQ(r.prn_output(), "one two");
  EXPECT_EQ(r.printer().received(), "");
}

TEST(PrinterDevice, UnwritableFileTargetNamesTheCause) {
  const struct {
    const char* target;  // relative to the rig's fresh directory
    int error;
  } cases[] = {
      {"missing-dir/out.prn", ENOENT},
      {".", EISDIR},
  };
  for (const auto& k : cases) {
    platform::Config c = platform::default_config();
    c.prn = k.target;
    rig::Rig r(c);
    EXPECT_EQ(platform::prn_open(), platform::PRN_FILE_FAULT) << k.target;
    EXPECT_EQ(platform::prn_file_errno(), k.error) << k.target;
    EXPECT_EQ(platform::prn_write("a"), platform::PRN_FILE_FAULT) << k.target;  // the open's cause again
    EXPECT_EQ(platform::prn_close(), 0);
    EXPECT_EQ(platform::prn_write("a"), platform::PRN_NOT_OPEN) << k.target;
    EXPECT_EQ(r.prn_output(), "");
  }
}

// A FIFO as the target: without a reader the open fails at once, with its
// reason in words; a reader that goes away makes the next write a file fault
// (EPIPE), not the end of the program.
TEST(PrinterDevice, AFifoTargetFailsWithItsReasonAndNeverWaits) {
  platform::signals::ignore_broken_pipe();  // as the program does
  platform::Config c = platform::default_config();
  c.prn = "printer.fifo";
  rig::Rig r(c);
  ASSERT_EQ(::mkfifo("printer.fifo", 0600), 0);
  EXPECT_EQ(platform::prn_open(), platform::PRN_FILE_FAULT);
  EXPECT_EQ(platform::prn_file_errno(), ENXIO);
  EXPECT_EQ(cp866::to_utf8(platform::file_error_text(ENXIO)), "нет устройства или читателя канала");

  const int reader = ::open("printer.fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(platform::prn_open(), platform::PRN_OK);
  EXPECT_EQ(platform::prn_write("ab"), platform::PRN_OK);
  char got[4] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 2);
  ::close(reader);
  EXPECT_EQ(platform::prn_write("c"), platform::PRN_FILE_FAULT);
  EXPECT_EQ(platform::prn_file_errno(), EPIPE);
  EXPECT_EQ(cp866::to_utf8(platform::file_error_text(EPIPE)), "читатель канала закрыл его");
  platform::prn_close();
}

// A long run prints without end: the record of printed bytes keeps the newest.
TEST(PrinterDevice, TheRecordOfPrintedBytesIsBounded) {
  platform::Config c = platform::default_config();
  c.prn = "/dev/null";
  rig::Rig r(c);
  ASSERT_EQ(platform::prn_open(), platform::PRN_OK);
  const std::string block(4096, 'x');
  for (int i = 0; i < 100; ++i) ASSERT_EQ(platform::prn_write(block), platform::PRN_OK);
  EXPECT_EQ(platform::prn_write("the end"), platform::PRN_OK);
  EXPECT_GE(platform::prn_log().size(), platform::prn_log_kept);
  EXPECT_LE(platform::prn_log().size(), 2 * platform::prn_log_kept);
  EXPECT_TRUE(platform::prn_log().ends_with("xxthe end"));
  platform::prn_close();
}

// A path target is appended to and never truncated, whether it is a file that
// was there before or a character device; nothing is ever created under /dev.
TEST(PrinterDevice, PathTargetsAreAppendedAndDevicesNeverCreated) {
  {
    platform::Config c = platform::default_config();
    c.prn = "old.prn";
    rig::Rig r(c);
    std::ofstream(r.dir() + "/old.prn", std::ios::binary) << "kept ";
    ASSERT_EQ(platform::prn_open(), 0);
    EXPECT_EQ(platform::prn_write("added"), 0);
    EXPECT_EQ(platform::prn_close(), 0);
    std::ifstream in(r.dir() + "/old.prn", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              "kept added");
  }
  const struct {
    const char* target;
    int open, write, error;
  } cases[] = {
      {"/dev/null", platform::PRN_OK, platform::PRN_OK, 0},
      {"/dev/full", platform::PRN_OK, platform::PRN_FILE_FAULT, ENOSPC},
      {"/dev/velkora-no-such-printer", platform::PRN_FILE_FAULT, platform::PRN_FILE_FAULT, ENOENT},
  };
  for (const auto& k : cases) {
    platform::Config c = platform::default_config();
    c.prn = k.target;
    rig::Rig r(c);
    EXPECT_EQ(platform::prn_open(), k.open) << k.target;
    EXPECT_EQ(platform::prn_write("ab"), k.write) << k.target;
    if (k.error != 0) {
      EXPECT_EQ(platform::prn_file_errno(), k.error) << k.target;
    }
    platform::prn_close();
  }
  EXPECT_FALSE(std::filesystem::exists("/dev/velkora-no-such-printer"));
}

// A printer device that cannot be waited on (the lp driver has no poll: it
// answers "ready" at once, and the write fails again): the second of waiting
// is spent asleep between tries, not in a loop of failing writes.
TEST(PrinterDevice, ADeviceThatCannotBeWaitedOnIsNotSpunOn) {
  const auto reset = reinterpret_cast<void (*)(const char*)>(::dlsym(RTLD_DEFAULT, "fake_printer_reset"));
  const auto writes = reinterpret_cast<long (*)()>(::dlsym(RTLD_DEFAULT, "fake_printer_writes"));
  if (!reset || !writes) GTEST_SKIP() << "the device stand-in is not preloaded (LD_PRELOAD)";
  reset("/dev/lp7");
  platform::PrinterFile device;
  ASSERT_TRUE(device.open("/dev/lp7"));
  const auto written = device.write("A");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, ETIMEDOUT);  // not ready
  EXPECT_GE(writes(), 2);
  EXPECT_LE(writes(), 150);
  (void)device.close();
  reset(nullptr);
}

}  // namespace
