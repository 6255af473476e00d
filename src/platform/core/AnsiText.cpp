/*
 * Converts text between the scene files' single-byte code page and UTF-8 or UTF-16, with iconv for
 * the code page and hand-written Unicode encoders. Each conversion calls AnsiCodePage again and
 * opens its own iconv descriptor, so it uses the environment as it is at that moment. When iconv
 * rejects a byte, AnsiToUtf8 keeps it as the character with the same number. Utf8ToAnsi turns
 * exactly those characters back into their bytes through UndefinedByteOf, so such text survives
 * the round trip.
 */
#include "AnsiText.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <optional>
#include <string>

namespace kinovaly {

namespace {

std::string IconvName(int codePage) { return "CP" + std::to_string(codePage); }

// Opening a descriptor is how iconv reports whether it knows an encoding; the probe is closed at
// once.
bool IconvKnows(int codePage) {
  iconv_t probe = iconv_open("UTF-8", IconvName(codePage).c_str());
  if (probe == reinterpret_cast<iconv_t>(-1)) {
    return false;
  }
  iconv_close(probe);
  return true;
}

// An open iconv descriptor that closes itself.
class Converter {
public:
  Converter(const std::string& to, const std::string& from)
      : handle_(iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (Valid()) {
      iconv_close(handle_);
    }
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // Converts one step; returns false on an invalid or incomplete input sequence.
  bool Step(const char*& in, std::size_t& inLeft, std::string& out) {
    char buffer[256];
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    // iconv advances in and inLeft past what it converted, so the caller's loop resumes where this
    // step stopped.
    const std::size_t result = iconv(handle_, const_cast<char**>(&in), &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    // E2BIG only means the 256-byte buffer filled; its bytes were appended, so true makes the
    // caller step again. On a rejected sequence, in is left at the offending byte.
    return result != static_cast<std::size_t>(-1) || errno == E2BIG;
  }

private:
  iconv_t handle_;
};

// U+00E9 gives 0xC3 0xA9; U+20AC gives 0xE2 0x82 0xAC.
void AppendUtf8(std::string& out, unsigned codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

// Length of the UTF-8 sequence that starts with lead, or 1 for a stray byte.
std::size_t Utf8SequenceLength(unsigned char lead) {
  // Continuation bytes 0x80 to 0xBF fall through to 1, so a stray one is handled on its own.
  if (lead >= 0xF0)
    return 4;
  if (lead >= 0xE0)
    return 3;
  if (lead >= 0xC0)
    return 2;
  return 1;
}

} // namespace

std::string AnsiToUtf8(std::string_view ansi);

namespace {

// The byte of the code page that AnsiToUtf8 keeps by its number as this character (two bytes
// of UTF-8 for U+0080 to U+00FF), when the code page leaves that byte undefined.
std::optional<char> UndefinedByteOf(std::string_view character) {
  // Only U+0080 to U+00FF qualify, because AnsiToUtf8 makes nothing else from a rejected byte.
  if (character.size() != 2 || (character[0] != '\xC2' && character[0] != '\xC3')) {
    return std::nullopt;
  }
  // The lead's low two bits and the continuation's six bits give the number: 0xC3 0xA9 gives (3 <<
  // 6) | 0x29 = 0xE9.
  const auto codePoint =
      static_cast<unsigned char>(((character[0] & 0x03) << 6) | (character[1] & 0x3F));
  const char byte = static_cast<char>(codePoint);
  // If the code page maps that byte to a different character, the forward conversion does not
  // return this character, so it has no byte and becomes '?'.
  if (AnsiToUtf8(std::string_view(&byte, 1)) != character) {
    return std::nullopt;
  }
  return byte;
}

} // namespace

int AnsiCodePage() {
  if (const char* name = std::getenv("KINOVALY_CODEPAGE")) {
    char* end = nullptr;
    const long value = std::strtol(name, &end, 10);
    // The variable must be all decimal digits, from 1 to 65535, and iconv must open "CP" followed
    // by it; anything else falls back to 1252.
    if (end != name && *end == '\0' && value > 0 && value < 65536 &&
        IconvKnows(static_cast<int>(value))) {
      return static_cast<int>(value);
    }
  }
  return 1252;
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  Converter converter("UTF-8", IconvName(AnsiCodePage()));
  const char* in = ansi.data();
  std::size_t left = ansi.size();
  while (left > 0) {
    // When the code page cannot be opened, Step is never called and every byte is kept by its
    // number.
    if (converter.Valid() && converter.Step(in, left, out)) {
      continue;
    }
    // A byte the code page does not define (or no converter at all): keep its number.
    AppendUtf8(out, static_cast<unsigned char>(*in));
    ++in;
    --left;
  }
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  Converter converter(IconvName(AnsiCodePage()), "UTF-8");
  const char* in = utf8.data();
  std::size_t left = utf8.size();
  while (left > 0) {
    if (converter.Valid() && converter.Step(in, left, out)) {
      continue;
    }
    // A whole UTF-8 sequence is skipped, capped by what is left, so one bad character gives one
    // replacement.
    const std::size_t skip = std::min(left, Utf8SequenceLength(static_cast<unsigned char>(*in)));
    out += UndefinedByteOf(std::string_view(in, skip)).value_or('?');
    in += skip;
    left -= skip;
  }
  return out;
}

std::u16string AnsiToUtf16(std::string_view ansi) {
  // AnsiToUtf8 gives valid UTF-8 only, so the sequences below are complete.
  const std::string utf8 = AnsiToUtf8(ansi);
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = Utf8SequenceLength(lead);
    // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three and 0x07 for
    // four.
    unsigned codePoint = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      codePoint = (codePoint << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += length;
    // U+1F600 less 0x10000 is 0xF600, which gives the pair 0xD83D, 0xDE00.
    if (codePoint >= 0x10000) {
      codePoint -= 0x10000;
      out += static_cast<char16_t>(0xD800 | (codePoint >> 10));
      out += static_cast<char16_t>(0xDC00 | (codePoint & 0x3FF));
    } else {
      out += static_cast<char16_t>(codePoint);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    unsigned unit = utf16[i];
    // A high surrogate counts only when a low one follows it; the pair gives 0x10000 plus both
    // ten-bit parts.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] < 0xE000) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (unit >= 0xD800 && unit < 0xE000) {
      unit = 0xFFFD;
    }
    AppendUtf8(out, unit);
  }
  return out;
}

} // namespace kinovaly
