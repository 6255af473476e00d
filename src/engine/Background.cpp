// The scene's prepared background, built once after loading by BackgroundMode: 1 copies the
// screen (the desktop picture of the window layer), 2 paints the base colour, the frame and
// gradient and the background picture by PictureLayout inside the frame; any other mode keeps
// the bitmap as it is after resizing.

#include "BackgroundFrame.h"
#include "Frame.h"
#include "Scene.h"
#include "Sprite.h"

#include "platform/core/Errors.h"
#include "platform/gdi/PaletteMode.h"

#include <utility>

namespace kinovaly {

namespace {

enum TBackgroundMode : std::int32_t { bmFilled = 2 }; // 1, the copy of the screen: CopiesDesktop()
enum TPictureLayout : std::int32_t { plCentred = 1, plTiled = 2, plStretched = 3 };

} // namespace

void TKinovalyScene::BuildBackground() {
  Background->SetSize(ScreenWidth, ScreenHeight);
  if (PaletteMode() && (BackgroundPictureName.empty() || CopiesDesktop())) {
    PickBackgroundPalette(*Background);
  }
  if (CopiesDesktop()) {
    if (const WindowDC screen(0); screen) {
      BitBlt(*Background, 0, 0, ScreenWidth, ScreenHeight, screen->Target(), 0, 0);
    }
  } else if (BackgroundMode == bmFilled) {
    Canvas& canvas = Background->GetCanvas();
    canvas.Brush.Color = BaseColor;
    canvas.Pen.Color = BaseColor;
    canvas.Rectangle(0, 0, ScreenWidth, ScreenHeight);
    DrawBackgroundFrame(*Background,
                        {FillKind, FillColor1, FillColor2, FillAngle, BevelStyle, BevelWidth,
                         BevelColor1, BevelColor2, BorderWidth, BorderColor, CornerSize});
    if (!BackgroundPictureName.empty()) {
      if (PaletteMode() && BackgroundPicture->HasPalette()) {
        // A new palette makes the canvas anew: the picture is then drawn unclipped.
        Background->SetPalette(BackgroundPicture->GetPalette());
      }
      DrawBackgroundPicture();
    }
  }
  if (PaletteMode()) {
    Background->SetPaletteModified(true);
    BackBuffer->SetPaletteModified(true);
  }
}

bool TKinovalyScene::CanBuildBackgroundAhead() const { return !CopiesDesktop() && !PaletteMode(); }

std::unique_ptr<Bitmap> TKinovalyScene::BuildBackgroundAhead() {
  BuildBackground();
  return std::exchange(Background, std::make_unique<Bitmap>());
}

void TKinovalyScene::UseBackgroundBuiltAhead(std::future<std::unique_ptr<Bitmap>> background) {
  backgroundAhead_ = std::move(background);
}

bool TKinovalyScene::TakeBackgroundBuiltAhead() {
  if (!backgroundAhead_.valid()) {
    return false;
  }
  std::unique_ptr<Bitmap> built = backgroundAhead_.get();
  // The screen may have changed size since.
  if (built->Width() != ScreenWidth || built->Height() != ScreenHeight) {
    return false;
  }
  Background = std::move(built);
  return true;
}

// Centred (at the top left when larger than the picture area), tiled from the top left
// column by column, or stretched over the whole area; the canvas's clip region applies.
void TKinovalyScene::DrawBackgroundPicture() {
  Canvas& canvas = Background->GetCanvas();
  const Bitmap& picture = *BackgroundPicture;
  const std::int32_t pw = picture.Width(), ph = picture.Height();
  switch (PictureLayout) {
  case plCentred:
    canvas.Draw(pw < ScreenWidth ? ScreenWidth / 2 - pw / 2 : 0,
                ph < ScreenHeight ? ScreenHeight / 2 - ph / 2 : 0, picture);
    break;
  case plTiled:
    if (pw == 0 || ph == 0) {
      throw Exception("the background picture has no pixels to tile");
    }
    for (std::int32_t i = 0; i <= ScreenWidth / pw; ++i) {
      for (std::int32_t j = 0; j <= ScreenHeight / ph; ++j) {
        canvas.Draw(i * pw, j * ph, picture);
      }
    }
    break;
  case plStretched: canvas.StretchDraw({0, 0, ScreenWidth, ScreenHeight}, picture); break;
  default: break;
  }
}

void TKinovalyScene::PickBackgroundPalette(Bitmap& bitmap) {
  for (const auto& sprite : SpriteList) {
    for (const auto& frame : sprite->Frames()) {
      if (frame->BasePicture != nullptr && frame->BasePicture->HasPalette()) {
        bitmap.ClearPalette();
        bitmap.SetPalette(frame->BasePicture->GetPalette());
        bitmap.SetPaletteModified(true);
        return;
      }
    }
  }
  bitmap.SetPaletteModified(true);
}

} // namespace kinovaly
