#pragma once
// Saver scenes for the reader tests, written by the authoring side's record and container
// writers: a scene with a value other than the default in every field, small pictures, and
// loading through the scene object with its message boxes recorded.

#include "engine/SpriteU.h"
#include "tools/authoring/ContainerWriter.h"
#include "tools/scenewriter/SceneRecords.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kinovaly::test {

// A bitmap file image of a small picture: `width` × `height`, 24 bits, colours from `seed`.
ByteBlock BmpFile(int width, int height, std::uint8_t seed = 0);

// A scene that differs from the defaults in every field the player keeps, with two sounds
// (one embedded), and two sprites whose frames are bitmaps of 3 × 2 and 5 × 4 pixels.
SceneRecord RichScene();

// The body written at `version` in a container with `options`.
std::vector<std::uint8_t> SceneFile(const SceneRecord& scene, int version,
                                    ContainerOptions options = {});

// The message boxes shown while the guard lives.
struct ShownBox {
  std::string Text, Caption;
  unsigned Style;
};

class BoxRecorder {
public:
  BoxRecorder();
  ~BoxRecorder();
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;
  const std::vector<ShownBox>& Boxes() const { return boxes_; }

private:
  std::vector<ShownBox> boxes_;
  struct Guard;
  std::unique_ptr<Guard> guard_;
};

// A fresh scene loaded from the bytes of a container.
std::unique_ptr<TKinovalyScene> LoadScene(const std::vector<std::uint8_t>& file,
                                          bool loadSprites = true);

} // namespace kinovaly::test
