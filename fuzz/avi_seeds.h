#pragma once
// Valid AVI clips to start the AVI harness from: RLE8 video with a PCM sound track, with and
// without an index.

#include <filesystem>

void WriteAviSeeds(const std::filesystem::path& root);
