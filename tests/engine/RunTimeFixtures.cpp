#include "RunTimeFixtures.h"

namespace kinovaly::test {

RunTimeScene::RunTimeScene() {
  ScreenWidth = 640;
  ScreenHeight = 480;
}

TSprite&
RunTimeScene::AddSprite(std::initializer_list<std::pair<std::int32_t, std::int32_t>> frameSizes) {
  TSprite& sprite = *SpriteList.emplace_back(std::make_unique<TSprite>(*this));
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

TPoint Commit(TMoving& path, int ticks) {
  TPoint point;
  for (int i = 0; i < ticks; ++i) {
    point = path.ComputePosition(true);
  }
  return point;
}

} // namespace kinovaly::test
