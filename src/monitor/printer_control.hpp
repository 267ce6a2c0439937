// SPDX-License-Identifier: MIT
// The printer-control window's user string, taken apart without touching the
// device: the items the sending cuts from it and what each item becomes. Both
// are pure functions over CP866 strings of any length.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace monitor {

// The items of a user string, in the order they are sent (the line end that
// always follows them is not among them). Items are separated by commas; an
// item that starts with a double quote runs to the next double quote, commas
// included, and the character after that quote (the expected comma) is
// dropped. Without a closing quote, while a comma is still ahead, the item is a
// lone quote and the character after the opening quote is dropped as well.
std::vector<std::string> split_items(std::string_view S);

// What one item becomes: the bytes to send, or, when it cannot be sent, the
// text of the error box (then `bytes` is empty).
struct OutItem {
  std::string bytes;
  std::string error;
};

// A quoted item sends its text without the first and the last character. Any
// other item is a number in 0 … 255 sent as one byte: decimal, "$" hexadecimal,
// or hexadecimal with a trailing "h" or "H".
OutItem convert_item(std::string_view ST);

}  // namespace monitor
