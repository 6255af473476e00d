#pragma once
// The readers of the parts of a description, shared by the files that read the scene and the
// sprites. Private to the pack library.

#include "JsonReader.h"
#include "PictureHeaders.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kinovaly::description {

struct DescriptionContext {
  std::filesystem::path BaseDirectory;   // relative paths start here
  int VersionIndex = NewestSceneVersion; // the version being written
  std::vector<std::string>& Warnings;    // what the pack should tell its user
};

// `info` prints the sizes of what a saver file stores but not its bytes. A size above 0 beside no
// file (`fileKey`) means that packing the printed description drops those bytes: say so, since
// the new saver file still works but lacks a picture or a sound. The size key becomes known.
void WarnOfBytesLeftBehind(JsonObject& object, std::string_view sizeKey, std::string_view fileKey,
                           bool fileGiven, const DescriptionContext& context);

// The bytes of the file a path value names. `value` is a string; a relative path is taken
// from the base directory.
ByteBlock LoadFile(const Json& value, const std::string& path, const DescriptionContext& context);

// LoadFile, for a picture of the format; raises when the file does not begin like one.
ByteBlock LoadPicture(const Json& value, const std::string& path, PictureFormat format,
                      const DescriptionContext& context);

// The file name of a path value without its folders, as a text of the scene file.
std::string FileNamePart(const Json& value, const std::string& path);

SpriteRecord ReadSprite(const Json& value, const std::string& path,
                        const DescriptionContext& context);

} // namespace kinovaly::description
