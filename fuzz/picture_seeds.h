#pragma once
// Valid pictures to start the picture harnesses from: BMP files of every depth the writer
// makes, JPEG files (baseline, progressive, grey) and GIF animations.

#include <filesystem>

void WritePictureSeeds(const std::filesystem::path& root);
