/*
 * Checks a bitmap that keeps its BMP file image in SavedImage and, when resource saving is active
 * and the reported free resources are low, gives its pixels back (Empty) and rebuilds them from
 * that image on the next use. ResourceSituation switches saving on or off and fixes the reported
 * percentage for one loop pass. Each Situations row says, for one setting, whether SavedImage is
 * filled and whether the pixels are released: 19 % keeps the pixels and 18 % releases them. Each
 * test loads, draws or assigns, then compares Empty, Modified, SavedImage and the pixels with a
 * picture built from text rows.
 */
#include "scenefile/MinGDIBitmapU.h"

#include "platform/core/MemoryStream.h"
#include "platform/core/ResourceGuard.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/GraphicsErrors.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

namespace kinovaly {
namespace {

using test::PictureFromText;
using test::SamePicture;

// Each character of a row is one pixel, so Rows is 3 by 2: red, lime and blue above black, white
// and red.
const std::map<char, TColor> Legend = {
    {'.', clWhite}, {'K', clBlack}, {'R', clRed}, {'G', clLime}, {'B', clBlue}};
const std::vector<std::string> Rows = {"RGB", "K.R"};

// Resource saving on or off, and the free-resources figure the guard reports meanwhile.
class ResourceSituation {
public:
  // previous_ is read before SetHasToolhelp changes the setting, so the destructor can put back
  // what was there. The query lambda ignores its argument and always reports the fixed percent.
  ResourceSituation(bool toolhelp, int percent)
      : previous_(HasToolhelp()),
        query_([percent](std::uint16_t) { return static_cast<std::uint16_t>(percent); }) {
    SetHasToolhelp(toolhelp);
  }
  ~ResourceSituation() { SetHasToolhelp(previous_); }

private:
  bool previous_;
  ScopedResourceQuery query_;
};

struct Situation {
  const char* name;
  bool toolhelp;
  int percent;
  bool keepsImage; // SavedImage is filled
  bool releases;   // the image is given back after use
};

// The last two rows differ only in 19 against 18 percent, which places the release between them.
// With saving inactive, even 5 percent fills no SavedImage and releases nothing.
const Situation Situations[] = {
    {"saving inactive, resources low", false, 5, false, false},
    {"saving active, resources 100 %", true, 100, true, false},
    {"saving active, resources 19 %", true, 19, true, false},
    {"saving active, resources 18 %", true, 18, true, true},
};

std::vector<std::uint8_t> BmpBytes(Bitmap& picture) {
  MemoryStream stream;
  // The qualified call runs the base Bitmap writer, which produces plain BMP bytes.
  picture.Bitmap::SaveToStream(stream);
  return stream.Bytes();
}

// Reads the little-endian 16-bit field at offset 28 of a BMP file, which holds the bits per pixel.
// Anything shorter than 30 bytes, such as an empty SavedImage, gives 0.
int BmpBitsPerPixel(const MemoryStream& image) {
  return image.Size() < 30 ? 0 : image.Bytes()[28] | image.Bytes()[29] << 8;
}

TEST(MinGDIBitmapTest, LoadingKeepsTheFileImageAndReleasesWhenResourcesAreLow) {
  auto picture = PictureFromText(Rows, Legend, pf24bit);
  std::vector<std::uint8_t> bytes = {0xEE, 0xEE, 0xEE}; // bytes before the image stay out
  const std::vector<std::uint8_t> image = BmpBytes(*picture);
  bytes.insert(bytes.end(), image.begin(), image.end());
  bytes.insert(bytes.end(), {0x11, 0x22}); // everything to the end of the stream is kept

  for (const Situation& s : Situations) {
    SCOPED_TRACE(s.name);
    ResourceSituation situation(s.toolhelp, s.percent);
    MemoryStream stream(bytes);
    // Position 3 skips the three 0xEE bytes, so loading starts at the image.
    stream.SetPosition(3);
    TMinGDIBitmap bitmap;
    bitmap.LoadFromStream(stream);

    // The stream stops right after the image, although SavedImage below also holds the two
    // trailing bytes and is image.size() + 2 bytes long.
    EXPECT_EQ(stream.Position(), 3 + static_cast<std::int64_t>(image.size()));
    EXPECT_EQ(bitmap.Empty(), s.releases);
    if (s.keepsImage) {
      EXPECT_FALSE(bitmap.Modified()); // SavedImage holds exactly this image
      EXPECT_EQ(bitmap.SavedImage().Bytes(),
                std::vector<std::uint8_t>(bytes.begin() + 3, bytes.end()));
    } else {
      EXPECT_EQ(bitmap.SavedImage().Size(), 0);
    }
    // The first use brings it back.
    EXPECT_EQ(bitmap.GetPixelFormat(), pf24bit);
    EXPECT_TRUE(SamePicture(bitmap, *picture, "min_gdi_loaded"));
  }
}

TEST(MinGDIBitmapTest, ChangesSurviveARelease) {
  // Drawing, then either the call after every use or a save to a stream (which releases too):
  // both must keep what was drawn.
  const std::vector<std::string> drawn = {"R..", "..."};
  for (const bool throughSaveToStream : {false, true}) {
    for (const Situation& s : Situations) {
      SCOPED_TRACE(s.name);
      SCOPED_TRACE(throughSaveToStream ? "SaveToStream" : "SaveAndRelease");
      ResourceSituation situation(s.toolhelp, s.percent);
      TMinGDIBitmap bitmap;
      bitmap.SetPixelFormat(pf24bit);
      bitmap.SetSize(3, 2);
      // A new 3 by 2 canvas is expected to be white everywhere except this red pixel, which is
      // what drawn says.
      bitmap.GetCanvas().SetPixel(0, 0, clRed);
      if (throughSaveToStream) {
        MemoryStream out;
        bitmap.SaveToStream(out);
        Bitmap written;
        out.SetPosition(0);
        written.LoadFromStream(out);
        // Whatever the situation, the written BMP already holds the red pixel.
        EXPECT_TRUE(SamePicture(written, *PictureFromText(drawn, Legend), "min_gdi_written"));
      } else {
        bitmap.SaveAndRelease();
      }
      EXPECT_EQ(bitmap.Empty(), s.releases);
      EXPECT_EQ(bitmap.SavedImage().Size() > 0, s.keepsImage);
      // On the releasing row, the pixels come back from SavedImage, so the drawing must have been
      // written there before the release.
      bitmap.EnsureImage();
      EXPECT_TRUE(SamePicture(bitmap, *PictureFromText(drawn, Legend), "min_gdi_drawn"));
    }
  }
}

TEST(MinGDIBitmapTest, SettersWriteTheSavedImageAtOnce) {
  for (const bool active : {false, true}) {
    SCOPED_TRACE(active ? "saving active" : "saving inactive");
    ResourceSituation situation(active, 100);
    TMinGDIBitmap bitmap;
    bitmap.Assign(*PictureFromText(Rows, Legend, pf24bit));
    EXPECT_EQ(bitmap.SavedImage().Size(), 0); // assigning only marks the bitmap modified
    EXPECT_TRUE(bitmap.Modified());

    bitmap.SetPixelFormat(pf8bit);
    // With saving active, SetPixelFormat writes SavedImage at once, so its header says 8 bits.
    // With saving inactive, SavedImage stays empty and BmpBitsPerPixel gives 0.
    EXPECT_EQ(BmpBitsPerPixel(bitmap.SavedImage()), active ? 8 : 0);
    // Writing SavedImage does not clear Modified.
    EXPECT_EQ(bitmap.Modified(), true);

    bitmap.SetModified(false);
    bitmap.GetCanvas().SetPixel(0, 0, clBlue); // not written yet ...
    bitmap.SetTransparentColor(clBlue);        // ... but now, with the colour set
    if (active) {
      TMinGDIBitmap reloaded;
      MemoryStream saved(bitmap.SavedImage().Bytes());
      // The base loader reads the saved bytes directly, so this checks what was written rather
      // than a reload through SavedImage.
      reloaded.Bitmap::LoadFromStream(saved);
      EXPECT_EQ(reloaded.ColorAt(0, 0), clBlue);
    } else {
      EXPECT_EQ(bitmap.SavedImage().Size(), 0);
    }
    EXPECT_EQ(bitmap.TransparentColor(), clBlue);
  }
}

// At 18 % with saving active, loading from the clipboard format releases the pixels at once. The
// getter answers false without bringing them back, while the setter does bring them back.
TEST(MinGDIBitmapTest, TransparentFlagGetterLeavesAReleasedImageAlone) {
  ResourceSituation situation(true, 18);
  TMinGDIBitmap bitmap;
  bitmap.LoadFromClipboardFormat(PictureFromText(Rows, Legend, pf24bit)->SaveToPackedDib());
  ASSERT_TRUE(bitmap.Empty());
  EXPECT_FALSE(bitmap.GetTransparentFlag());
  EXPECT_TRUE(bitmap.Empty());
  bitmap.SetTransparentFlag(true);
  EXPECT_FALSE(bitmap.Empty());
  EXPECT_TRUE(bitmap.GetTransparentFlag());
}

TEST(MinGDIBitmapTest, ClipboardFormatsAndAssignBringReleasedImagesBack) {
  ResourceSituation situation(true, 18);
  auto picture = PictureFromText(Rows, Legend, pf24bit);
  TMinGDIBitmap source;
  source.LoadFromClipboardFormat(picture->SaveToPackedDib());
  ASSERT_TRUE(source.Empty());

  // The pixels are restored only for this call and released again afterwards.
  const std::vector<std::uint8_t> packed = source.SaveToClipboardFormat();
  EXPECT_TRUE(source.Empty()); // given back again after use
  Bitmap fromClipboard;
  fromClipboard.LoadFromPackedDib(packed);
  EXPECT_TRUE(SamePicture(fromClipboard, *picture, "min_gdi_clipboard"));

  TMinGDIBitmap target;
  // Assigning from a released source must still copy its full picture.
  target.Assign(source);
  EXPECT_TRUE(SamePicture(target, *picture, "min_gdi_assigned"));
}

TEST(MinGDIBitmapTest, ReloadingKeepsOnlyThePaletteOf8BitImages) {
  ResourceSituation situation(true, 18);
  struct Case {
    TPixelFormat format;
    bool keepsPalette;
  };
  for (const Case c : {Case{pf4bit, false}, Case{pf8bit, true}, Case{pf24bit, false}}) {
    SCOPED_TRACE(BitsPerPixel(c.format));
    auto picture = PictureFromText(Rows, Legend, c.format);
    // Formats that are not indexed get an explicit two-colour palette, so the 24-bit case carries
    // a palette that the reload is expected to drop.
    if (!IsIndexed(c.format)) {
      picture->SetPalette({clRed, clBlue});
    }
    MemoryStream stream(BmpBytes(*picture));
    TMinGDIBitmap bitmap;
    bitmap.LoadFromStream(stream);
    ASSERT_TRUE(bitmap.Empty());
    bitmap.EnsureImage();
    // Only the 8-bit image still has a palette after the reload, while the colour table matches in
    // all three formats.
    EXPECT_EQ(bitmap.HasPalette(), c.keepsPalette);
    if (c.keepsPalette) {
      EXPECT_EQ(bitmap.GetPalette(), picture->GetPalette());
    }
    EXPECT_EQ(bitmap.ColorTable(), picture->ColorTable());
    EXPECT_TRUE(SamePicture(bitmap, *picture, "min_gdi_palette"));
  }
}

TEST(MinGDIBitmapTest, AFailedLoadKeepsPictureAndSavedImage) {
  ResourceSituation situation(true, 100);
  auto picture = PictureFromText(Rows, Legend, pf24bit);
  MemoryStream good(BmpBytes(*picture));
  TMinGDIBitmap bitmap;
  bitmap.LoadFromStream(good);
  const std::vector<std::uint8_t> saved = bitmap.SavedImage().Bytes();

  // The data starts like a BMP but ends after five bytes, so the load fails.
  MemoryStream bad(std::vector<std::uint8_t>{'B', 'M', 1, 2, 3});
  EXPECT_THROW(bitmap.LoadFromStream(bad), EInvalidGraphic);
  // A failed load leaves the earlier SavedImage and pixels as they were.
  EXPECT_EQ(bitmap.SavedImage().Bytes(), saved);
  EXPECT_TRUE(SamePicture(bitmap, *picture, "min_gdi_failed_load"));
}

} // namespace
} // namespace kinovaly
