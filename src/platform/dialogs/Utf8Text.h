#pragma once
// Stepping through UTF-8 text one character at a time (the texts here come from the ANSI
// conversion and are valid; a stray byte counts as one character of its own value).

#include <cstddef>
#include <string_view>

namespace kinovaly {

// The character that starts at `at`; `at` moves past it.
inline char32_t NextCodePoint(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (at + length > text.size()) {
    length = 1;
  }
  char32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
  }
  at += length;
  return codePoint;
}

} // namespace kinovaly
