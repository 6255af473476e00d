/*
 * Checks Bitmap's behaviour one property at a time: resizing and size limits, the automatic and
 * fixed transparent colour, Assign, ReleaseImage, the modified and palette-modified marks,
 * palettes beside indexed and true-colour pixels, system colour mapping and the process-wide
 * palette mode. Most pictures are built with PictureFromText from rows of characters mapped
 * through a legend and compared with SamePicture under a label. Each test builds its own bitmaps,
 * so the only shared state is the palette mode flag, which its test restores.
 */
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/GraphicsErrors.h"
#include "platform/gdi/PaletteMode.h"
#include "support/TestPictures.h"

#include <functional>
#include <gtest/gtest.h>

namespace kinovaly {
namespace {

using test::PictureFromText;
using test::SamePicture;

// Maps the characters of picture rows to colours: '.' white, 'K' black, 'R' red.
const std::map<char, TColor> Legend = {{'.', clWhite}, {'K', clBlack}, {'R', clRed}};

TEST(BitmapTest, ResizingKeepsTheTopLeftContentAndFillsWithWhite) {
  for (const TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf24bit, pfDevice}) {
    SCOPED_TRACE(BitsPerPixel(format));
    // The 1-bit picture uses a legend of white and black only.
    const std::map<char, TColor> legend =
        format == pf1bit ? std::map<char, TColor>{{'.', clWhite}, {'K', clBlack}} : Legend;
    auto bitmap = PictureFromText({"KK", "K."}, legend, format);
    // "KK","K." cut to 3 x 1 keeps the top row "KK" and adds a white third pixel. Growing to 4 x 3
    // then fills everything new with white, so the dropped 'K' of the old bottom row does not come
    // back.
    bitmap->SetSize(3, 1);
    EXPECT_TRUE(SamePicture(*bitmap, *PictureFromText({"KK."}, legend), "resize_narrow"));
    bitmap->SetSize(4, 3);
    EXPECT_TRUE(
        SamePicture(*bitmap, *PictureFromText({"KK..", "....", "...."}, legend), "resize_wide"));
  }
}

TEST(BitmapTest, SizesBeyondTheLimitsRaiseAndNegativeSizesEmpty) {
  Bitmap bitmap(2, 2);
  // A failed SetSize raises EOutOfResources and leaves the old size in place, as the width check
  // below shows.
  EXPECT_THROW(bitmap.SetSize(MaxBitmapSide + 1, 1), EOutOfResources);
  EXPECT_THROW(bitmap.SetSize(20000, 20000), EOutOfResources);
  EXPECT_EQ(bitmap.Width(), 2); // unchanged after the failure
  // A negative side empties the bitmap instead of raising.
  bitmap.SetSize(-3, 5);
  EXPECT_TRUE(bitmap.Empty());
  EXPECT_EQ(bitmap.Width(), 0);
}

TEST(BitmapTest, TransparentColourFollowsTheMode) {
  auto bitmap = PictureFromText({"R.", "K."}, Legend);
  EXPECT_FALSE(bitmap->Transparent());
  EXPECT_EQ(bitmap->TransparentMode(), tmAuto);
  // In tmAuto mode the colour is the bottom-left pixel: the bottom row is "K.", so pixel (0, 1) is
  // black.
  EXPECT_EQ(bitmap->TransparentColor(), clBlack); // bottom-left pixel
  bitmap->SetTransparentColor(clRed);
  EXPECT_EQ(bitmap->TransparentMode(), tmFixed);
  EXPECT_EQ(bitmap->TransparentColor(), clRed);
  // A system colour is reported resolved, here to RGB(192, 192, 192).
  bitmap->SetTransparentColor(clBtnFace);
  EXPECT_EQ(bitmap->TransparentColor(), RGB(192, 192, 192));
  bitmap->SetTransparentColor(clDefault);
  EXPECT_EQ(bitmap->TransparentMode(), tmAuto);
  // With no pixels to read, the automatic colour is clDefault.
  EXPECT_EQ(Bitmap().TransparentColor(), clDefault);
}

TEST(BitmapTest, AssignCopiesImageAndSettings) {
  auto source = PictureFromText({"RK"}, Legend, pf8bit);
  source->SetTransparent(true);
  source->SetTransparentColor(clRed);
  Bitmap copy;
  copy.Assign(*source);
  // The copy still shows "RK" after the source changes, so Assign leaves the two bitmaps
  // independent.
  source->GetCanvas().SetPixel(0, 0, clBlack); // the copy is independent
  EXPECT_TRUE(SamePicture(copy, *PictureFromText({"RK"}, Legend), "assign"));
  EXPECT_EQ(copy.Format(), pf8bit);
  EXPECT_EQ(copy.GetPalette(), source->GetPalette());
  EXPECT_TRUE(copy.Transparent());
  EXPECT_EQ(copy.TransparentColor(), clRed);
}

TEST(BitmapTest, ReleaseImageEmptiesButKeepsFormatAndTransparency) {
  auto bitmap = PictureFromText({"RK"}, Legend, pf8bit);
  bitmap->SetTransparent(true);
  bitmap->ReleaseImage();
  EXPECT_TRUE(bitmap->Empty());
  EXPECT_EQ(bitmap->Format(), pf8bit);
  EXPECT_TRUE(bitmap->Transparent());
  EXPECT_FALSE(bitmap->HasPalette());
  // Without its palette the 8-bit bitmap falls back to the default colour table for 8 bits.
  EXPECT_EQ(bitmap->ColorTable(), DefaultPalette(8));
}

TEST(BitmapTest, EveryChangeOfTheImageSetsTheModifiedMark) {
  struct Case {
    const char* name;
    std::function<void(Bitmap&)> change;
  };
  Bitmap other(1, 1, pf24bit);
  const Case changes[] = {
      {"size", [](Bitmap& b) { b.SetSize(3, 2); }},
      {"pixel format", [](Bitmap& b) { b.SetPixelFormat(pf8bit); }},
      {"palette", [](Bitmap& b) { b.SetPalette({clRed}); }},
      {"assign", [&](Bitmap& b) { b.Assign(other); }},
      {"pixel", [](Bitmap& b) { b.GetCanvas().SetPixel(0, 0, clRed); }},
      {"fill",
       [](Bitmap& b) {
         b.GetCanvas().FillRect({0, 0, 1, 1});
       }},
      {"draw", [&](Bitmap& b) { b.GetCanvas().Draw(0, 0, other); }},
      {"block transfer", [&](Bitmap& b) { BitBlt(b, 0, 0, 1, 1, other, 0, 0); }},
  };
  for (const Case& c : changes) {
    SCOPED_TRACE(c.name);
    // A fresh bitmap with the mark cleared for each case, so only that case's change can set it.
    Bitmap bitmap(2, 2, pf24bit);
    bitmap.SetModified(false);
    c.change(bitmap);
    EXPECT_TRUE(bitmap.Modified());
  }

  Bitmap bitmap(2, 2, pf24bit);
  bitmap.SetModified(false);
  Bitmap copy(2, 2);
  copy.GetCanvas().Draw(0, 0, bitmap); // reading the pixels is no change
  EXPECT_EQ(copy.ColorAt(1, 1), bitmap.ColorAt(1, 1));
  EXPECT_FALSE(bitmap.Modified());
  bitmap.SetModified(true);
  bitmap.ReleaseImage();
  EXPECT_TRUE(bitmap.Modified()); // releasing keeps the mark as it was
  bitmap.SetModified(false);
  bitmap.ReleaseImage();
  EXPECT_FALSE(bitmap.Modified());
}

TEST(BitmapTest, PalettesAndTheirModifiedFlag) {
  Bitmap bitmap(1, 1, pf24bit);
  EXPECT_FALSE(bitmap.HasPalette());
  EXPECT_TRUE(bitmap.ColorTable().empty());
  // Cleared first, so that only SetPalette can set it.
  bitmap.SetPaletteModified(false);
  bitmap.SetPalette({clRed, clBlack});
  EXPECT_TRUE(bitmap.HasPalette());
  EXPECT_TRUE(bitmap.PaletteModified());
  bitmap.ClearPalette();
  EXPECT_FALSE(bitmap.HasPalette());
  // Dropping the palette of a 24-bit bitmap leaves its pixel white.
  EXPECT_EQ(bitmap.ColorAt(0, 0), clWhite);
}

TEST(BitmapTest, IndexedBitmapsTakeThePaletteAsColourTableAndKeepItWhenItIsDropped) {
  auto bitmap = PictureFromText({"RK."}, Legend, pf4bit);
  // PictureFromText numbers the colours in this order, so 'R' is index 2, 'K' index 1 and '.'
  // index 0. The new palette then shows them as red, lime and blue.
  EXPECT_EQ(bitmap->GetPalette(), (Palette{clWhite, clBlack, clRed}));
  bitmap->SetPalette({clBlue, clLime, clRed}); // the pixels keep their indexes
  EXPECT_EQ(bitmap->ColorAt(0, 0), clRed);
  EXPECT_EQ(bitmap->ColorAt(1, 0), clLime);
  EXPECT_EQ(bitmap->ColorAt(2, 0), clBlue);
  bitmap->ClearPalette(); // the colours stay
  EXPECT_FALSE(bitmap->HasPalette());
  EXPECT_EQ(bitmap->ColorAt(1, 0), clLime);
  // The colour table is capped at 16 entries for 4 bits, while GetPalette keeps all 40.
  bitmap->SetPalette(Palette(40, clRed));
  EXPECT_EQ(bitmap->ColorTable().size(), 16u);
  EXPECT_EQ(bitmap->GetPalette().size(), 40u);
}

TEST(BitmapTest, SystemColoursMapThroughTheClassicScheme) {
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(192, 192, 192));
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  // Index 1 of the system colours gives RGB(0, 128, 128). Index 200 is none of them and gives
  // black.
  EXPECT_EQ(ColorToRGB(clSystemColor | 1), RGB(0, 128, 128));
  EXPECT_EQ(ColorToRGB(clSystemColor | 200), clBlack); // no such system colour
  EXPECT_EQ(ColorToRGB(0x02123456), 0x123456u);        // flag bits dropped
}

TEST(BitmapTest, PaletteModeIsAProcessWideFlag) {
  // The flag starts off and is switched back off at the end, because it is shared by the whole
  // process and would carry over into later tests.
  EXPECT_FALSE(PaletteMode());
  SetPaletteMode(true);
  EXPECT_TRUE(PaletteMode());
  SetPaletteMode(false);
}

} // namespace
} // namespace kinovaly
