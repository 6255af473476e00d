#pragma once
// Whole saver files to start the scene-load harness from: a scene with a sound, a sprite with
// a bitmap frame and steps of several kinds, at versions that change the records' layouts.

#include <filesystem>

void WriteSceneSeeds(const std::filesystem::path& root);
