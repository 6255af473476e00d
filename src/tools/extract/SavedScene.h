#pragma once
// A saver file taken apart into the description that `pack` builds it from: the container's
// options, the preview picture and the scene records with every stored byte.

#include "platform/core/Stream.h"
#include "tools/pack/SceneDescription.h"

#include <filesystem>

namespace kinovaly {

// Reads the scene of the saver file at `path` the way the player finds it (the trailer, the
// container, the body). Raises an Exception naming the fault when the file cannot be read.
SaverDescription ReadSavedScene(const std::filesystem::path& path);

// Reads the container at the stream's position and the scene in it.
SaverDescription ReadSceneContainerRecords(Stream& input);

} // namespace kinovaly
