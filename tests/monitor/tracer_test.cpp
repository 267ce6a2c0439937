// SPDX-License-Identifier: MIT
// The printer-service tracer: the listing, the decode panel, the call as it
// reaches the printer service and the simulated printer, and refused values.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "adapters/ports.hpp"
#include "help/help.hpp"
#include "input/akm.hpp"
#include "monitor/velkora.hpp"
#include "windos/cells.hpp"

namespace {

using rig::Key;

// Queue the whole script on the session before calling this; the tests expect true, and only then
// look at the call count and the printer.
bool run_tracer(testing_support::Session& s) { return monitor_test::run_tool(s, 1, monitor::INT17TRASE); }

using monitor_test::choose;

// Item 1, then the three values typed over the untouched fields, Tab after
// each; a value the field refuses keeps the focus in it.
void set_registers(rig::Rig& r, const std::string& al, const std::string& ah, const std::string& dx) {
  // Item 1 has to come first, as it moves the focus from the list to the AL field. Each Tab then
  // steps on to AH and DX. Values that a field refuses would send the following keys into the
  // wrong field, so the refusal test types its own.
  choose(r, 1);
  r.key(al).key(Key::Tab).key(ah).key(Key::Tab).key(dx).key(Key::Tab);
}

// The eight decode lines' last characters, bit 7 first.
std::string decoded(rig::Rig& r) {
  std::string bits;
  // Column 38 is the last of the 30 characters that start at column 9. Row y holds bit 20 - y, so
  // index i of the result is bit 7 - i: index 2 is bit 5, index 3 is bit 4.
  for (int y = 13; y <= 20; ++y) bits += r.text(38, y, 1);
  return bits;
}

std::string bits_of(std::uint8_t b) {
  std::string s;
  // Highest bit first, to match decoded(): 90h gives "10010000".
  for (int bit = 7; bit >= 0; --bit) s += ((b >> bit) & 1) ? '1' : '0';
  return s;
}

// Opening the tracer must not call the service. The decode panel nevertheless starts from 22h and
// not from zeros, which later tests use to tell a fresh result from the opening one.
TEST(Tracer, LayoutBeforeAnyCall) {
  testing_support::Session s;
  s.check([](rig::Rig& r) {
     EXPECT_EQ(r.text(24, 5, 33), " Трассировщик прерывания int 17h ");
     EXPECT_EQ(r.text(7, 6, 12), " Регистры : ");
     EXPECT_EQ(r.text(10, 8, 5), "AL = ");
     EXPECT_EQ(r.text(15, 8, 1), "0");
     EXPECT_EQ(r.attr(15, 8), 0x20);  // untouched: black on green
     EXPECT_EQ(r.text(19, 8, 20), " - выводимый символ ");
     EXPECT_EQ(r.text(19, 9, 24), " - номер функции (00-02)");
     EXPECT_EQ(r.text(19, 10, 25), " - номер принтера (00-02)");
     EXPECT_EQ(r.attr(19, 10), 0x70);
     EXPECT_EQ(r.text(50, 6, 13), " Ассемблер : ");
     EXPECT_EQ(r.text(52, 7, 11), " ----//----");
     EXPECT_EQ(r.text(52, 8, 21), " MOV   AL,00h        ");
     EXPECT_EQ(r.text(52, 9, 21), " MOV   AH,00h        ");
     EXPECT_EQ(r.text(52, 10, 21), " MOV   DX,00h        ");
     EXPECT_EQ(r.text(52, 11, 10), " INT   17h");
     EXPECT_EQ(r.text(52, 12, 11), " ----//----");
     EXPECT_EQ(r.text(7, 12, 30), " Расшифровка возвращаемого AH:");
     EXPECT_EQ(r.text(9, 13, 30), "Бит 7: не занят            = 0");
     EXPECT_EQ(r.text(9, 20, 30), "Бит 0: тайм аут устройства = 0");
     EXPECT_EQ(decoded(r), "00100010");  // 22h
     EXPECT_EQ(r.text(45, 17, 24), " Редактировать регистры ");
     EXPECT_EQ(r.attr(45, 17), 0x2F);     // the list has the focus
     // The mask keeps the foreground colour. Column 46 is the first letter of the item, after its
     // leading blank.
     EXPECT_EQ(r.attr(46, 17) & 0x0F, 14);  // hot-key letter
     EXPECT_EQ(r.text(45, 20, 24), " Выход                  ");
     EXPECT_EQ(r.text(1, 25, 35), " Перейти к редактированию регистров");
   })
      .key(Key::Down)
      .check([](rig::Rig& r) { EXPECT_EQ(r.text(1, 25, 36), " Выполнить вызов прерывания int 17h "); })
      .key(Key::Esc);
  EXPECT_TRUE(run_tracer(s));
  EXPECT_EQ(platform::printer_calls(), 0u);
}

// Fields take decimal, hexadecimal with a leading $ and binary with a trailing slash, and the
// listing shows each as two hex digits: 65, and 1000001/ as 64 + 1, both give 41h.
TEST(Tracer, ListingFollowsTheFields) {
  struct Case {
    std::string al, ah, dx;
    std::string row8, row9, row10;
  };
  // For functions 1 and 2 the whole AL row is blank, 21 columns wide, because the listing loads AL
  // for function 0 alone.
  const std::string blank(21, ' ');
  const std::vector<Case> cases = {
      {"65", "0", "0", " MOV   AL,41h        ", " MOV   AH,00h        ", " MOV   DX,00h        "},
      {"65", "1", "1", blank, " MOV   AH,01h        ", " MOV   DX,01h        "},
      {"65", "2", "2", blank, " MOV   AH,02h        ", " MOV   DX,02h        "},
      {"$ff", "0", "0", " MOV   AL,FFh        ", " MOV   AH,00h        ", " MOV   DX,00h        "},
      {"1000001/", "0", "0", " MOV   AL,41h        ", " MOV   AH,00h        ", " MOV   DX,00h        "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.al + " " + c.ah + " " + c.dx);
    testing_support::Session s;
    set_registers(s, c.al, c.ah, c.dx);
    s.check([&](rig::Rig& r) {
       EXPECT_EQ(r.text(52, 8, 21), c.row8);
       EXPECT_EQ(r.text(52, 9, 21), c.row9);
       EXPECT_EQ(r.text(52, 10, 21), c.row10);
       // Accepted values leave the bell silent.
       EXPECT_EQ(r.bells(), 0);
     })
        .key(Key::Esc);
    EXPECT_TRUE(run_tracer(s));
  }
}

TEST(Tracer, ItemOneFocusesTheAlFieldAtOnce) {
  testing_support::Session s;
  choose(s, 1);
  s.check([](rig::Rig& r) {
    EXPECT_EQ(akm::ACTIVNOMER, 1);
    EXPECT_EQ(r.attr(45, 17), 0x30);  // the list has redrawn without its highlight
    EXPECT_TRUE(r.cursor().visible());
    // The cursor counts from 0 and text() from 1, so column 14, row 7 is the first cell of the AL
    // field at 15, 8.
    EXPECT_EQ(r.cursor().column, 14);
    EXPECT_EQ(r.cursor().row, 7);
  });
  s.key(Key::Esc);
  EXPECT_TRUE(run_tracer(s));
}

TEST(Tracer, CallPrintsOnTheSimulatedPrinterAndDecodesItsStatus) {
  testing_support::Session s;
  set_registers(s, "65", "0", "0");
  choose(s, 2);
  s.check([](rig::Rig& r) {
     EXPECT_EQ(r.printer().received(), "A");
     const platform::PrinterCall call = platform::last_printer_call();
     EXPECT_EQ(call.given.AH(), 0);
     EXPECT_EQ(call.given.AL(), 65);
     EXPECT_EQ(call.given.DX, 0);
     // Compared with what the service really returned, so the panel is tested apart from the exact
     // status the printer gives.
     EXPECT_EQ(decoded(r), bits_of(call.returned.AH()));
     EXPECT_EQ(decoded(r).substr(2, 2), "01");  // paper there, selected
     // The returned AH goes to the decode panel and must not overwrite the function number in the
     // field, or a repeated call would ask for something else.
     EXPECT_EQ(r.text(15, 9, 3), "0  ");  // the AH field keeps the function
     EXPECT_EQ(r.text(52, 9, 21), " MOV   AH,00h        ");
   })
      .key(Key::Esc);
  EXPECT_TRUE(run_tracer(s));
  EXPECT_EQ(platform::printer_calls(), 1u);
}

TEST(Tracer, StatusOfAnIdlePrinterIsNotBusyAndSelected) {
  testing_support::Session s;
  set_registers(s, "0", "2", "0");
  choose(s, 2);
  s.check([](rig::Rig& r) {
     // Bits 7 and 4 are set: not busy and selected.
     EXPECT_EQ(decoded(r), "10010000");  // 90h
     EXPECT_EQ(r.text(9, 13, 30), "Бит 7: не занят            = 1");
     EXPECT_EQ(r.text(15, 9, 3), "2  ");
   })
      .key(Key::Esc);
  EXPECT_TRUE(run_tracer(s));
  // Function 2 asks for the status and prints nothing.
  EXPECT_EQ(s.printer().received(), "");
}

// The listing leaves AL out for functions 1 and 2, yet the call still passes it on; both registers
// and the port number must arrive as typed.
TEST(Tracer, AlReachesTheServiceForEveryFunction) {
  for (const char* fn : {"0", "1", "2"}) {
    SCOPED_TRACE(fn);
    testing_support::Session s;
    set_registers(s, "66", fn, "1");
    choose(s, 2);
    s.check([&](rig::Rig&) {
       const platform::Regs in = platform::last_printer_call().given;
       EXPECT_EQ(in.AL(), 66);
       // Turns the digit typed into its number: "2" gives 2.
       EXPECT_EQ(in.AH(), fn[0] - '0');
       EXPECT_EQ(in.DX, 1);
     })
        .key(Key::Esc);
    EXPECT_TRUE(run_tracer(s));
    EXPECT_EQ(platform::printer_calls(), 1u);
  }
}

// What comes back is decoded, whatever the printer's state.
TEST(Tracer, CallDecodesWhatTheServiceReturned) {
  struct Case {
    const char* what;
    std::string lpt1;  // adapter of LPT1
    std::function<void(rig::Rig&)> prepare;
    std::string dx;
    // Extra demand on the bits, first character bit 7. The unplugged case makes none and rests on
    // the checks shared by all cases.
    std::function<void(const std::string&)> expect;
  };
  const std::vector<Case> cases = {
      {"out of paper", "sim-printer", [](rig::Rig& r) { r.printer().set_paper_out(true); }, "0",
       [](const std::string& bits) { EXPECT_EQ(bits[2], '1'); }},
      {"off line", "sim-printer", [](rig::Rig& r) { r.printer().set_offline(true); }, "0",
       [](const std::string& bits) { EXPECT_EQ(bits[3], '0'); }},
      {"unplugged", "sim-unplugged", [](rig::Rig&) {}, "0", [](const std::string&) {}},
      {"no third port", "sim-printer", [](rig::Rig&) {}, "2",
       [](const std::string& bits) { EXPECT_EQ(bits, "00000001"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Config config = platform::default_config();
    config.lpt[0] = *platform::parse_adapter(c.lpt1);
    testing_support::Session s(config);
    // The printer's state is changed by the first step of the script, before any value is typed or
    // the call is made.
    s.check([&](rig::Rig& r) { c.prepare(r); });
    set_registers(s, "0", "2", c.dx);
    choose(s, 2);
    s.check([&](rig::Rig& r) {
       const std::string bits = decoded(r);
       // Two halves of one proof: the panel agrees with the service's answer, and it has moved on
       // from the opening value. With DX = 2 and no third port the answer is bit 0 alone, the
       // time-out.
       EXPECT_EQ(bits, bits_of(platform::last_printer_call().returned.AH()));
       EXPECT_NE(bits, "00100010");  // no longer the opening 22h
       c.expect(bits);
     })
        .key(Key::Esc);
    EXPECT_TRUE(run_tracer(s));
  }
}

// A value that does not fit its register never reaches the service: the call
// beeps once and the focus goes to the field; the listing shows "??".
TEST(Tracer, ValueOutsideItsFieldIsRefused) {
  struct Case {
    std::string al, ah, dx;  // the last value typed stays in its field
    int field;               // the field at fault
    int row;                 // its listing row
  };
  const std::vector<Case> cases = {
      {"300", "", "", 1, 8},
      {"-1", "", "", 1, 8},
      {"25#", "", "", 1, 8},
      {"65", "3", "", 2, 9},
      {"65", "0", "5", 3, 10},
      {"65", "0", "-1", 3, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.al + " " + c.ah + " " + c.dx);
    testing_support::Session s;
    choose(s, 1);
    s.key(c.al);
    // An empty string means the field is not visited. No Tab follows the last value, so the bad
    // one is still being edited when the call is asked for: "65", "3" types 65, Tab, 3 and stays
    // in AH.
    if (!c.ah.empty()) s.key(Key::Tab).key(c.ah);
    if (!c.dx.empty()) s.key(Key::Tab).key(c.dx);
    s.check([&](rig::Rig& r) {
      // Column 62 is where the two hex digits stand in the listing row. Typing a bad value marks
      // it there without a beep; the beep belongs to the attempted call.
      EXPECT_EQ(r.text(62, c.row, 2), "??");
      EXPECT_EQ(r.bells(), 0);
    });
    s.press(47, 18).release(47, 18);  // item 2 by the mouse, straight out of the field
    s.check([&](rig::Rig& r) {
       EXPECT_EQ(r.bells(), 1);
       EXPECT_EQ(akm::ACTIVNOMER, c.field);
       // Field 1 has its cursor on row 7 counted from 0, so field 3 is on row 9, which is screen
       // row 10.
       EXPECT_EQ(r.cursor().row, 6 + c.field);
       // The panel still shows the opening 22h, since no call was made.
       EXPECT_EQ(decoded(r), "00100010");
     })
        .key(Key::Esc);
    EXPECT_TRUE(run_tracer(s));
    EXPECT_EQ(platform::printer_calls(), 0u);
    EXPECT_EQ(s.printer().received(), "");
  }
}

TEST(Tracer, F1AndItemThreeShowTopicThree) {
  // Item 3 is the menu's way to the topic. The last callback knows the tracer's own window by its
  // register frame.
  monitor_test::expect_help_topic(3, [](rig::Rig& r) { choose(r, 3); }, monitor::INT17TRASE,
                                  [](rig::Rig& r) { EXPECT_EQ(r.text(7, 6, 12), " Регистры : "); });
}

// Leaving must work from the list and from a field holding a value that a call would refuse, such
// as 300, and none of the ways out may trigger a call.
TEST(Tracer, EveryWayOut) {
  monitor_test::expect_every_way_out(
      {
          {"Esc", [](rig::Rig& r) { r.key(Key::Esc); }},
          {"Esc in a field", [](rig::Rig& r) { choose(r, 1); r.key("300").key(Key::Esc); }},
          {"item 4", [](rig::Rig& r) { choose(r, 4); }},
          {"hot key", [](rig::Rig& r) { r.key("в"); }},
          {"close mark", [](rig::Rig& r) { r.click(8, 5); }},
      },
      monitor::INT17TRASE,
      [](testing_support::Session&) { EXPECT_EQ(platform::printer_calls(), 0u); });
}

}  // namespace
