#pragma once
// How the controls lay out their texts, as the platform's text drawing does for them: '&'
// marks the character to underline, lines break at CR, LF and CR LF and, in statics, between
// words (a word wider than the line breaks between its characters), and a tab goes to the
// next stop of 8 average character widths.

#include "Font.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kinovaly {

// A text as it shows: the '&' marks taken out.
struct DisplayText {
  std::string Text;                    // UTF-8
  std::vector<std::size_t> Underlined; // byte offsets of the characters shown underlined
};

// "&x" shows x underlined, "&&" one '&'; a '&' at the very end shows nothing. Without
// `prefixes` the text shows as it is.
DisplayText PrepareDisplayText(std::string_view utf8, bool prefixes);

// A line as a byte range of the text.
struct TextLine {
  std::size_t Begin = 0;
  std::size_t End = 0;
};

// The lines of the text within `width` pixels, at most `maxLines` of them. With `wrap` false
// only the hard line breaks count.
std::vector<TextLine> BreakIntoLines(const Font& font, std::string_view text, int width, bool wrap,
                                     std::size_t maxLines);

// The width of a line with its tabs expanded.
int LineWidth(const Font& font, std::string_view line);

// Draws the line [line.Begin, line.End) of `text` at (x, y), tabs expanded, underlining the
// characters of `underlined` that lie in it, clipped to `clip`.
void DrawTextLine(Canvas& canvas, const Font& font, int x, int y, const DisplayText& text,
                  const TextLine& line, TColor color, const TRect& clip);

} // namespace kinovaly
