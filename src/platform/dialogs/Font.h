#pragma once
// Fonts of the dialogs, in place of the platform's logical fonts: a face found by its name
// through fontconfig, which gives a substitute where the name is unknown (the measurements
// then follow the substitute), drawn anti-aliased with SDL2_ttf.

#include "platform/gdi/Canvas.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kinovaly {

// The logical inch of the screen, in pixels: the platform's standard display.
inline constexpr int ScreenPixelsPerInch = 96;

// Heights beyond this many pixels are drawn at it: no dialog shows more of a bigger glyph,
// and the pictures of the glyphs stay bounded whatever size a scene asks for.
inline constexpr int MaxFontPixelHeight = 1000;

// Like the platform's MulDiv: a × b / c rounded to the nearest integer, halves away from
// zero, computed without overflow; -1 when c is 0 or the result does not fit 32 bits.
int MulDiv(int a, int b, int c);

class Font {
public:
  // Like the platform's CreateFont with a height, the underline flag and a face (in UTF-8;
  // empty for the default face); every other attribute is the default. A negative
  // height is the character height in pixels, a positive one the cell height (ascent and
  // descent), 0 the height of an 8-point font. Nothing when no font can be opened at all; the
  // reason is written to standard error.
  static std::shared_ptr<const Font> Create(int height, bool underline, std::string_view face);

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // The face that was found (fontconfig's choice, maybe a substitute).
  const std::string& FamilyName() const { return family_; }
  // The cell height (ascent plus descent) and the ascent, in pixels.
  int Height() const { return height_; }
  int Ascent() const { return ascent_; }
  // The average character width that dialog base units are computed from: the width of
  // "A".."Z" and "a".."z" divided by 26, plus 1, halved (integer division).
  int AverageCharWidth() const { return averageWidth_; }

  // The width of a line of UTF-8 text in pixels.
  int TextWidth(std::string_view utf8) const;
  // Draws a line of UTF-8 text with its cell's top-left corner at (x, y), blended in the
  // colour over what the canvas holds, clipped to `clip` and the bitmap. Only the glyphs that
  // reach the clip are rendered. Notes what it changed on the canvas.
  void DrawText(Canvas& canvas, int x, int y, std::string_view utf8, TColor color,
                const TRect& clip) const;

private:
  struct Handle;
  Font(std::unique_ptr<Handle> handle, std::string family);

  std::unique_ptr<Handle> handle_;
  std::string family_;
  int height_ = 0;
  int ascent_ = 0;
  int averageWidth_ = 0;
};

} // namespace kinovaly
