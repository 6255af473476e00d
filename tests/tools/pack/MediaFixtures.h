#pragma once
// Small media files for the pack tests, made with the tools a user would make them with
// (ImageMagick, ffmpeg, sox) in a scratch folder.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kinovaly::test {

// Runs the program (argv[0]) and fails the test when it is missing or fails. Returns the
// bytes of `output`.
std::vector<std::uint8_t> MakeFixture(const std::vector<std::string>& argv,
                                      const std::filesystem::path& output);

// A solid-colour picture of width × height: ImageMagick's `convert -size WxH xc:COLOUR
// [options] FORMAT:file`.
std::vector<std::uint8_t> MakePicture(const std::filesystem::path& file, int width, int height,
                                      const std::string& format = "",
                                      const std::vector<std::string>& options = {});

// A clip of `frames` frames of width × height, uncompressed, made by ffmpeg.
std::vector<std::uint8_t> MakeClip(const std::filesystem::path& file, int width, int height,
                                   int frames = 2);

// A short WAV sound made by sox.
std::vector<std::uint8_t> MakeSound(const std::filesystem::path& file);

} // namespace kinovaly::test
