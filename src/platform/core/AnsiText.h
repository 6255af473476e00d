#pragma once
// Texts in scene files are in the system's ANSI code page. They are converted where they
// meet the screen or the file system: Windows-1252 unless KINOVALY_CODEPAGE names another
// code page by number (e.g. 1251).

#include <string>
#include <string_view>

namespace kinovaly {

// The code page in force: KINOVALY_CODEPAGE when it holds a number iconv knows, else 1252.
int AnsiCodePage();

// Bytes the code page leaves undefined become the Unicode character of the same number, as
// the original platform maps them; the result is always valid UTF-8.
std::string AnsiToUtf8(std::string_view ansi);
// The reverse: characters the code page cannot hold become '?', but for the characters
// U+0080 to U+00FF that AnsiToUtf8 makes of undefined bytes, which become those bytes again, so
// that every text of a scene file converts there and back unchanged. Invalid UTF-8 bytes
// become '?' too.
std::string Utf8ToAnsi(std::string_view utf8);

// The text as UTF-16 code units, as the platform's wide-character calls take it; bytes are
// mapped as AnsiToUtf8 maps them.
std::u16string AnsiToUtf16(std::string_view ansi);
// UTF-16 code units as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

} // namespace kinovaly
