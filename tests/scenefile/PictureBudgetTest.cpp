// Every picture decoder of frames takes its pixels through the picture budget: a picture that
// does not fit an open budget is refused with the budget's reason before it is decoded.

#include "GifFiles.h"
#include "JpegFixtures.h"
#include "platform/core/MemoryStream.h"
#include "platform/gdi/GraphicsErrors.h"
#include "platform/gdi/PictureMemory.h"
#include "scenefile/FrameGif.h"
#include "scenefile/JpgImg_small.h"
#include "scenefile/MinGDIBitmapU.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace kinovaly {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each decoder reads through a view over the bytes and throws its result away; only the charges it
// makes to the budget matter.
void DecodeBmp(const Bytes& file) {
  MemoryViewStream stream(file);
  TMinGDIBitmap().LoadFromStream(stream);
}

void DecodeJpeg(const Bytes& file) {
  MemoryViewStream stream(file);
  TJPEGImage().LoadData(stream);
}

// Loading alone is not enough, so the frame is also rendered into a TMinGDIBitmap under the same
// budget.
void DecodeGif(const Bytes& file) {
  MemoryViewStream stream(file);
  const std::unique_ptr<TGifFile> gif = CreateFrameGif();
  gif->LoadGif(stream);
  TMinGDIBitmap picture;
  gif->RenderImage(1, picture);
}

// 40 × 30 pixels at 3 bytes each is 3600 bytes of pixels. That is far under the roomy budget of 1
// << 20 (1048576) bytes and over the tight one of 1000.
Bytes Bmp40x30() {
  Bitmap picture(40, 30, pf24bit);
  MemoryStream file;
  picture.SaveToStream(file);
  return file.TakeBytes();
}

Bytes Gif40x30() {
  test::GifLayout layout;
  test::GifImageLayout image;
  image.Rows.assign(30, std::string(40, '1'));
  layout.Images = {image};
  layout.ScreenWidth = 40;
  layout.ScreenHeight = 30;
  return test::WriteGif(layout);
}

TEST(PictureBudget, EveryFrameDecoderIsHeldToTheBudget) {
  struct Case {
    const char* name;
    std::function<Bytes()> file;
    std::function<void(const Bytes&)> decode;
  };
  std::vector<Case> cases = {{"BMP", Bmp40x30, DecodeBmp}, {"GIF", Gif40x30, DecodeGif}};
  // The JPEG case needs external tools; without them it is left out, and the output says why.
  if (test::MissingJpegTools().empty()) {
    cases.push_back(
        {"JPEG", [] { return test::ReadFileBytes(test::MakeJpeg("budget", {})); }, DecodeJpeg});
  } else {
    std::cout << "JPEG left out: " << test::MissingJpegTools() << "\n";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = c.file();
    {
      // The inner scope closes the roomy budget before the tight one opens.
      const PictureBudget roomy(1 << 20);
      EXPECT_NO_THROW(c.decode(file));
      // A peak over 1000 shows that the same decode cannot fit the tight budget.
      EXPECT_GT(roomy.Peak(), 1000) << "the pixels were charged";
    }
    const PictureBudget tight(1000);
    try {
      c.decode(file);
      ADD_FAILURE() << "decoded past a budget of 1000 bytes";
    } catch (const EOutOfResources& error) {
      EXPECT_NE(std::string(error.what()).find("past their budget of 1000 bytes"),
                std::string::npos)
          << error.what();
    }
    // A refused picture leaves nothing charged to the budget.
    EXPECT_EQ(tight.Used(), 0);
  }
}

} // namespace
} // namespace kinovaly
