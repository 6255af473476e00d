#pragma once
// Text utilities of the host. Texts here are short byte strings (file names, command-line
// switches, registry values) in the ANSI code page, one byte per character.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kinovaly {

// Upper case as the host knows it: each byte 'a'..'z' and each byte 0xE0..0xFF is reduced by
// 32, every other byte stays.
std::string UpperShortString(std::string_view text);

// The name without its extension: everything from the last '.' on is removed when that dot
// comes after the last directory separator ('/' or '\'). "Aquarium.scr" gives "Aquarium".
std::string StripExtension(std::string_view name);

// The file name of a path: what follows its last '/'.
std::string ExtractFileName(std::string_view path);

// Decimal text of a signed 32-bit integer.
std::string IntToShortString(std::int32_t value);

// The integer at the start of a text: leading spaces, an optional sign, then decimal digits,
// or hexadecimal ones after "$" or "0x". Conversion stops at the first character that cannot
// belong to the number, and at a digit that would take the number out of 32 bits (decimal:
// outside -2147483648..2147483647; hexadecimal: more than 8 significant digits, read as the
// 32-bit pattern, so "$FFFFFFFF" is -1); it yields the value read so far. A text that does
// not begin with a number gives 0.
std::int32_t ShortStringToInt(std::string_view text);

// The integer a whole text denotes in the same notation; nothing when the text is not a
// number from end to end (trailing characters, no digit, a value out of range).
std::optional<std::int32_t> TextToInt(std::string_view text);

} // namespace kinovaly
