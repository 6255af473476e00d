#pragma once
// Loading the scene of a saver file the way the player does: the trailer gives the scene's
// offset, the scene object reads the container and the body at it and prepares itself, and
// the sprites of display class 1 are removed. The player's host adds its settings read in
// between; kinovaly-tool uses the same sequence.

#include "Scene.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace kinovaly {

struct TSaverLoadOptions {
  // The preview pane: a file whose trailer starts beyond PreviewSpriteLimit loads without its
  // sprites.
  bool Preview = false;
  // Removes the sprites of display class 1 once the scene is loaded, as every run mode does
  // but the full-screen test (and the tools that describe a file as it is).
  bool RemoveClassOneSprites = true;
  // Runs after the container has loaded and the file is closed, before class-1 sprites are
  // removed: the host reads its settings into the scene here. What it raises ends the load.
  std::function<void(TKinovalyScene&)> AfterContainer;
  // A container of this file that an earlier load kept: the scene reads its body from there
  // instead of reading and decoding the container again (the file and its trailer are still
  // checked).
  SceneContainer* KeptContainer = nullptr;
  // When set, receives the container this load reads if it holds the body in memory, for a
  // later load of the same file.
  std::unique_ptr<SceneContainer>* KeepContainer = nullptr;
};

// The position of the trailer above which a preview shows the scene without its sprites.
inline constexpr std::int64_t PreviewSpriteLimit = 10'000'000;

enum class TSaverLoadResult {
  Loaded,
  // The container could not be read (the scene showed "Cannot read data from file." and set
  // LoadFailed); the player ends.
  ContainerFailed,
};

// Loads the scene of the saver file at `path` into `scene`. A trailer whose offset points
// outside the file is a container that cannot be read. Raises, with the scene holding what
// was read, when the file cannot be opened or is too short for a trailer, and for what
// AfterContainer raises; class-1 sprites then stay.
TSaverLoadResult LoadSaverScene(TKinovalyScene& scene, const std::filesystem::path& path,
                                const TSaverLoadOptions& options = {});

// Removes and frees every sprite of display class 1; the others keep their order.
void RemoveClassOneSprites(TKinovalyScene& scene);

} // namespace kinovaly
