#pragma once
// Saver files for the player's tests: small scenes written by the authoring side behind a
// player stub, with the trailer and a checksum that the self-check accepts.

#include "tools/scenewriter/SceneRecords.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace kinovaly::test {

// A scene painted in one colour (0x00BBGGRR) at 20 ticks a second, without sprites.
SceneRecord PlainScene(std::uint32_t color);

// A sprite of display class `displayClass` that shows a `width` x `height` picture of one
// colour with its top-left corner at (x, y), in pixels, all the time.
SpriteRecord StillSprite(std::int32_t x, std::int32_t y, int width, int height, std::uint32_t color,
                         std::uint8_t displayClass = 0);

// A sprite without a path, at the top-left corner from tick 1, that shows a `width` x `height`
// picture of each colour in turn for `ticks` ticks each.
SpriteRecord SlideShowSprite(int width, int height, const std::vector<std::uint32_t>& colors,
                             std::int32_t ticks);

// Writes the saver file of the scene: `playerSize` bytes of player, the container, the
// trailer and the checksum.
void WriteSaver(const std::filesystem::path& path, const SceneRecord& scene,
                std::size_t playerSize = 64);

} // namespace kinovaly::test
