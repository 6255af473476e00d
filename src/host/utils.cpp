#include "utils.h"

#include <cstdint>

namespace kinovaly {

namespace {

// A number read from the start of a text.
struct LeadingNumber {
  std::int32_t Value = 0;
  std::size_t End = 0;   // offset of the first character not read
  bool HasDigit = false; // at least one digit was read
  bool Complete = true;  // false when a digit was left because it would not fit
};

int DigitValue(char c, unsigned base) {
  int value = -1;
  if (c >= '0' && c <= '9') {
    value = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  }
  return value < static_cast<int>(base) ? value : -1;
}

LeadingNumber ReadLeadingNumber(std::string_view text) {
  LeadingNumber number;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  unsigned base = 10;
  bool afterZeroX = false;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    afterZeroX = true;
    i += 2;
  }
  // Hexadecimal digits fill the 32-bit pattern; a decimal magnitude may reach 2^31 only for
  // a negative number.
  const std::uint32_t limit = base == 16 ? 0xFFFFFFFFu : (negative ? 2147483648u : 2147483647u);
  std::uint32_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], base);
    if (digit < 0) {
      break;
    }
    if (magnitude > (limit - static_cast<std::uint32_t>(digit)) / base) {
      number.Complete = false;
      break;
    }
    magnitude = magnitude * base + static_cast<std::uint32_t>(digit);
    number.HasDigit = true;
  }
  if (afterZeroX && !number.HasDigit) {
    // "0x" without a hexadecimal digit after it: the number was the "0".
    number.HasDigit = true;
    i -= 1;
  }
  number.End = i;
  number.Value = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
  return number;
}

} // namespace

std::string UpperShortString(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || byte >= 0xE0) {
      c = static_cast<char>(byte - 32);
    }
  }
  return upper;
}

std::string StripExtension(std::string_view name) {
  const std::size_t dot = name.find_last_of('.');
  const std::size_t separator = name.find_last_of("/\\");
  if (dot == std::string_view::npos || (separator != std::string_view::npos && separator > dot)) {
    return std::string(name);
  }
  return std::string(name.substr(0, dot));
}

std::string ExtractFileName(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string IntToShortString(std::int32_t value) { return std::to_string(value); }

std::int32_t ShortStringToInt(std::string_view text) { return ReadLeadingNumber(text).Value; }

std::optional<std::int32_t> TextToInt(std::string_view text) {
  const LeadingNumber number = ReadLeadingNumber(text);
  if (!number.HasDigit || !number.Complete || number.End != text.size()) {
    return std::nullopt;
  }
  return number.Value;
}

} // namespace kinovaly
