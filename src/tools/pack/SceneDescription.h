#pragma once
// The JSON description of a saver file that `kinovaly-tool pack` reads: the container's
// options and the scene with its media, loaded from the files the description names.
// docs/scene-json.md lists every key.

#include "platform/core/Errors.h"
#include "scenefile/SceneVersion.h"
#include "tools/scenewriter/SceneRecords.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kinovaly {

// A description that cannot be packed. The text begins with the JSON path of the value at
// fault, e.g. "sprites[2].Frames[0].Bitmap: ...".
class EDescriptionError : public Exception {
public:
  using Exception::Exception;
};

struct SaverDescription {
  int VersionIndex = NewestSceneVersion;
  bool Compressed = true;
  std::optional<ByteBlock> Preview;
  std::int32_t RingBufferSize = 4096;
  std::int32_t LookaheadSize = 60;
  SceneRecord Scene;
  // Pictures and sounds that the saver file a description was printed from held and the
  // description does not name (see the size keys of `info --json`); packing goes on without them.
  std::vector<std::string> Warnings;
};

// What the command line sets over the description.
struct DescriptionOverrides {
  std::optional<int> VersionIndex;
  bool Uncompressed = false;
};

// Parses a description; relative paths in it are taken from `baseDirectory`. Raises
// EDescriptionError.
SaverDescription ParseSceneDescription(std::string_view json,
                                       const std::filesystem::path& baseDirectory,
                                       const DescriptionOverrides& overrides = {});

// Reads and parses a description file; its folder is the base of relative paths. Raises
// EFOpenError or EReadError when the file cannot be read, else as ParseSceneDescription.
SaverDescription ReadSceneDescription(const std::filesystem::path& file,
                                      const DescriptionOverrides& overrides = {});

} // namespace kinovaly
