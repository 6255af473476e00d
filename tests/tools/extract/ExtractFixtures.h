#pragma once
// Saver files with something of every kind in them, for the tests of taking them apart.

#include "tools/pack/SceneDescription.h"

#include <filesystem>
#include <string>

namespace kinovaly::test {

// Empty when the tools that make the JPEG pictures are there; otherwise what is missing.
std::string MissingMediaTools();

// The rich scene of the reader tests with a preview picture, a text holding a byte the code
// page leaves undefined, reserved fields with values, and at version 15 and later frames of
// every media kind: a JPEG picture, a GIF beside a bitmap, an AVI clip stored under a name
// with folders, media of a kind the player does not know, and media of length 0. Every
// picture decodes, so the player loads it.
SaverDescription EveryMediaSaver(int version, bool compressed = true);

// Writes the saver file (with pack's stub player) and returns its path.
std::filesystem::path WriteSaver(const SaverDescription& saver, const std::filesystem::path& path);

} // namespace kinovaly::test
