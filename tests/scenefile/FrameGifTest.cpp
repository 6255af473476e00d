/*
 * Checks that a GIF made by CreateFrameGif gives the same six frames as a plain TGifFile loaded
 * from the same bytes. The GIF draws into a TMinGDIBitmap that is saved and released after every
 * frame, as a frame does after drawing. The plain TGifFile renders the reference frames once. Each
 * situation then sets HasToolhelp, installs a resource query that answers with a fixed percentage,
 * and restores the previous toolhelp flag at the end.
 */
#include "scenefile/FrameGif.h"

#include "GifFiles.h"
#include "platform/core/MemoryStream.h"
#include "platform/core/ResourceGuard.h"
#include "scenefile/MinGDIBitmapU.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

namespace kinovaly {
namespace {

TEST(FrameGifTest, RendersAlikeWhetherItsImagesAreKeptOrGivenBack) {
  test::GifLayout layout;
  // Three images of two rows each, every digit a colour index. Index 3 is transparent, so the
  // all-3 first row of the third image leaves the earlier frame showing there. Disposal 1 keeps
  // each frame under the next one.
  for (const char* row : {"1230", "0231", "3333"}) {
    test::GifImageLayout image;
    image.Rows = {row, "5555"};
    image.Control = true;
    image.TransparentIndex = 3;
    image.Disposal = 1;
    layout.Images.push_back(image);
  }
  const std::vector<std::uint8_t> bytes = test::WriteGif(layout);

  // The reference: plain bitmaps, two rounds of the animation.
  std::vector<std::unique_ptr<Bitmap>> expected;
  TGifFile plain;
  MemoryStream plainStream(bytes);
  plain.LoadGif(plainStream);
  // Six renders make two passes through the three images, so the second pass checks that looping
  // back from the last image gives the same frames.
  for (int i = 0; i < 6; ++i) {
    expected.push_back(std::make_unique<Bitmap>());
    plain.RenderNext(*expected.back());
  }

  struct Situation {
    const char* name;
    bool toolhelp;
    int percent;
  };
  for (const Situation s : {Situation{"saving inactive", false, 5},
                            Situation{"saving active, resources 18 %", true, 18}}) {
    SCOPED_TRACE(s.name);
    const bool previous = HasToolhelp();
    SetHasToolhelp(s.toolhelp);
    {
      // Every resource request gets s.percent, whatever its argument.
      ScopedResourceQuery query([&](std::uint16_t) { return std::uint16_t(s.percent); });
      const std::unique_ptr<TGifFile> gif = CreateFrameGif();
      MemoryStream stream(bytes);
      gif->LoadGif(stream);
      TMinGDIBitmap target;
      for (int i = 0; i < 6; ++i) {
        gif->RenderNext(target);
        EXPECT_TRUE(test::SamePicture(target, *expected[i], "frame_gif"));
        target.SaveAndRelease(); // as the frame does after drawing
        // The target is expected to be empty after SaveAndRelease exactly when toolhelp is on, so
        // the next RenderNext cannot rely on the pixels drawn before.
        EXPECT_EQ(target.Empty(), s.toolhelp);
      }
    }
    // Restored so that later tests see the flag as it was.
    SetHasToolhelp(previous);
  }
}

} // namespace
} // namespace kinovaly
