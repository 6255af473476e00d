/*
 * Builds saver files for the player's tests. Each sprite frame is a one-colour 24-bit bitmap,
 * encoded in memory as file bytes. The scene is serialised at the newest version and written with
 * `playerSize` bytes of filler player in front.
 */
#include "PlayerFixtures.h"

#include "platform/core/FileStream.h"
#include "platform/core/MemoryStream.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Canvas.h"
#include "tools/authoring/SaverFileWriter.h"
#include "tools/scenewriter/RecordWriters.h"

namespace kinovaly::test {

namespace {

// Paints the whole `width` x `height` picture in `color` and returns the saved bitmap file's
// bytes, ready to embed in a frame.
ByteBlock SolidBmp(int width, int height, std::uint32_t color) {
  Bitmap picture(width, height, pf24bit);
  picture.GetCanvas().Brush.Color = color;
  picture.GetCanvas().FillRect({0, 0, width, height});
  MemoryStream file;
  picture.SaveToStream(file);
  return file.TakeBytes();
}

} // namespace

SceneRecord PlainScene(std::uint32_t color) {
  SceneRecord scene;
  // A 50 ms period gives the header's 20 ticks a second (1000 / 50).
  scene.TimerInterval = 50;
  scene.BackgroundMode = 2;
  scene.BaseColor = color;
  scene.FillColor1 = color;
  scene.FillColor2 = color;
  return scene;
}

SpriteRecord StillSprite(std::int32_t x, std::int32_t y, int width, int height, std::uint32_t color,
                         std::uint8_t displayClass) {
  SpriteRecord sprite;
  sprite.Periods = {{1, 1000000}};
  FrameRecord frame;
  frame.Bitmap = SolidBmp(width, height, color);
  frame.Width = width;
  frame.Height = height;
  frame.DisplayTicks = 1000000;
  sprite.Frames = {frame};
  StepRecord stay;
  stay.Kind = 3;
  // Start and both ends share one point, so the step holds the sprite still at (x, y) for its
  // whole duration.
  stay.X1 = stay.X2 = stay.StartX = x;
  stay.Y1 = stay.Y2 = stay.StartY = y;
  stay.Duration = 1000000;
  sprite.Moving.Steps = {stay};
  sprite.Moving.AbsoluteCoords = true;
  sprite.Moving.AnchorInPercent = false;
  sprite.DisplayClass = displayClass;
  return sprite;
}

SpriteRecord SlideShowSprite(int width, int height, const std::vector<std::uint32_t>& colors,
                             std::int32_t ticks) {
  SpriteRecord sprite;
  sprite.Periods = {{1, 1000000}};
  // Every frame shows for the same `ticks`; an empty `colors` gives a sprite with no frames.
  for (const std::uint32_t color : colors) {
    FrameRecord frame;
    frame.Bitmap = SolidBmp(width, height, color);
    frame.Width = width;
    frame.Height = height;
    frame.DisplayTicks = ticks;
    sprite.Frames.push_back(frame);
  }
  return sprite;
}

void WriteSaver(const std::filesystem::path& path, const SceneRecord& scene,
                std::size_t playerSize) {
  MemoryStream body;
  // The body is serialised in memory first, so the writer can place it after the player bytes.
  WriteSceneBody(body, scene, NewestSceneVersion);
  const std::vector<std::uint8_t> player(playerSize, 0x90);
  FileStream file = FileStream::CreateOrTruncate(path);
  kinovaly::WriteSaverFile(file, player, body.View());
}

} // namespace kinovaly::test
