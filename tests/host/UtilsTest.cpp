/*
 * Table tests for the host's short string helpers: byte-wise upper-casing, splitting off file
 * names and extensions, and two integer parsers. One parser takes the longest valid prefix, while
 * the other accepts only a text that is wholly a valid number.
 */
#include "host/utils.h"

#include <gtest/gtest.h>

#include <climits>

namespace kinovaly {
namespace {

TEST(Utils, UpperShortString) {
  // Only a to z and the bytes 0xE0 to 0xFF move down by 0x20; the ASCII neighbours of the letter
  // ranges stay as they are.
  const std::pair<std::string, std::string> cases[] = {
      {"saver.exe", "SAVER.EXE"},
      {"/s:123", "/S:123"},
      {"Az09`{~@[", "AZ09`{~@["},
      {"\xE0\xE9\xF7\xFF", "\xC0\xC9\xD7\xDF"}, // every byte from 0xE0 up, the sign too
      {"\xDF\x9A\xB5\xC0", "\xDF\x9A\xB5\xC0"}, // below 0xE0 nothing changes
      {"", ""},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(UpperShortString(text), expected) << "'" << text << "'";
  }
}

TEST(Utils, StripExtensionAndExtractFileName) {
  // Only a dot in the last path component counts: a dot in a directory name is ignored and a
  // trailing dot is simply removed.
  const std::pair<const char*, const char*> stripped[] = {
      {"Aquarium.scr", "Aquarium"}, {"Aquarium", "Aquarium"},
      {"my.saver.scr", "my.saver"}, {".scr", ""},
      {"Aquarium.", "Aquarium"},    {"dir.d/Aquarium", "dir.d/Aquarium"},
  };
  for (const auto& [name, expected] : stripped) {
    EXPECT_EQ(StripExtension(name), expected) << "'" << name << "'";
  }
  EXPECT_EQ(ExtractFileName("/usr/share/savers/Aquarium.scr"), "Aquarium.scr");
  EXPECT_EQ(ExtractFileName("Aquarium.scr"), "Aquarium.scr");
  // A path ending in a slash has an empty file name.
  EXPECT_EQ(ExtractFileName("/savers/"), "");
}

TEST(Utils, IntToShortString) {
  EXPECT_EQ(IntToShortString(0), "0");
  EXPECT_EQ(IntToShortString(-10), "-10");
  EXPECT_EQ(IntToShortString(INT_MAX), "2147483647");
  EXPECT_EQ(IntToShortString(INT_MIN), "-2147483648");
}

TEST(Utils, ShortStringToIntAndTextToInt) {
  struct Case {
    const char* text;
    std::int32_t leading;              // ShortStringToInt
    std::optional<std::int32_t> whole; // TextToInt
  };
  // ShortStringToInt accepts leading spaces but not tabs, one sign, and a $ or 0x prefix. It stops
  // at the first character that is not a digit or that would overflow, so "2147483648" gives
  // 214748364 and eleven nines give nine. Hex keeps up to eight digits and wraps, so $FFFFFFFF is
  // -1 and $100000000 stops at 0x10000000. TextToInt gives a value only when every character was
  // used this way.
  const Case cases[] = {
      {"1234", 1234, 1234},
      {"  -45", -45, -45},
      {"+7", 7, 7},
      {"12abc", 12, std::nullopt},
      {"40 ", 40, std::nullopt},
      {"1 2", 1, std::nullopt},
      {"abc", 0, std::nullopt},
      {"", 0, std::nullopt},
      {"-", 0, std::nullopt},
      {"--5", 0, std::nullopt},
      {"\t5", 0, std::nullopt},
      {"$1F", 31, 31},
      {"0x1f", 31, 31},
      {"0X1Fg", 31, std::nullopt},
      {"-$10", -16, -16},
      {"$FFFFFFFF", -1, -1},
      {"$100000000", 0x10000000, std::nullopt},
      {"$", 0, std::nullopt},
      {"$g", 0, std::nullopt},
      {"0x", 0, std::nullopt},
      {"0xg", 0, std::nullopt},
      {"x10", 0, std::nullopt},
      {"2147483647", INT_MAX, INT_MAX},
      {"2147483648", 214748364, std::nullopt},
      {"-2147483648", INT_MIN, INT_MIN},
      {"-2147483649", -214748364, std::nullopt},
      {"99999999999", 999999999, std::nullopt},
      {"000000000000042", 42, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    EXPECT_EQ(ShortStringToInt(c.text), c.leading);
    EXPECT_EQ(TextToInt(c.text), c.whole);
  }
}

} // namespace
} // namespace kinovaly
