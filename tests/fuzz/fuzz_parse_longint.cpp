// SPDX-License-Identifier: MIT
// parse_longint against a reference written another way.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "controls/edit.hpp"
#include "fuzz/reference_number.hpp"

// Both readers get the same raw bytes and their optionals are compared whole, so a text refused by
// only one of them fails just as two different values do.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 300) return -1;  // an editor's text holds at most 255 characters
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::int32_t> got = edit::parse_longint(text);
  const std::optional<std::int32_t> want = fuzz_reference::number(text);
  if (got != want) {
    // The input has no terminating zero, so its length bounds %.*s; a refused text prints as
    // "invalid 0".
    std::fprintf(stderr, "parse_longint(\"%.*s\"): got %s%ld, reference %s%ld\n",
                 static_cast<int>(size), text.data(), got ? "" : "invalid ", got ? long{*got} : 0L,
                 want ? "" : "invalid ", want ? long{*want} : 0L);
    std::abort();
  }
  return 0;
}
