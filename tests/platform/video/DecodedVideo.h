#pragma once
// A video file read back with FFmpeg's libraries, for the tests of what writes them: the
// container's and streams' facts, every frame as 32-bit pixels (blue, green, red, 0) and the
// first sound stream as 16-bit stereo at 44100 Hz.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kinovaly::test {

struct DecodedVideo {
  std::string Container;   // FFmpeg's name, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
  std::string VideoCodec;  // e.g. "h264"
  std::string SoundCodec;  // empty without a sound stream
  std::string ColorMatrix; // FFmpeg's name of the video's tagged matrix, e.g. "smpte170m"
  std::string ColorRange;  // "tv" (limited), "pc" (full) or "unknown"
  int Width = 0;
  int Height = 0;
  double Seconds = 0;                            // the container's duration
  double VideoSeconds = 0;                       // the video stream's: the end of its last frame
  std::vector<std::vector<std::uint8_t>> Frames; // rows top-down, Width * 4 bytes each
  std::vector<std::int16_t> Sound;               // interleaved stereo at 44100 Hz
};

// Reads the whole file; fails the calling test (ADD_FAILURE) and returns what it has when the
// file cannot be read.
DecodedVideo DecodeVideo(const std::filesystem::path& file);

} // namespace kinovaly::test
