// Line breaking and '&' marks, measured in a monospaced face so that widths are counts of
// characters.

#include "platform/dialogs/TextLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kinovaly {
namespace {

// Each case lists the text, whether '&' marks are read, the text as shown and the indexes into the
// shown text that are underlined. For "a&&&b" the pair "&&" gives one literal '&' at index 1, then
// "&b" marks the 'b', which lands at index 2 of "a&b". A trailing '&' marks nothing, and with
// prefixes off the text stays as it is.
TEST(TextLayout, AmpersandsMarkTheCharacterToUnderline) {
  struct Case {
    const char* text;
    bool prefixes;
    std::string shown;
    std::vector<std::size_t> underlined;
  };
  const std::vector<Case> cases = {
      {"&Play sound", true, "Play sound", {0}},
      {"Tom && Jerry", true, "Tom & Jerry", {}},
      {"a&&&b", true, "a&b", {2}},
      {"end&", true, "end", {}},
      {"&Play", false, "&Play", {}},
  };
  for (const Case& c : cases) {
    // Names the input in any failure message, since every case runs inside one test.
    SCOPED_TRACE(c.text);
    const DisplayText shown = PrepareDisplayText(c.text, c.prefixes);
    EXPECT_EQ(shown.Text, c.shown);
    EXPECT_EQ(shown.Underlined, c.underlined);
  }
}

TEST(TextLayout, LinesBreakAtLineEndsBetweenWordsAndInsideLongWords) {
  // Every width below is a count of characters times the width of one 'x'.
  const auto font = Font::Create(-11, false, "DejaVu Sans Mono");
  ASSERT_TRUE(font);
  const int w = font->TextWidth("x");
  // If 'i' or 'W' is not as wide as 'x', the face is proportional and character counts would not
  // give widths, so the test is skipped rather than failed.
  if (font->TextWidth("i") != w || font->TextWidth("W") != w) {
    GTEST_SKIP() << "fontconfig gave no monospaced face for DejaVu Sans Mono";
  }
  struct Case {
    const char* name;
    std::string text;
    int widthInCharacters;
    bool wrap;
    std::size_t maxLines;
    std::vector<std::string> lines;
  };
  // With width 0 each line still takes one character, so breaking always moves forward. With wrap
  // off only the line ends break. maxLines 2 stops after "a" and "b".
  const std::vector<Case> cases = {
      {"carriage returns", "ab\rcd\r", 10, true, 9, {"ab", "cd", ""}},
      {"CR LF is one break", "ab\r\ncd", 10, true, 9, {"ab", "cd"}},
      {"empty line", "ab\n\ncd", 10, true, 9, {"ab", "", "cd"}},
      {"between words", "one two three", 7, true, 9, {"one two", "three"}},
      {"blanks at the break vanish", "one   two", 4, true, 9, {"one", "two"}},
      {"long word", "abcdefgh", 3, true, 9, {"abc", "def", "gh"}},
      {"words and a long one", "one abcdefgh", 5, true, 9, {"one", "abcde", "fgh"}},
      {"no room at all", "ab", 0, true, 9, {"a", "b"}},
      {"only hard breaks", "one two three\rx", 3, false, 9, {"one two three", "x"}},
      {"at most maxLines", "a\rb\rc\rd", 10, true, 2, {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    for (const TextLine& line :
         BreakIntoLines(*font, c.text, c.widthInCharacters * w, c.wrap, c.maxLines)) {
      lines.push_back(c.text.substr(line.Begin, line.End - line.Begin));
    }
    EXPECT_EQ(lines, c.lines);
  }
  EXPECT_EQ(font->AverageCharWidth(), w);
  // "a" reaches 1 average width, the tab moves on to the stop at 8 and "b" adds 1, giving 9.
  // "abcdefgh" ends exactly on the stop at 8, yet the tab still moves to 16, so the total is 17.
  EXPECT_EQ(LineWidth(*font, "a\tb"), 9 * w) << "a tab stop every 8 average characters";
  EXPECT_EQ(LineWidth(*font, "abcdefgh\tb"), 17 * w);
}

} // namespace
} // namespace kinovaly
