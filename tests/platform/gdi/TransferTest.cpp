/*
 * Checks copying pictures onto a canvas through plain and transparent Draw, StretchDraw, CopyRect
 * and BitBlt, and converting a bitmap between pixel formats. Sources and expected results are
 * built from text rows with PictureFromText, then compared whole with SamePicture or pixel by
 * pixel with ColorAt. The cases fix clipping at the bitmap edges and at the clip region, the key
 * colour a transparent picture leaves out, nearest-pixel scaling, and whether colours or palette
 * indexes are carried across.
 */
#include "platform/gdi/Canvas.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>
#include <vector>

namespace kinovaly {
namespace {

using test::PictureFromText;
using test::SamePicture;

const std::map<char, TColor> Legend = {{'.', clWhite}, {'K', clBlack}, {'R', clRed},
                                       {'G', clLime},  {'B', clBlue},  {'Y', RGB(255, 255, 0)}};

// The 3 x 3 source for several tests; its bottom-left pixel is G, which the automatic key uses.
const std::vector<std::string> Sprite = {"RGB", //
                                         "KRK", //
                                         "GYK"};

TEST(TransferTest, DrawCopiesAndClipsAtEveryEdge) {
  auto source = PictureFromText(Sprite, Legend, pf24bit);
  Bitmap target(4, 3, pfDevice);
  Canvas& canvas = target.GetCanvas();
  // Source pixels from 1,1 on land at 0,0, so its rows "RK" and "YK" fill the target's top-left 2
  // x 2.
  canvas.Draw(-1, -1, *source);            // top-left corner cut off
  canvas.Draw(3, 2, *source);              // only its top-left pixel fits
  auto expected = PictureFromText({"RK..", //
                                   "YK..", //
                                   "...R"},
                                  Legend);
  EXPECT_TRUE(SamePicture(target, *expected, "draw_clipped"));
}

// 24-bit rows are read several pixels at a time: rows of every length from every start.
TEST(TransferTest, WideTrueColourRowsCopyFromAnyStart) {
  // 13 pixels of five colours, so each cut puts a different colour in the first column.
  const std::string row = "RGBKYRGBKYRGB";
  auto source = PictureFromText({row, std::string(row.rbegin(), row.rend())}, Legend, pf24bit);
  for (int cut = 0; cut < 6; ++cut) {
    SCOPED_TRACE("first " + std::to_string(cut) + " columns cut off");
    // The target narrows with the cut, so its right edge always meets the source's last column.
    Bitmap target(static_cast<int>(row.size()) - cut, 2, pfDevice);
    target.GetCanvas().Draw(-cut, 0, *source);
    const std::string kept = row.substr(static_cast<std::size_t>(cut));
    const std::string reversed(row.rbegin(), row.rend());
    auto expected = PictureFromText({kept, reversed.substr(static_cast<std::size_t>(cut))}, Legend);
    EXPECT_TRUE(SamePicture(target, *expected, "wide_row_cut_" + std::to_string(cut)));
  }
}

struct KeyCase {
  const char* name;
  TPixelFormat sourceFormat;
  TPixelFormat targetFormat;
  TTransparentMode mode;
  // Used only when mode is tmFixed.
  TColor fixedKey;
};

TEST(TransferTest, TransparentDrawLeavesOutTheKeyColour) {
  // The bottom-left pixel (G) is the automatic key; the fixed key is K.
  const KeyCase cases[] = {
      {"32-bit, automatic key", pf32bit, pfDevice, tmAuto, 0},
      {"24-bit, fixed key", pf24bit, pfDevice, tmFixed, clBlack},
      {"8-bit source, fixed key", pf8bit, pfDevice, tmFixed, clBlack},
      {"4-bit source, automatic key", pf4bit, pf24bit, tmAuto, 0},
      {"32-bit into an 8-bit target", pf32bit, pf8bit, tmFixed, clBlack},
      {"24-bit into a 24-bit target", pf24bit, pf24bit, tmAuto, 0},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto source = PictureFromText(Sprite, Legend, c.sourceFormat);
    // Setting a colour switches to tmFixed; without one, the mode stays tmAuto, as the ASSERT
    // checks.
    source->SetTransparent(true);
    if (c.mode == tmFixed) {
      source->SetTransparentColor(c.fixedKey);
    }
    ASSERT_EQ(source->TransparentMode(), c.mode);
    Bitmap target(3, 3, c.targetFormat);
    if (IsIndexed(c.targetFormat)) {
      // An indexed target gets every legend colour in its palette, then is painted white so
      // left-out pixels have a known colour.
      target.SetPalette({clWhite, clBlack, clRed, clLime, clBlue, RGB(255, 255, 0)});
      target.GetCanvas().FillRect(Rect(0, 0, 3, 3)); // white: the brush's colour
    }
    target.GetCanvas().Draw(0, 0, *source);
    // With the automatic key each G pixel, at 1,0 and 0,2, keeps the white background; with the
    // black key each K pixel does.
    const auto expected = c.mode == tmAuto ? PictureFromText({"R.B", "KRK", ".YK"}, Legend)
                                           : PictureFromText({"RGB", ".R.", "GY."}, Legend);
    EXPECT_TRUE(SamePicture(target, *expected, std::string("keyed_") + c.name));
  }
}

TEST(TransferTest, SystemColourKeyIsResolved) {
  auto source = PictureFromText({"SR"}, {{'S', RGB(192, 192, 192)}, {'R', clRed}});
  source->SetTransparent(true);
  // The key is a system colour that must be turned into the same grey as S before it matches.
  source->SetTransparentColor(clBtnFace);
  Bitmap target(2, 1);
  target.GetCanvas().Draw(0, 0, *source);
  EXPECT_EQ(target.ColorAt(0, 0), clWhite);
  EXPECT_EQ(target.ColorAt(1, 0), clRed);
}

struct StretchCase {
  const char* name;
  int sourceWidth;
  int targetWidth;
  std::vector<int> columns; // source column shown in each target column
};

TEST(TransferTest, StretchDrawPicksTheNearestSourcePixel) {
  // The cases agree with taking, for target column i, the source column under that pixel's centre,
  // floor((2i + 1) * source / (2 * target)): for 3 to 7 at i = 3 that is 21 / 14 = 1.5, column 1;
  // for 5 to 2 at i = 0 it is 5 / 4, column 1.
  const StretchCase cases[] = {
      {"double", 2, 4, {0, 0, 1, 1}}, {"3 to 7", 3, 7, {0, 0, 1, 1, 1, 2, 2}},
      {"halve", 4, 2, {1, 3}},        {"5 to 2", 5, 2, {1, 3}},
      {"5 to 3", 5, 3, {0, 2, 4}},    {"to one pixel", 4, 1, {2}},
  };
  const TColor colors[] = {RGB(10, 0, 0), RGB(20, 0, 0), RGB(30, 0, 0), RGB(40, 0, 0),
                           RGB(50, 0, 0)};
  for (const StretchCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const TPixelFormat format : {pfDevice, pf24bit}) {
      // Columns along x and the same picture turned on its side along y.
      Bitmap row(c.sourceWidth, 1, format);
      Bitmap column(1, c.sourceWidth, format);
      for (int i = 0; i < c.sourceWidth; ++i) {
        row.GetCanvas().SetPixel(i, 0, colors[i]);
        column.GetCanvas().SetPixel(0, i, colors[i]);
      }
      // One spare pixel on each side shows that the stretch stays inside its rectangle.
      Bitmap wide(c.targetWidth + 2, 1, pfDevice);
      Bitmap tall(1, c.targetWidth + 2, pfDevice);
      wide.GetCanvas().StretchDraw(Rect(1, 0, 1 + c.targetWidth, 1), row);
      tall.GetCanvas().StretchDraw(Rect(0, 1, 1, 1 + c.targetWidth), column);
      EXPECT_EQ(wide.ColorAt(0, 0), clWhite);
      EXPECT_EQ(wide.ColorAt(c.targetWidth + 1, 0), clWhite);
      for (int i = 0; i < c.targetWidth; ++i) {
        EXPECT_EQ(wide.ColorAt(1 + i, 0), colors[c.columns[static_cast<std::size_t>(i)]]) << i;
        EXPECT_EQ(tall.ColorAt(0, 1 + i), colors[c.columns[static_cast<std::size_t>(i)]]) << i;
      }
    }
  }
}

TEST(TransferTest, StretchDrawHonoursTransparencyClipAndEmptyRects) {
  auto source = PictureFromText({"RK", "KG"}, Legend, pf8bit);
  source->SetTransparent(true);
  source->SetTransparentColor(clBlack);
  Bitmap target(5, 4, pfDevice);
  Canvas& canvas = target.GetCanvas();
  const Region clip = Region::CreateRect(0, 0, 5, 3);
  canvas.SelectClipRegion(&clip);
  // Each source pixel becomes a 2 x 2 block; the black blocks are the key and stay out, and the
  // clip drops row 3, so only row 2 of the green block shows.
  canvas.StretchDraw(Rect(0, 0, 4, 4), *source);
  canvas.StretchDraw(Rect(4, 4, 0, 0), *source); // inverted: nothing
  auto expected = PictureFromText({"RR...",      //
                                   "RR...",      //
                                   "..GG.",      //
                                   "....."},
                                  Legend);
  EXPECT_TRUE(SamePicture(target, *expected, "stretch_keyed_clipped"));
}

TEST(TransferTest, CopyRectMapsColoursWhileBitBltMovesIndexes) {
  auto source = PictureFromText({"12"}, {{'1', clRed}, {'2', clBlue}}, pf8bit);
  // Colours are numbered in the order they appear: red is index 0 and blue is index 1.
  ASSERT_EQ(source->GetPalette(), (Palette{clRed, clBlue}));
  Bitmap byColour(2, 1, pf8bit);
  byColour.SetPalette({clBlue, clRed});
  Bitmap byIndex(2, 1, pf8bit);
  byIndex.SetPalette({clBlue, clRed});
  // Both targets list the colours in the opposite order: CopyRect finds each colour in it, while
  // BitBlt copies the index, so red's index 0 shows as blue.
  byColour.GetCanvas().CopyRect(Rect(0, 0, 2, 1), source->GetCanvas(), Rect(0, 0, 2, 1));
  BitBlt(byIndex, 0, 0, 2, 1, *source, 0, 0);
  EXPECT_EQ(byColour.ColorAt(0, 0), clRed);
  EXPECT_EQ(byColour.ColorAt(1, 0), clBlue);
  EXPECT_EQ(byIndex.ColorAt(0, 0), clBlue); // index 0 of the target's palette
  EXPECT_EQ(byIndex.ColorAt(1, 0), clRed);
}

TEST(TransferTest, CopyRectStretchesWhenSizesDiffer) {
  auto source = PictureFromText({"RG", "BK"}, Legend);
  Bitmap target(4, 2, pf24bit);
  // Only the source's top row, 2 x 1, is taken and scaled to 4 x 2, so each pixel is doubled
  // across and down.
  target.GetCanvas().CopyRect(Rect(0, 0, 4, 2), source->GetCanvas(), Rect(0, 0, 2, 1));
  auto expected = PictureFromText({"RRGG", "RRGG"}, Legend);
  EXPECT_TRUE(SamePicture(target, *expected, "copyrect_stretch"));
}

TEST(TransferTest, BitBltClipsToTheSourceAndTheTargetClip) {
  auto source = PictureFromText(Sprite, Legend, pfDevice);
  Bitmap target(4, 4, pfDevice);
  const Region clip = Region::CreateRect(0, 0, 4, 2);
  target.GetCanvas().SelectClipRegion(&clip);
  // At offset 1, -1, target row 1 reads source row 0 from column 1, giving G and B; row 0 reads
  // above the source and columns 2 and 3 read past its right side, so they stay white; the clip
  // drops rows 2 and 3.
  BitBlt(target, 0, 0, 4, 4, *source, 1, -1); // one row above the source: nothing there
  auto expected = PictureFromText({"....",    //
                                   "GB..",    //
                                   "....",    //
                                   "...."},
                                  Legend);
  EXPECT_TRUE(SamePicture(target, *expected, "bitblt_clipped"));
}

TEST(TransferTest, BitBltWithinOneBitmapHandlesOverlap) {
  for (const TPixelFormat format : {pfDevice, pf24bit, pf4bit}) {
    SCOPED_TRACE(BitsPerPixel(format));
    auto bitmap = PictureFromText({"RGB.", "KYK.", "....", "...."}, Legend, format);
    // The two areas overlap, so the result must be what copying from an unchanged source gives:
    // row 1 becomes K R G B and row 2 becomes . K Y K.
    BitBlt(*bitmap, 1, 1, 3, 2, *bitmap, 0, 0); // down and right, overlapping
    // Row 0 moves one pixel right within itself, giving R R G B.
    BitBlt(*bitmap, 1, 0, 3, 1, *bitmap, 0, 0); // right within one row
    auto expected = PictureFromText({"RRGB", "KRGB", ".KYK", "...."}, Legend);
    EXPECT_TRUE(SamePicture(*bitmap, *expected, "bitblt_overlap"));
  }
}

TEST(TransferTest, PixelFormatConversionsKeepRepresentableColours) {
  const TPixelFormat formats[] = {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit, pfDevice};
  const char* names[] = {"1", "4", "8", "24", "32", "device"};
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) {
      SCOPED_TRACE(std::string(names[i]) + " bits to " + names[j]);
      // A 1-bit side holds only black and white, so those pairs use a picture in just those two
      // colours.
      const bool blackAndWhite = formats[i] == pf1bit || formats[j] == pf1bit;
      const std::vector<std::string> rows =
          blackAndWhite ? std::vector<std::string>{"K.K", "..K"} : Sprite;
      const std::map<char, TColor> legend =
          blackAndWhite ? std::map<char, TColor>{{'.', clWhite}, {'K', clBlack}} : Legend;
      auto bitmap = PictureFromText(rows, legend, formats[i]);
      auto expected = PictureFromText(rows, legend);
      bitmap->SetPixelFormat(formats[j]);
      EXPECT_EQ(bitmap->Format(), formats[j]);
      EXPECT_TRUE(
          SamePicture(*bitmap, *expected, std::string("convert_") + names[i] + "_" + names[j]));
    }
  }
}

TEST(TransferTest, ConversionToIndexedMapsToTheNearestDefaultEntry) {
  auto bitmap = PictureFromText({"X"}, {{'X', RGB(250, 5, 5)}}, pf24bit);
  bitmap->SetPixelFormat(pf4bit);
  // Converting to 4 bits with no palette set takes the default 4-bit table and maps the pixel to
  // its nearest entry, red; HasPalette stays false.
  EXPECT_EQ(bitmap->ColorTable(), DefaultPalette(4));
  EXPECT_FALSE(bitmap->HasPalette());
  EXPECT_EQ(bitmap->ColorAt(0, 0), clRed);
  // Back to 8 bits the colour table still fits and stays.
  bitmap->SetPixelFormat(pf8bit);
  EXPECT_EQ(bitmap->ColorTable(), DefaultPalette(4));
}

} // namespace
} // namespace kinovaly
