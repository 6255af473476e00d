/*
 * Checks conversion between single-byte ANSI text and UTF-8 or UTF-16. The code page is read from
 * KINOVALY_CODEPAGE, with 1252 when the variable is missing or invalid. Unmappable or invalid
 * input becomes "?". Bytes a code page leaves undefined pass through as the code point with the
 * same number and come back again.
 */
#include "platform/core/AnsiText.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace kinovaly {
namespace {

TEST(AnsiText, Windows1252IsTheDefault) {
  // Clearing the variable makes these checks use the default code page.
  test::ScopedEnv codePage("KINOVALY_CODEPAGE", nullptr);
  EXPECT_EQ(AnsiCodePage(), 1252);
  EXPECT_EQ(AnsiToUtf8("Caf\xE9 \x80"), "Caf\xC3\xA9 \xE2\x82\xAC");
  // 0x81 has no character in 1252, so it becomes U+0081.
  EXPECT_EQ(AnsiToUtf8("a\x81z"), "a\xC2\x81z") << "an undefined byte keeps its number";
  EXPECT_EQ(Utf8ToAnsi("Caf\xC3\xA9 \xE2\x82\xAC"), "Caf\xE9 \x80");
  EXPECT_EQ(Utf8ToAnsi("\xD0\x96!"), "?!") << "a Cyrillic letter has no place in 1252";
  EXPECT_EQ(Utf8ToAnsi("a\xFF"), "a?") << "invalid UTF-8";
  EXPECT_EQ(Utf8ToAnsi("a\xC2\x81\xC2\x8Dz"), "a\x81\x8Dz")
      << "undefined bytes come back from the characters they became";
  // U+0080 is a different character from the one byte 0x80 stands for in 1252, so it has no byte
  // and becomes "?".
  EXPECT_EQ(Utf8ToAnsi("\xC2\x80"), "?") << "U+0080 is not the byte 0x80 (the euro sign)";
}

TEST(AnsiText, TheEnvironmentChoosesAnotherCodePage) {
  {
    test::ScopedEnv codePage("KINOVALY_CODEPAGE", "1251");
    EXPECT_EQ(AnsiCodePage(), 1251);
    EXPECT_EQ(AnsiToUtf8("\xC0\xE1"), "\xD0\x90\xD0\xB1");
    EXPECT_EQ(Utf8ToAnsi("\xD0\x90\xD0\xB1"), "\xC0\xE1");
    // 0x98 is undefined in 1251, so U+0098 maps back to that byte.
    EXPECT_EQ(Utf8ToAnsi("\xC2\x98"), "\x98") << "undefined in 1251";
    EXPECT_EQ(Utf8ToAnsi("\xC3\xA9"), "?") << "0xE9 is a Cyrillic letter in 1251, not U+00E9";
  }
  // Empty, non-numeric, out-of-range, negative and trailing-junk values all fall back to 1252.
  for (const char* bad : {"", "abc", "99999", "-5", "1252x"}) {
    test::ScopedEnv codePage("KINOVALY_CODEPAGE", bad);
    EXPECT_EQ(AnsiCodePage(), 1252) << "'" << bad << "'";
  }
}

TEST(AnsiText, WideTextTakesEveryCharacterAndItsWayBack) {
  test::ScopedEnv codePage("KINOVALY_CODEPAGE", nullptr);
  // The undefined byte 0x81 also becomes U+0081 in UTF-16.
  EXPECT_EQ(AnsiToUtf16("Caf\xE9 \x80\x81"), u"Caf\u00E9 \u20AC\u0081");
  EXPECT_EQ(Utf16ToUtf8(u"Caf\u00E9 \u20AC"), "Caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80") << "a surrogate pair";
  const std::u16string lone = {u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
  // Each unpaired surrogate becomes U+FFFD. The literal is split because in "\xBDb" the 'b' would
  // be read as another hex digit.
  EXPECT_EQ(Utf16ToUtf8(lone), "a\xEF\xBF\xBD"
                               "b\xEF\xBF\xBD");
  // A value set later in the same test takes effect at the next call.
  test::ScopedEnv cyrillic("KINOVALY_CODEPAGE", "1251");
  EXPECT_EQ(AnsiToUtf16("\xC0\xE1"), u"\u0410\u0431");
}

} // namespace
} // namespace kinovaly
