#pragma once
// Writing videos and animated GIFs with FFmpeg's libraries, for the tools that turn a scene
// into a film. The container and codecs follow from the format:
//
//   .mp4   H.264 (libx264, YUV 4:2:0) with AAC sound
//   .webm  VP9 (libvpx, YUV 4:2:0) with Opus sound
//   .mkv   FFV1, lossless in the pictures' own RGB, with FLAC sound, lossless too
//   .gif   an animated GIF whose one palette is gathered from every frame (GifPalette), no sound
//
// Frames come evenly spaced at the frame rate; sound comes as 16-bit stereo samples at
// VideoSoundRate, as much of it as the frames cover or more. The writer writes through a
// Stream, so the caller decides where the bytes go (a temporary file that becomes the target
// once Finish has run).

#include "platform/core/Errors.h"
#include "platform/core/Stream.h"
#include "platform/gdi/Rect.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace kinovaly {

// An encoder that is missing, a size or rate it does not take, or a failure while writing.
class EVideoError : public Exception {
public:
  using Exception::Exception;
};

enum class VideoFormat { Mp4, WebM, Matroska, Gif };

// The format a file name asks for by its extension (any case); nothing for another one.
std::optional<VideoFormat> VideoFormatOfFile(const std::filesystem::path& file);
// "H.264 with AAC sound" and so on, for messages.
const char* VideoFormatDescription(VideoFormat format, bool withSound);
// Whether the format carries sound.
bool VideoFormatHasSound(VideoFormat format);

// The rate of the sound the writer takes: interleaved 16-bit stereo samples.
inline constexpr int VideoSoundRate = 44100;

// A picture of 32-bit pixels: blue, green, red and a byte that is not used; rows top-down.
struct PixelView {
  const std::uint8_t* Pixels = nullptr;
  int Stride = 0; // bytes from one row to the next
  int Width = 0;
  int Height = 0;
  // Where the picture may differ from the one given before it, when the caller knows; the
  // writer then puts only these areas into its frame. Nothing: it may differ anywhere.
  std::optional<std::span<const TRect>> Changed;
};

// Frames per second as a fraction, e.g. 1000/40 for a frame every 40 ms.
struct FrameRate {
  int Numerator = 25;
  int Denominator = 1;
};

struct VideoSettings {
  VideoFormat Format = VideoFormat::Mp4;
  int Width = 640;
  int Height = 480;
  FrameRate Rate;
  bool Sound = false; // the formats other than GIF only
  // A GIF's palette: 256 colours from GifPalette::Finish. Not used by the other formats.
  std::vector<std::uint32_t> GifColors;
};

class VideoWriter {
public:
  // Starts the file in `output`, which must be able to seek. Raises EVideoError when FFmpeg
  // lacks the encoder, or takes neither the size nor the rate (H.264 and VP9 need an even
  // width and height).
  VideoWriter(Stream& output, const VideoSettings& settings);
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // Adds the next frame; it must have the writer's size.
  void WriteFrame(const PixelView& picture);
  // Adds sound after the sound written so far; ignored without sound.
  void WriteSound(std::span<const std::int16_t> samples);
  // Flushes the encoders and closes the container: sound beyond the last frame's end is cut,
  // and sound short of it is filled with silence. Raises EVideoError.
  void Finish();

  std::int64_t FramesWritten() const;

private:
  struct State;
  std::unique_ptr<State> state_;
};

// Converts pictures into the frames the encoder of a format other than GIF takes (YUV 4:2:0
// for H.264 and VP9, the pictures' own RGB for FFV1), as VideoWriter does with each frame;
// apart from the writer so that what it costs can be measured on its own.
class FrameConverter {
public:
  // Raises EVideoError for GIF, which maps its frames onto a palette instead.
  FrameConverter(VideoFormat format, int width, int height);
  ~FrameConverter();
  FrameConverter(const FrameConverter&) = delete;
  FrameConverter& operator=(const FrameConverter&) = delete;

  // Converts the picture, which must have the converter's size, into the converter's frame:
  // the whole picture the first time, its changed areas after that when it names them.
  void Convert(const PixelView& picture);

private:
  friend class VideoWriter;
  struct State;
  std::unique_ptr<State> state_;
};

// The palette of an animated GIF, gathered from all its frames (FFmpeg's palettegen): the
// colours that matter most across the whole animation.
class GifPalette {
public:
  GifPalette(int width, int height);
  ~GifPalette();
  GifPalette(const GifPalette&) = delete;
  GifPalette& operator=(const GifPalette&) = delete;

  void AddFrame(const PixelView& picture);
  // The 256 colours, 0xAARRGGBB.
  std::vector<std::uint32_t> Finish();

private:
  struct State;
  std::unique_ptr<State> state_;
};

} // namespace kinovaly
