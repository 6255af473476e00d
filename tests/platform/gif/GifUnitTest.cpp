/*
 * Tests TGifFile's rendering and navigation on files written by WriteGif and read back from a
 * MemoryStream. At, Controlled and WithColors build images, and each Scenario lists the expected
 * picture after each RenderNext in GifDigits digits. The scenarios cover the first image's
 * background, transparent keys, disposal methods 2 and 3, and clipping to the picture. Later tests
 * cover wrapping, restarting, delays, interlacing and the storage callbacks that keep rendered
 * images.
 */
#include "platform/gif/GifUnit.h"

#include "GifFiles.h"
#include "platform/core/MemoryStream.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>
#include <map>

namespace kinovaly {
namespace {

using test::GifDigits;
using test::GifImageLayout;
using test::GifLayout;
using Rows = std::vector<std::string>;

void Load(TGifFile& gif, const GifLayout& layout) {
  MemoryStream stream(test::WriteGif(layout));
  gif.LoadGif(stream);
}

GifImageLayout At(int left, int top, Rows rows) {
  GifImageLayout image;
  image.Left = left;
  image.Top = top;
  image.Rows = std::move(rows);
  return image;
}

// Disposal and transparency reach the file only through a control block, so Control is set with
// them.
GifImageLayout Controlled(GifImageLayout image, int disposal, int transparentIndex = -1) {
  image.Control = true;
  image.Disposal = disposal;
  image.TransparentIndex = transparentIndex;
  return image;
}

GifImageLayout WithColors(GifImageLayout image, Palette colors) {
  image.LocalColors = std::move(colors);
  return image;
}

struct Scenario {
  const char* name;
  GifLayout gif;
  std::vector<Rows> pictures; // after each RenderNext, as digits of the default palette
};

TEST(GifUnitTest, RendersImageAfterImageByThePacksRules) {
  // Traced for two scenarios. With "unused transparent entry", index 0 does not occur in "3123",
  // so the top-left pixel's colour (3) is the key and "3123" over "5555" gives "5125". With
  // "method 3 redraws the image saved last", image 2 (method 1) is the one kept, and it is redrawn
  // at (0, 0) after image 3. Image 3's pixel at 1 therefore stays, and image 4 gives "235".
  const Scenario scenarios[] = {
      {"single image without a control block", {{At(0, 0, {"012", "345"})}}, {{"012", "345"}}},
      {"first image on white, picture of the largest image size",
       {{At(1, 1, {"12"}), At(0, 0, {"333", "333", "333"})}, 9, 9},
       {{"444", "412", "444"}, {"333", "333", "333"}}},
      {"first image on its transparent colour, drawn opaque",
       {{Controlled(At(1, 1, {"16"}), 0, 6), At(0, 0, {"333", "333", "333"})}, 9, 9},
       {{"666", "616", "666"}, {"333", "333", "333"}}},
      {"later image leaves out its key colour",
       {{At(0, 0, {"123", "123"}), Controlled(At(0, 0, {"050", "005"}), 0, 0)}},
       {{"123", "123"}, {"153", "125"}}},
      {"every entry of the key colour is left out",
       {{At(0, 0, {"5555"}),
         WithColors(Controlled(At(0, 0, {"1230"}), 0, 1), {clBlack, clRed, clRed, clBlue})}},
       {{"5555"}, {"5530"}}},
      {"unused transparent entry leaves out the top-left colour",
       {{At(0, 0, {"5555"}), Controlled(At(0, 0, {"3123"}), 0, 0)}},
       {{"5555"}, {"5125"}}},
      {"method 2 after an opaque image fills with white",
       {{Controlled(At(0, 0, {"111", "111"}), 2), At(1, 1, {"22"})}},
       {{"111", "111"}, {"444", "422"}}},
      {"method 2 after a transparent image fills with the current transparent colour",
       {{Controlled(At(0, 0, {"111", "111"}), 2, 7), Controlled(At(1, 1, {"25"}), 0, 5)}},
       {{"111", "111"}, {"555", "525"}}},
      {"method 2 after a transparent image, current one opaque: white",
       {{Controlled(At(0, 0, {"111", "111"}), 2, 7), At(1, 1, {"25"})}},
       {{"111", "111"}, {"444", "425"}}},
      {"method 3 brings back the whole first picture",
       {{At(0, 0, {"111"}), Controlled(At(1, 0, {"2"}), 3), At(2, 0, {"3"})}},
       {{"111"}, {"121"}, {"113"}}},
      {"method 3 redraws the image saved last, at its place",
       {{At(0, 0, {"111"}), Controlled(At(0, 0, {"2"}), 1), Controlled(At(1, 0, {"3"}), 3),
         At(2, 0, {"5"})}},
       {{"111"}, {"211"}, {"231"}, {"235"}}},
      {"images beyond the picture are cut off",
       {{At(0, 0, {"12", "21"}), At(1, 1, {"33", "33"})}, 10, 10},
       {{"12", "21"}, {"12", "23"}}},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    TGifFile gif;
    Load(gif, s.gif);
    // The target starts as a 1 x 1 transparent 8-bit bitmap. The checks below show that RenderNext
    // resizes it and turns it into an opaque 24-bit picture.
    Bitmap target(1, 1, pf8bit);
    target.SetTransparent(true);
    for (std::size_t i = 0; i < s.pictures.size(); ++i) {
      SCOPED_TRACE("image " + std::to_string(i + 1));
      gif.RenderNext(target);
      EXPECT_EQ(gif.CurrentImage(), static_cast<int>(i + 1));
      EXPECT_EQ(target.Format(), pf24bit);
      EXPECT_FALSE(target.Transparent());
      EXPECT_TRUE(test::SamePicture(target, *test::PictureFromText(s.pictures[i], GifDigits),
                                    "gif_render"));
    }
  }
}

// Delays 10, 0 and 30. Image 2 has no control block, so its delay reads as 0.
GifLayout ThreeImages() {
  GifLayout layout;
  const int delays[] = {10, 0, 30};
  const char* rows[] = {"12", "34", "56"};
  for (int i = 0; i < 3; ++i) {
    GifImageLayout image = At(0, 0, {rows[i]});
    image.Control = i != 1; // the second has no control block at all
    image.Delay = delays[i];
    layout.Images.push_back(image);
  }
  return layout;
}

TEST(GifUnitTest, WrapsAndRestartsAndKnowsItsDelays) {
  TGifFile gif;
  Load(gif, ThreeImages());
  EXPECT_EQ(gif.ImageCount(), 3);
  EXPECT_EQ(gif.Version(), "89a");
  EXPECT_EQ(gif.CurrentImage(), 1);
  // Nothing has been rendered yet, so there is no next image.
  EXPECT_EQ(gif.NextImage(), 0);
  EXPECT_EQ(gif.ImageDelay(1), 10);
  EXPECT_EQ(gif.ImageDelay(2), 0);
  EXPECT_EQ(gif.ImageDelay(3), 30);
  // An image number past the count gives 0, not an error.
  EXPECT_EQ(gif.ImageDelay(4), 0);

  Bitmap target;
  for (int i = 0; i < 3; ++i) {
    gif.RenderNext(target);
  }
  EXPECT_EQ(gif.CurrentImage(), 3);
  // After the last image, NextImage runs one past the count; the next RenderNext wraps.
  EXPECT_EQ(gif.NextImage(), 4);
  EXPECT_FALSE(gif.TakeWrapped());
  gif.RenderNext(target); // past the last image: image 1 again
  EXPECT_EQ(gif.CurrentImage(), 1);
  EXPECT_TRUE(test::SamePicture(target, *test::PictureFromText({"12"}, GifDigits), "gif_wrap"));
  // TakeWrapped reports a wrap once, then clears it.
  EXPECT_TRUE(gif.TakeWrapped());
  EXPECT_FALSE(gif.TakeWrapped());

  gif.RenderImage(3, target); // renders 2 and 3
  EXPECT_EQ(gif.CurrentImage(), 3);
  EXPECT_TRUE(test::SamePicture(target, *test::PictureFromText({"56"}, GifDigits), "gif_3"));
  gif.RenderImage(1, target); // below the current-image number: starts again
  EXPECT_EQ(gif.CurrentImage(), 1);
  EXPECT_EQ(gif.NextImage(), 2);
  // A restart through RenderImage is not reported as a wrap.
  EXPECT_FALSE(gif.TakeWrapped());
  EXPECT_TRUE(test::SamePicture(target, *test::PictureFromText({"12"}, GifDigits), "gif_1"));

  gif.SetNextImage(1); // as the player restarts an animation
  gif.RenderNext(target);
  EXPECT_EQ(gif.CurrentImage(), 1);

  // Only numbers from 1 to ImageCount are accepted.
  EXPECT_THROW(gif.RenderImage(0, target), EGifError);
  EXPECT_THROW(gif.RenderImage(4, target), EGifError);
}

TEST(GifUnitTest, RenderImageOfAFreshFileStartsAtImageOne) {
  GifLayout layout = ThreeImages();
  // This image has no control block and covers only pixel 1, so image 1's first pixel shows
  // through: "15".
  layout.Images[1] = At(1, 0, {"5"}); // keeps image 1's first pixel
  TGifFile gif;
  Load(gif, layout);
  gif.SetNextImage(2); // nothing was rendered yet, so this does not count
  Bitmap target;
  gif.RenderImage(2, target);
  EXPECT_TRUE(test::SamePicture(target, *test::PictureFromText({"15"}, GifDigits), "gif_fresh"));
}

TEST(GifUnitTest, InterlacedRowsComeBackInPlace) {
  // Eleven rows make all four interlace passes non-empty.
  const Rows rows = {"01", "12", "23", "34", "45", "56", "67", "70", "01", "12", "23"};
  GifImageLayout image = At(0, 0, rows);
  image.Interlaced = true;
  TGifFile gif;
  Load(gif, {{image}});
  Bitmap target;
  gif.RenderImage(1, target);
  EXPECT_TRUE(test::SamePicture(target, *test::PictureFromText(rows, GifDigits), "interlaced"));
}

TEST(GifUnitTest, ImagesAreKeptThroughTheStorageTheCreatorGives) {
  // A storage that gives every picture back after use, keeping a copy to restore it from.
  int created = 0;
  int restored = 0;
  int released = 0;
  // Copies are keyed by the Bitmap's address, so Restore finds the copy made for the same object.
  std::map<Bitmap*, Bitmap> kept;
  GifImageStorage storage;
  storage.Create = [&] {
    ++created;
    return std::make_unique<Bitmap>();
  };
  storage.Release = [&](Bitmap& image) {
    ++released;
    kept[&image].Assign(image);
    image.ReleaseImage();
  };
  storage.Restore = [&](Bitmap& image) {
    ++restored;
    image.Assign(kept.at(&image));
  };
  TGifFile gif(storage);
  Load(gif, ThreeImages());
  Bitmap target;
  gif.RenderImage(3, target);
  // One bitmap is created and given back per image, and nothing needs restoring while moving
  // forward.
  EXPECT_EQ(created, 3);
  EXPECT_EQ(released, 3);
  EXPECT_EQ(restored, 0);
  // Going back to image 1 restarts and restores image 1's kept bitmap. The restored bitmap is
  // released again after use and no new one is created.
  gif.RenderImage(1, target);
  EXPECT_EQ(created, 3);
  EXPECT_EQ(restored, 1);
  EXPECT_EQ(released, 4);
  EXPECT_TRUE(test::SamePicture(target, *test::PictureFromText({"12"}, GifDigits), "restored"));
}

} // namespace
} // namespace kinovaly
