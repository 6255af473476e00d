#pragma once
// Clips made for the tests with the ffmpeg command-line tool from the test pattern, once per
// test process, in the process's scratch directory.

#include <filesystem>
#include <string>
#include <vector>

namespace kinovaly::test {

struct FfmpegClip {
  std::string Name;                     // also the file name
  std::vector<std::string> VideoArgs;   // codec and its options
  std::vector<std::string> AudioCodecs; // one audio stream of a sine tone for each
  int Width = 32;
  int Height = 24;
  int Frames = 8;
  int Rate = 10;
};

// The clip's file, made on first use. Fails the calling test (and returns an empty path) when
// ffmpeg is missing or cannot make it.
std::filesystem::path MakeClip(const FfmpegClip& clip);

} // namespace kinovaly::test
