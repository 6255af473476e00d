#pragma once
// Scenes and sprites built in code for the run-time tests: a 640 × 480 scene whose sprites
// have still frames of chosen sizes and paths in pixels, set up from step parameters.

#include "engine/SpriteU.h"

#include <cstdint>
#include <memory>

namespace kinovaly::test {

// A scene of 640 × 480 without sprites.
class RunTimeScene : public TKinovalyScene {
public:
  RunTimeScene();
  // A new sprite at the end of SpriteList, with a still frame of each of `frameSizes` and a
  // path without steps whose coordinates are pixels (AbsoluteCoords).
  TSprite& AddSprite(std::initializer_list<std::pair<std::int32_t, std::int32_t>> frameSizes = {});
};

// A still frame of `width` × `height`, current for `displayTicks` ticks.
TFrame& AddStillFrame(TSprite& sprite, std::int32_t width, std::int32_t height,
                      std::int32_t displayTicks = 4);

// A still frame that shows a copy of `picture`, at its size.
TFrame& AddPictureFrame(TSprite& sprite, Bitmap& picture, std::int32_t displayTicks = 4);

// A 24-bit picture of one colour.
std::unique_ptr<Bitmap> SolidPicture(int width, int height, TColor color);

// Puts the path on (x, y) in pixels for good: one endless Stay step.
void StayAt(TMoving& path, double x, double y);

// `ticks` committing position computations of `path`; the point of the last.
TPoint Commit(TMoving& path, int ticks = 1);

} // namespace kinovaly::test
