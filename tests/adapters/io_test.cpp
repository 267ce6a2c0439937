// SPDX-License-Identifier: MIT
// Routing of the I/O space and the simulated adapters behind it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "adapters/ports.hpp"
#include "adapters/simulated.hpp"
#include "machine/machine.hpp"
#include "support/rig.hpp"
#include "host/terminal_signals.hpp"
#include "support/run_program.hpp"

namespace {

using platform::PORT_IN;
using platform::PORT_OUT;

platform::Config config_of(const char* l1, const char* l2, const char* l3, const char* l4) {
  platform::Config c = platform::default_config();
  const char* names[] = {l1, l2, l3, l4};
  for (int i = 0; i < 4; ++i)
    c.lpt[static_cast<std::size_t>(i)] = *platform::parse_adapter(names[i]);
  return c;
}

TEST(IoSpace, AdaptersSitAtTheirBasesAndOnlyThere) {
  rig::Rig r(config_of("sim-unplugged", "sim-loopback", "sim-unplugged", "sim-unplugged"));
  EXPECT_EQ(platform::LPT_BASE_TABLE(1), 0x378);
  EXPECT_EQ(platform::LPT_BASE_TABLE(2), 0x278);
  EXPECT_EQ(platform::LPT_BASE_TABLE(3), 0x3BC);
  EXPECT_EQ(platform::LPT_BASE_TABLE(4), 0x2BC);
  EXPECT_EQ(platform::LPT_BASE_TABLE(0), 0);
  EXPECT_EQ(platform::LPT_BASE_TABLE(5), 0);

  const struct {
    std::uint16_t address;
    std::uint8_t value;
  } reads[] = {
      {0x378, 0x00}, {0x379, 0x7F}, {0x37A, 0x0C},  // unplugged: data, status, control
      {0x377, 0xFF}, {0x37B, 0xFF},                 // just outside the registers
      {0x3BD, 0x7F}, {0x2BD, 0x7F}, {0x27A, 0x0C}, {0x000, 0xFF}, {0xFFFF, 0xFF}, {0x3F8, 0xFF},
  };
  for (const auto& c : reads) EXPECT_EQ(PORT_IN(c.address), c.value) << std::hex << c.address;
}

TEST(IoSpace, WritesOutsideTheRegistersReachNoAdapter) {
  rig::Rig r;
  auto& printer = r.printer();
  PORT_OUT(0x377, 0x55);
  PORT_OUT(0x37B, 0x55);
  PORT_OUT(0x1234, 0x55);
  EXPECT_EQ(printer.data(), 0x00);
  EXPECT_EQ(printer.control(), 0x0C);
  PORT_OUT(0x378, 0x55);
  PORT_OUT(0x379, 0x00);  // the status register ignores writes
  EXPECT_EQ(PORT_IN(0x378), 0x55);
  EXPECT_EQ(PORT_IN(0x379), 0xDF);
}

TEST(IoSpace, AbsentPortHasNoRegisters) {
  rig::Rig r;  // LPT3 absent
  EXPECT_EQ(platform::LPT_BASE_TABLE(3), 0);
  EXPECT_EQ(platform::adapter(3), nullptr);
  const auto before = platform::bus_micros();
  PORT_OUT(0x3BC, 0x12);
  EXPECT_EQ(PORT_IN(0x3BC), 0xFF);
  EXPECT_EQ(PORT_IN(0x3BE), 0xFF);
  EXPECT_EQ(platform::bus_micros(), before);  // no adapter cycle happened
}

TEST(IoSpace, SpeakerPortKeepsItsByte) {
  rig::Rig r;
  EXPECT_EQ(PORT_IN(0x61), 0x00);
  PORT_OUT(0x61, 0x33);
  EXPECT_EQ(PORT_IN(0x61), 0x33);
  PORT_OUT(0x61, static_cast<std::uint8_t>(PORT_IN(0x61) & 0xFC));
  EXPECT_EQ(PORT_IN(0x61), 0x30);
}

// The plug wires D0 to nERROR and the four control lines to SLCT, PE, nACK
// and BUSY; with the data lines reading in nothing drives them: they read FFh.
TEST(SimAdapters, LoopbackStatusFollowsDataAndControl) {
  rig::Rig r;
  const struct {
    std::uint8_t data, control, status, data_read;
  } cases[] = {
      {0x00, 0x0C, 0xF7, 0x00}, {0x01, 0x0C, 0xFF, 0x01}, {0xFE, 0x0C, 0xF7, 0xFE}, {0x00, 0x01, 0x27, 0x00},
      {0x00, 0x02, 0x17, 0x00}, {0x00, 0x00, 0x37, 0x00}, {0x00, 0x08, 0xB7, 0x00}, {0x00, 0x2C, 0xFF, 0xFF},
      {0x55, 0x3F, 0xCF, 0xFF},
  };
  for (const auto& c : cases) {
    PORT_OUT(0x278, c.data);
    PORT_OUT(0x27A, c.control);
    EXPECT_EQ(PORT_IN(0x279), c.status) << std::hex << int(c.data) << " " << int(c.control);
    EXPECT_EQ(PORT_IN(0x278), c.data_read) << std::hex << int(c.data) << " " << int(c.control);
  }
  // Driving again, the port puts the byte it latched back on the lines.
  PORT_OUT(0x27A, 0x0C);
  EXPECT_EQ(PORT_IN(0x278), 0x55);
  EXPECT_EQ(PORT_IN(0x279), 0xFF);
}

// An unplugged port and the printer do not drive the data lines either.
TEST(SimAdapters, DataLinesReadingInFloatHighWithoutADevice) {
  rig::Rig r(config_of("sim-printer", "sim-unplugged", "absent", "absent"));
  for (const platform::word base : {0x378, 0x278}) {
    PORT_OUT(base, 0x12);
    PORT_OUT(static_cast<platform::word>(base + 2), 0x2C);
    EXPECT_EQ(PORT_IN(base), 0xFF) << std::hex << base;
    EXPECT_EQ(PORT_IN(static_cast<platform::word>(base + 2)), 0x2C) << std::hex << base;
    PORT_OUT(static_cast<platform::word>(base + 2), 0x0C);
    EXPECT_EQ(PORT_IN(base), 0x12) << std::hex << base;
  }
}

// One strobe pulse, then the status register read back to back: the times at
// which the printer's lines change.
TEST(SimAdapters, PrinterHandshakeTrace) {
  using P = platform::SimPrinter;
  rig::Rig r;
  PORT_OUT(0x378, 'A');
  const std::uint64_t strobe = platform::bus_micros();
  PORT_OUT(0x37A, 0x0D);
  PORT_OUT(0x37A, 0x0C);
  std::vector<std::pair<std::uint64_t, std::uint8_t>> changes;
  std::uint8_t last = 0;
  for (int i = 0; i < 400; ++i) {
    const std::uint64_t t = platform::bus_micros() - strobe;
    const std::uint8_t s = PORT_IN(0x379);
    if (changes.empty() || s != last) changes.emplace_back(t, s);
    last = s;
  }
  const std::vector<std::pair<std::uint64_t, std::uint8_t>> expected = {
      {2, 0xDF},                                           // latched, not yet busy
      {P::BUSY_DELAY, 0x5F},                               // BUSY (bit 7 reads 0)
      {P::BUSY_DELAY + P::BUSY_TIME, 0x9F},                // ACK pulse (bit 6 reads 0)
      {P::BUSY_DELAY + P::BUSY_TIME + P::ACK_TIME, 0xDF},  // idle again
  };
  EXPECT_EQ(changes, expected);
  EXPECT_EQ(r.printer().received(), "A");
}

// An idle pause moves the handshake on by one phase at most, so a slow sampler
// sees BUSY and then ACK, and the printer has settled after the next pause.
TEST(SimAdapters, PrinterTakesOnePhasePerIdlePause) {
  rig::Rig r;
  const auto pause = [&r] {  // a pass that sleeps one tick
    r.ticks(1);
    r.run([] {
      platform::idle_until(platform::TIMER() + 1);
      platform::idle();
    });
  };
  PORT_OUT(0x37A, 0x0D);
  PORT_OUT(0x37A, 0x0C);
  pause();  // in the 10 µs before BUSY: BUSY starts
  EXPECT_EQ(PORT_IN(0x379), 0x5F);
  pause();  // BUSY ends: the ACK pulse, 5 µs of accesses
  EXPECT_EQ(PORT_IN(0x379), 0x9F);
  pause();
  EXPECT_EQ(PORT_IN(0x379), 0xDF);
  pause();  // idle stays idle
  EXPECT_EQ(PORT_IN(0x379), 0xDF);

  PORT_OUT(0x37A, 0x08);  // INIT low: busy for a while
  PORT_OUT(0x37A, 0x0C);
  EXPECT_EQ(PORT_IN(0x379), 0x5F);
  pause();
  EXPECT_EQ(PORT_IN(0x379), 0xDF);
}

TEST(SimAdapters, PrinterIgnoresStrobesWhileBusyOrFaulty) {
  rig::Rig r;
  auto& p = r.printer();
  PORT_OUT(0x378, 'x');
  PORT_OUT(0x37A, 0x0D);
  PORT_OUT(0x37A, 0x0C);
  PORT_OUT(0x378, 'y');  // strobed in the middle of the handshake: not taken
  PORT_OUT(0x37A, 0x0D);
  PORT_OUT(0x37A, 0x0C);
  EXPECT_EQ(p.received(), "x");

  p.set_paper_out(true);
  for (int i = 0; i < 200; ++i) PORT_IN(0x379);
  PORT_OUT(0x378, 'z');
  PORT_OUT(0x37A, 0x0D);
  PORT_OUT(0x37A, 0x0C);
  EXPECT_EQ(p.received(), "x");
}

TEST(SimAdapters, PrinterFaultStates) {
  rig::Rig r;
  auto& p = r.printer();
  const struct {
    bool paper_out, offline, error;
    std::uint8_t status;
  } cases[] = {
      {false, false, false, 0xDF},
      {true, false, false, 0x77},  // PE set, BUSY, ERROR low
      {false, true, false, 0x47},  // SLCT clear, BUSY, ERROR low
      {false, false, true, 0xD7},  // ERROR low
  };
  for (const auto& c : cases) {
    p.set_paper_out(c.paper_out);
    p.set_offline(c.offline);
    p.set_error(c.error);
    EXPECT_EQ(PORT_IN(0x379), c.status) << c.paper_out << c.offline << c.error;
  }
}

TEST(SimAdapters, InitKeepsThePrinterBusyAndClearsNothing) {
  using P = platform::SimPrinter;
  rig::Rig r;
  PORT_OUT(0x378, 0x42);
  const std::uint64_t init = platform::bus_micros();
  PORT_OUT(0x37A, 0x08);  // INIT (bit 2) low
  EXPECT_EQ(PORT_IN(0x379) & 0x80, 0);
  PORT_OUT(0x37A, 0x0C);
  while (platform::bus_micros() - init < P::INIT_TIME - 1) ASSERT_EQ(PORT_IN(0x379) & 0x80, 0);
  PORT_IN(0x379);
  EXPECT_EQ(PORT_IN(0x379), 0xDF);
  EXPECT_EQ(PORT_IN(0x378), 0x42);
  EXPECT_EQ(r.printer().received(), "");
}

TEST(SimAdapters, SpoolFileCollectsLatchedBytes) {
  platform::Config cfg = platform::default_config();
  cfg.lpt[0] = *platform::parse_adapter("sim-printer:spool.bin");
  rig::Rig r(cfg);
  for (char c : std::string("Hi\x1b")) {
    PORT_OUT(0x378, static_cast<std::uint8_t>(c));
    PORT_OUT(0x37A, 0x0D);
    PORT_OUT(0x37A, 0x0C);
    for (int i = 0; i < 200; ++i) PORT_IN(0x379);
  }
  std::ifstream in(r.dir() + "/spool.bin", std::ios::binary);
  const std::string spooled((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(spooled, "Hi\x1b");
}

// One byte through the simulated printer's handshake at bus time t; the status after it.
std::uint8_t strobe(platform::Adapter& printer, char byte, std::uint64_t& t) {
  printer.write(0, static_cast<std::uint8_t>(byte), t);
  printer.write(2, 0x0D, ++t);
  printer.write(2, 0x0C, ++t);
  const std::uint8_t status = printer.read(1, ++t);
  t += platform::SimPrinter::IDLE_GAP;  // the handshake is over: a pause the printer runs through whole
  return status;
}

// A FIFO as the spool file: without a reader the adapter is refused at once
// with the reason; a reader that goes away mid-run puts the printer into its
// error state instead of holding the program, and INIT with a reader back
// clears it.
TEST(SimAdapters, AFifoSpoolNeverHoldsTheProgram) {
  platform::signals::ignore_broken_pipe();  // as the program does
  const testing_support::TempDir dir("velkora-fifo");
  const std::string fifo = dir / "spool";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto fifo_printer = *platform::parse_adapter(("sim-printer:" + fifo).c_str());

  // Without a reader, in a child: an open that waited would never come back.
  const pid_t child = ::fork();
  if (child == 0) {
    try {
      platform::make_adapter(fifo_printer);
    } catch (const platform::ConfigError& e) {
      ::_exit(std::string(e.what()).find("No such device or address") != std::string::npos ? 0 : 2);
    }
    ::_exit(3);
  }
  int status = -1;
  for (int i = 0; i < 1000 && ::waitpid(child, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (::waitpid(child, &status, WNOHANG) == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "opening a FIFO spool without a reader waited for one";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "refused, naming the reason";

  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const auto printer = platform::make_adapter(fifo_printer);
  std::uint64_t t = 10;
  EXPECT_NE(strobe(*printer, 'A', t) & 0x08, 0) << "no fault";
  char got[4] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 1);
  EXPECT_EQ(got[0], 'A');

  ::close(reader);
  EXPECT_EQ(strobe(*printer, 'B', t) & 0x08, 0) << "the reader has gone: the printer shows a fault";
  EXPECT_EQ(strobe(*printer, 'C', t) & 0x08, 0) << "and takes nothing more";
  EXPECT_EQ(static_cast<platform::SimPrinter&>(*printer).received(), "A");

  reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  printer->write(2, 0x08, ++t);  // INIT pulse
  printer->write(2, 0x0C, ++t);
  t += platform::SimPrinter::INIT_TIME;
  EXPECT_NE(strobe(*printer, 'D', t) & 0x08, 0) << "INIT opened the spool again";
  EXPECT_EQ(::read(reader, got, sizeof got), 1);
  EXPECT_EQ(got[0], 'D');
  ::close(reader);
}

TEST(SimAdapters, UnusableAdaptersAreRefused) {
  for (const char* name :
       {"ppdev:/nonexistent-dir/parport0", "sim-printer:/nonexistent-dir/spool"}) {
    const auto adapter = platform::parse_adapter(name);
    ASSERT_TRUE(adapter) << name;
    EXPECT_THROW(platform::make_adapter(*adapter), platform::ConfigError) << name;
  }
  EXPECT_EQ(platform::make_adapter(*platform::parse_adapter("absent")), nullptr);
}

}  // namespace
