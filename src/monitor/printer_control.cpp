// SPDX-License-Identifier: MIT
// Printer control: ESC/P commands and a user byte string sent to the printer device.
#include "monitor/printer_control.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "catalogue/catalogue.hpp"
#include "controls/edit.hpp"
#include "controls/messages.hpp"
#include "help/help.hpp"
#include "input/akm.hpp"
#include "monitor/velkora.hpp"
#include "common/cp866.hpp"
#include "common/files.hpp"
#include "machine/machine.hpp"
#include "windos/cells.hpp"

namespace monitor {

// Runs the printer control window: a list of ready commands and an editor line whose contents can
// be sent to the printer. UPRAWLENIE opens the device, loops over input and acts on the chosen
// list item. For the user string, split_items cuts the text at commas, convert_item turns each
// piece into bytes or an error text, and send_user_string writes the bytes in order. The device
// stays open between commands, and error_cause words a failed write for the error box. The
// positions in COMMANDS and the ITEM_ constants have to agree.
std::vector<std::string> split_items(std::string_view S) {
  std::vector<std::string> items;
  // Runs only while a comma is left; the tail without one becomes the last item whole. For
  // 1,"a,b",2 the items are 1, "a,b" and 2. Two commas in a row give an empty item, but a trailing
  // comma adds none, because nothing is left for the tail.
  while (!S.empty() && S.find(',') != std::string_view::npos) {
    if (S.front() == '"') {
      S.remove_prefix(1);  // still holds the comma, so it is not empty
      const auto close = S.find('"');
      if (close == std::string_view::npos) {
        items.emplace_back("\"");
        S.remove_prefix(1);
      } else {
        items.push_back('"' + std::string(S.substr(0, close + 1)));
        // Skips the text, the closing quote and the character after it. When the quote ends the
        // string, close + 2 is one past the size, and remove_prefix beyond the size is undefined,
        // hence the min.
        S.remove_prefix(std::min(close + 2, S.size()));
      }
    } else {
      const auto comma = S.find(',');
      items.emplace_back(S.substr(0, comma));
      S.remove_prefix(comma + 1);
    }
  }
  if (!S.empty()) items.emplace_back(S);
  return items;
}

// Fills either bytes or error, and leaves both empty for a quoted item without text, such as "" or
// a lone quote. The number 0 still gives a string of length one, so callers can tell a zero byte
// from nothing to send.
OutItem convert_item(std::string_view ST) {
  if (!ST.empty() && ST.front() == '"') {
    std::string_view text = ST.substr(1);
    // A lone quote is already empty here, and remove_suffix on an empty view is undefined.
    if (!text.empty()) text.remove_suffix(1);
    return {std::string(text), {}};
  }
  // Stays empty when the text is no number, which keeps a bad format apart from a bad range. 1Bh
  // is parsed as $1B and gives the byte 27, while 300 parses but is refused by the range check.
  std::optional<std::int32_t> L;
  if (!ST.empty() && (ST.back() == 'h' || ST.back() == 'H'))
    L = edit::parse_longint("$" + std::string(ST.substr(0, ST.size() - 1)));
  else
    L = edit::parse_longint(ST);
  if (!L) return {{}, catalogue::fill(TR("printer:lines", "Неверный формат числа : %1"), {ST})};
  if (*L < 0 || *L > 255) return {{}, catalogue::fill(TR("printer:lines", "Число вне диапазона (0..255): %1"), {ST})};
  return {std::string(1, static_cast<char>(*L)), {}};
}

namespace {

constexpr std::int16_t CHOSEN = 100;  // the command list's message
constexpr asking::word HELP_TOPIC = 4;

struct Command {
  catalogue::Text caption;
  catalogue::Text help;
  std::string_view bytes;  // empty for the items that send no command
};
constexpr catalogue::Text MODE_HELP = TR("printer:80", "Установить указанный режим");
// The position counts: the item number is the index plus one, and the loop in UPRAWLENIE sends
// bytes for items 1 to LAST_MODE. Each of those strings carries its own CR LF.
constexpr std::array<Command, 12> COMMANDS{{
    {TR("printer", " ESC @ - инициализация ПУ                     "), MODE_HELP, "\x1b\x40\r\n"},
    {TR("printer", " ESC E - включить фазовую печать              "), MODE_HELP, "\x1b\x45\r\n"},
    {TR("printer", " ESC F - выключить фазовую печать             "), MODE_HELP, "\x1b\x46\r\n"},
    {TR("printer", " ESC G - включить печать с двойным ударом     "), MODE_HELP, "\x1b\x47\r\n"},
    {TR("printer", " ESC H - выключить печать с двойным ударом    "), MODE_HELP, "\x1b\x48\r\n"},
    {TR("printer", " ESC S - включить печать с индексов           "), MODE_HELP, "\x1b\x53\r\n"},
    {TR("printer", " ESC T - выключить печать с индексов          "), MODE_HELP, "\x1b\x54\r\n"},
    {TR("printer", " ESC J - подача бумаги в прямом направлении   "), MODE_HELP, "\x1b\x4a\r\n"},
    {TR("printer", " ESC j - подача бумаги в обратном направлении "), MODE_HELP, "\x1b\x6a\r\n"},
    {TR("printer", " Передать строку пользователя                 "), TR("printer:80", "Передает данные из строки пользователя "), {}},
    {TR("printer", " Помощь                                       "), TR("printer:80", "Вызов контекстной помощи"), {}},
    {TR("printer", " Выход                                        "), TR("printer:80", "Выход из окна управления принтером "), {}},
}};
// Checked at compile time, so a caption of another length stops the build.
constexpr bool all_captions_46() {
  for (const Command& c : COMMANDS)
    if (c.caption.cp.size() != 46) return false;
  return true;
}
static_assert(all_captions_46());

// One-based positions in COMMANDS: COMMANDS[9] is the user string, item 10. Inserting or moving an
// entry means changing these numbers too.
enum : std::int16_t { LAST_MODE = 9, ITEM_STRING = 10, ITEM_HELP = 11, ITEM_EXIT = 12 };

// What went wrong, in the words of the error box.
std::string error_cause(int code) {
  catalogue::Text text;
  switch (code) {
    case platform::PRN_FILE_FAULT:
      // The cause comes from the stored file errno, not from code, so it returns its own
      // translated text instead of using the shared return below.
      return catalogue::translate_original("files:40", platform::file_error_text(platform::prn_file_errno()));
    case platform::PRN_NOT_OPEN: text = TR("printer:40", "устройство не открыто"); break;
    case platform::PRN_PAPER_OUT: text = TR("printer:40", "нет бумаги"); break;
    case platform::PRN_WRITE_FAULT: text = TR("printer:40", "ошибка записи на устройство"); break;
    case platform::PRN_NOT_READY: text = TR("printer:40", "принтер не готов"); break;
    default: return catalogue::fill(TR("printer:40", "код ошибки %1"), {windos::LST(code)});
  }
  return std::string(text);
}

// Item 10: every item of the user string, then the line end. A malformed item
// gets its box and the others are still sent; a device error ends the send
// with one box that names the cause.
void send_user_string(const std::string& S) {
  // Shows the box itself and returns false on failure, so the caller only has to stop.
  const auto write = [](std::string_view bytes) {
    const int code = platform::prn_write(bytes);
    if (code != platform::PRN_OK)
      messages::MESSAGEDLG(
          catalogue::fill(TR("printer:lines", "Ошибка принтера : %1|Передача строки прервана"), {error_cause(code)}),
          messages::MTERROR);
    return code == platform::PRN_OK;
  };
  for (const std::string& ST : split_items(S)) {  // OUT, item by item
    const OutItem item = convert_item(ST);
    // For 27,"A",300 this sends the byte 27, then A, then shows a box for 300 and goes on to the
    // line end. An item with neither error nor bytes is passed over silently.
    if (!item.error.empty())
      messages::MESSAGEDLG(item.error, messages::MTERROR);
    else if (!item.bytes.empty() && !write(item.bytes))
      return;
  }
  // Reached even when the string is empty or every item was malformed, but not after a device
  // error. The result is ignored because nothing follows it.
  write("\r\n");
}

}  // namespace

void UPRAWLENIE() {
  platform::prn_open();  // an open error shows up at the first transfer
  windos::TWINWD W;      // this window (the main window stays monitor::W)
  W.OPEN(5, 5, 75, 22, 15, 7, TR("printer:47", " Управление принтером посредством кодов ESC/P  "), 1, true);
  windos::SETATR(0, 7);
  windos::WRITEABS(7, 6, TR("printer", " Команда : "));
  windos::WRITEABS(6, 20, TR("printer", " Строка пользователя : "));
  akm::ACTIVNOMER = 1;
  edit::TEDITOR E1(29, 20, 15, 1, 2, 14, 7, "", "", 24, 200, 2);
  asking::TASK A(COMMANDS.size(), 0, 3, 14, 15, 2, CHOSEN, 1);
  // Item k is placed at 6 + k, from 7 to 18. The label of the user string is written at 20, so the
  // list has little room to grow.
  for (std::size_t k = 1; k <= COMMANDS.size(); ++k)
    A.SETASK(7, static_cast<byte>(6 + k), COMMANDS[k - 1].caption, COMMANDS[k - 1].help,
             static_cast<asking::word>(k));

  // All three ways out, the window's close, Esc and the exit item, go through here. A new return
  // from the loop needs it as well, or the device stays open.
  const auto close = [&W] {
    leave_tool(W);
    platform::prn_close();  // a close error is not reported
  };
  for (;;) {
    akm::ANALIZKM();
    E1.MENEDGER();
    A.MENEDGER();
    if (W.TESTCLOSE()) return close();
    akm::MENEDGER(1, 2);
    if (akm::KPRESS && akm::KSTAT.DDB) {
      if (akm::KSTAT.DD == akm::DD_F1) {
        help::HELPING(HELP_TOPIC);
        W.GOTOW();
      } else if (akm::KSTAT.DD == akm::DD_ESC) {
        return close();
      }
    }
    // Passes without a choice from the list end here; GETITEM is asked only after the list has
    // reported CHOSEN.
    if (akm::MESSAGE != CHOSEN) continue;
    const std::int16_t item = A.GETITEM();
    if (item >= 1 && item <= LAST_MODE) {
      const int code = platform::prn_write(COMMANDS[static_cast<std::size_t>(item - 1)].bytes);
      windos::SETATR(0, 7);
      // The trailing spaces let one status cover the other: the failure text takes 18 characters,
      // enough for the 16 visible ones of the success text.
      windos::WRITEABS(55, 7, code == platform::PRN_OK ? TR("printer", "Передача успешна   ") : TR("printer", "Ошибка принтера   "));
      // The status says that it failed; the box says why.
      if (code != platform::PRN_OK)
        messages::MESSAGEDLG(
            catalogue::fill(TR("printer:lines", "Ошибка принтера : %1|Команда не передана"), {error_cause(code)}),
            messages::MTERROR);
    } else if (item == ITEM_STRING) {
      send_user_string(E1.LINE);
    } else if (item == ITEM_HELP) {
      help::HELPING(HELP_TOPIC);
      W.GOTOW();
    } else if (item == ITEM_EXIT) {
      return close();
    }
  }
}

}  // namespace monitor
