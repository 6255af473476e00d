#pragma once
// The other direction of the description reader: a saver's records written as the JSON that
// `pack` reads (docs/scene-json.md), with every field the records hold, the reserved fields
// where they differ from their neutral values, and each picture, clip, sound and preview
// named by a file that the caller provides.

#include "SceneDescription.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kinovaly {

// A picture, clip, sound or preview that the description names by a file.
struct DescribedMedia {
  enum class Place { Preview, BackgroundPicture, Sound, FrameBitmap, FrameMedia };
  Place Where = Place::Preview;
  std::size_t Index = 0;      // the sound's, or the sprite's, counted from 0
  std::size_t Frame = 0;      // the frame's within its sprite
  std::int32_t MediaKind = 0; // with FrameMedia
  std::span<const std::uint8_t> Bytes;
  // The name the saver file gives it (ANSI, as stored; may be empty or hold folders): the
  // background's picture name, the sound's file name, the frame's picture name, a clip's own.
  std::string_view StoredName;
};

// Gives the path (UTF-8, relative to the description's folder) under which a medium's bytes
// are found.
using MediaFileNamer = std::function<std::string(const DescribedMedia&)>;

// The description as JSON text. Raises EDescriptionError when a value has no JSON form.
std::string WriteSceneDescription(const SaverDescription& saver, const MediaFileNamer& nameFile);

} // namespace kinovaly
