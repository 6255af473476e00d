/*
 * Turns a control's text into display lines and draws them. PrepareDisplayText strips the '&'
 * marks and records the byte offsets to underline. BreakIntoLines cuts the result into byte ranges
 * that fit a width, and LineWidth and DrawTextLine measure and draw one such range. Advance
 * supplies every per-character step, so a tab's width always depends on the pen position from the
 * start of its line. The offsets in DisplayText and TextLine index the same prepared string, so
 * lines are broken on the Text that is later drawn.
 */
#include "TextLayout.h"

#include "Utf8Text.h"

#include <algorithm>

namespace kinovaly {

namespace {

// The spacing is at least 1 pixel, so the division in Advance never divides by zero, even for a
// font whose average width is 0.
int TabWidth(const Font& font) { return std::max(1, 8 * font.AverageCharWidth()); }

// The advance of one character at pen position `pen` (from the line's start).
int Advance(const Font& font, std::string_view character, int pen) {
  if (character == "\t") {
    const int tab = TabWidth(font);
    // The advance runs to the next stop strictly past the pen. With tab 40 and pen 50 the stop is
    // 80 and the advance 30; a pen exactly on a stop (40) still advances a full 40.
    return (pen / tab + 1) * tab - pen;
  }
  return font.TextWidth(character);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

DisplayText PrepareDisplayText(std::string_view utf8, bool prefixes) {
  DisplayText shown;
  shown.Text.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size(); ++at) {
    if (!prefixes || utf8[at] != '&') {
      shown.Text += utf8[at];
      continue;
    }
    if (++at == utf8.size()) {
      break; // a '&' at the end shows nothing
    }
    // Records the character after '&' at its offset in the output; "&&" adds one '&' with no
    // underline.
    if (utf8[at] != '&') {
      shown.Underlined.push_back(shown.Text.size());
    }
    shown.Text += utf8[at];
  }
  return shown;
}

std::vector<TextLine> BreakIntoLines(const Font& font, std::string_view text, int width, bool wrap,
                                     std::size_t maxLines) {
  std::vector<TextLine> lines;
  std::size_t at = 0;
  // Testing `at <= text.size()` gives an empty text one empty line, and a text ending in a break
  // one last empty line after it.
  while (at <= text.size() && lines.size() < maxLines) {
    const std::size_t hardEnd = std::min(text.find_first_of("\r\n", at), text.size());
    std::size_t begin = at;
    // The paragraph [begin, hardEnd), wrapped.
    do {
      std::size_t end = begin;
      std::size_t lastBlank = std::string_view::npos; // start of the last run of blanks
      int pen = 0;
      while (end < hardEnd) {
        std::size_t next = end;
        NextCodePoint(text, next);
        const int advance = Advance(font, text.substr(end, next - end), pen);
        // The `end > begin` test puts at least one character on every line, so a character wider
        // than the width still moves the loop forward.
        if (wrap && end > begin && pen + advance > width) {
          break;
        }
        // lastBlank marks the first blank of a run, so breaking there drops the whole run from the
        // line.
        if (IsBlank(text[end]) && (end == begin || !IsBlank(text[end - 1]))) {
          lastBlank = end;
        }
        pen += advance;
        end = next;
      }
      std::size_t resume = end;
      // Breaks between words only when the overflow stopped on a non-blank and a blank run starts
      // after the line's first character; otherwise a long word is cut between its characters.
      if (end < hardEnd && !IsBlank(text[end]) && lastBlank != std::string_view::npos &&
          lastBlank > begin) {
        end = lastBlank; // break between words
        resume = lastBlank;
      }
      while (end < hardEnd && end > begin && IsBlank(text[end - 1])) {
        --end; // a wrapped line does not end in blanks
      }
      lines.push_back({begin, end});
      begin = resume;
      while (begin < hardEnd && IsBlank(text[begin])) {
        ++begin; // the blanks at a break show on neither line
      }
    } while (begin < hardEnd && lines.size() < maxLines);
    // The last paragraph has no break after it to skip.
    if (hardEnd == text.size()) {
      break;
    }
    // CR LF is one break.
    at = hardEnd +
         (text[hardEnd] == '\r' && hardEnd + 1 < text.size() && text[hardEnd + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

// Summing per-character advances places each tab at the stop Advance gives for its pen position.
int LineWidth(const Font& font, std::string_view line) {
  int pen = 0;
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t start = at;
    NextCodePoint(line, at);
    pen += Advance(font, line.substr(start, at - start), pen);
  }
  return pen;
}

void DrawTextLine(Canvas& canvas, const Font& font, int x, int y, const DisplayText& text,
                  const TextLine& line, TColor color, const TRect& clip) {
  const std::string_view all = text.Text;
  // Runs between tabs are drawn as they are; a tab moves the pen to its stop.
  int pen = 0;
  std::size_t runStart = line.Begin;
  // Running to line.End inclusive lets the run after the last tab, or the whole line when it has
  // no tab, be drawn at the end.
  for (std::size_t at = line.Begin; at <= line.End; ++at) {
    if (at < line.End && all[at] != '\t') {
      continue;
    }
    const std::string_view run = all.substr(runStart, at - runStart);
    font.DrawText(canvas, x + pen, y, run, color, clip);
    for (const std::size_t underlined : text.Underlined) {
      if (underlined >= runStart && underlined < at) {
        std::size_t next = underlined;
        NextCodePoint(all, next);
        // The underline spans the marked character's own width, starting at its offset measured
        // from the run's start at the run's pen.
        const int left = x + pen + font.TextWidth(all.substr(runStart, underlined - runStart));
        const int right = left + font.TextWidth(all.substr(underlined, next - underlined));
        canvas.Brush.Color = color;
        // The underline is a one-pixel row at y + ascent + 1, clipped like the text.
        const int baseline = y + font.Ascent() + 1;
        canvas.FillRect(IntersectRect(clip, {left, baseline, right, baseline + 1}));
      }
    }
    // Adding the run's width and then the tab's advance from that pen keeps the stops relative to
    // the line's start.
    pen += font.TextWidth(run);
    if (at < line.End) {
      pen += Advance(font, "\t", pen);
    }
    // Skips the tab byte itself.
    runStart = at + 1;
  }
}

} // namespace kinovaly
