/*
 * Sets up test scenes of 640 × 480 and fills their sprites with frames and paths built in code.
 * AddSprite appends a sprite whose path works in pixels, and AddPictureFrame sizes a still frame
 * from a picture before assigning that picture to it. StayAt and Commit then place a path and
 * advance it tick by tick.
 */
#include "RunTimeFixtures.h"

namespace kinovaly::test {

RunTimeScene::RunTimeScene() {
  ScreenWidth = 640;
  ScreenHeight = 480;
}

TSprite&
RunTimeScene::AddSprite(std::initializer_list<std::pair<std::int32_t, std::int32_t>> frameSizes) {
  TSprite& sprite = *SpriteList.emplace_back(std::make_unique<TSprite>(*this));
  // With this set, StayAt(path, 10, 20) means pixel (10, 20), not 10 % and 20 % of the scene.
  sprite.Moving->AbsoluteCoords = true;
  for (const auto& [width, height] : frameSizes) {
    AddStillFrame(sprite, width, height);
  }
  return sprite;
}

TFrame& AddStillFrame(TSprite& sprite, std::int32_t width, std::int32_t height,
                      std::int32_t displayTicks) {
  TFrame& frame = sprite.AddFrame();
  frame.Width = width;
  frame.Height = height;
  frame.DisplayTicks = displayTicks;
  return frame;
}

TFrame& AddPictureFrame(TSprite& sprite, Bitmap& picture, std::int32_t displayTicks) {
  TFrame& frame = AddStillFrame(sprite, picture.Width(), picture.Height(), displayTicks);
  frame.BasePicture->Assign(picture);
  return frame;
}

std::unique_ptr<Bitmap> SolidPicture(int width, int height, TColor color) {
  auto picture = std::make_unique<Bitmap>(width, height, pf24bit);
  picture->GetCanvas().Brush.Color = color;
  picture->GetCanvas().FillRect({0, 0, width, height});
  return picture;
}

void StayAt(TMoving& path, double x, double y) {
  // Duration -1 is what the header calls endless.
  path.AddStep({.Kind = skStay, .StartX = x, .StartY = y, .Duration = -1}, nullptr);
}

TPoint Commit(TMoving& path, int ticks) {
  TPoint point;
  // For ticks of zero or less the loop never runs, and a default-constructed TPoint is returned.
  for (int i = 0; i < ticks; ++i) {
    point = path.ComputePosition(true);
  }
  return point;
}

} // namespace kinovaly::test
