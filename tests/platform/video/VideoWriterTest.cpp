// Videos written with FFmpeg and read back with FFmpeg: the lossless format gives back every
// pixel and every sample, the others the frames, their number and the length, and a GIF the
// pictures within what its one palette can show.

#include "platform/video/VideoWriter.h"

#include "DecodedVideo.h"

#include "platform/core/FileStream.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kinovaly {
namespace {

namespace fs = std::filesystem;
using Pixels = std::vector<std::uint8_t>;

constexpr int Width = 64, Height = 48;

// Frame k: a gradient that drifts, a square that moves, and a colour that changes.
Pixels Picture(int k) {
  Pixels pixels(Width * Height * 4, 0);
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      std::uint8_t* pixel = &pixels[(y * Width + x) * 4];
      pixel[0] = static_cast<std::uint8_t>(x * 4 + k * 3);
      pixel[1] = static_cast<std::uint8_t>(y * 5);
      pixel[2] = static_cast<std::uint8_t>(k * 20);
      if (x >= 2 * k && x < 2 * k + 10 && y >= 10 && y < 20) {
        pixel[0] = 255, pixel[1] = 255, pixel[2] = 255;
      }
    }
  }
  return pixels;
}

PixelView View(const Pixels& pixels) { return {pixels.data(), Width * 4, Width, Height, {}}; }

// A tone of `seconds` at 44100 Hz, its two channels a fifth apart.
std::vector<std::int16_t> Tone(double seconds) {
  std::vector<std::int16_t> samples;
  for (int i = 0; i < static_cast<int>(seconds * VideoSoundRate); ++i) {
    const double t = i / double(VideoSoundRate);
    samples.push_back(static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * t)));
    samples.push_back(static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 660 * t)));
  }
  return samples;
}

// The mean difference of the colour bytes of two pictures.
double Difference(const Pixels& a, const Pixels& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sum += i % 4 == 3 ? 0 : std::abs(a[i] - b[i]);
  }
  return sum / (Width * Height * 3);
}

// A decoded frame is close to picture k, and nearer to it than to the pictures `step` before
// and after it.
void ExpectNearest(const Pixels& decoded, int k, double tolerance, int step = 1) {
  SCOPED_TRACE("frame " + std::to_string(k));
  const double own = Difference(decoded, Picture(k));
  EXPECT_LT(own, tolerance);
  for (const int other : {k - step, k + step}) {
    if (other >= 0) {
      EXPECT_LT(own, Difference(decoded, Picture(other)));
    }
  }
}

double Rms(std::span<const std::int16_t> samples) {
  double sum = 0;
  for (const std::int16_t s : samples) {
    sum += double(s) * s;
  }
  return samples.empty() ? 0 : std::sqrt(sum / samples.size());
}

// Writes `frames` frames at 20 per second and, with sound, a tone of `soundSeconds`.
fs::path Write(const std::string& name, VideoFormat format, int frames, double soundSeconds) {
  const fs::path file = test::MakeScratchSubdir("video") / name;
  FileStream output = FileStream::CreateOrTruncate(file);
  VideoSettings settings;
  settings.Format = format;
  settings.Width = Width;
  settings.Height = Height;
  settings.Rate = {20, 1};
  settings.Sound = soundSeconds > 0;
  if (format == VideoFormat::Gif) {
    GifPalette palette(Width, Height);
    for (int k = 0; k < frames; ++k) {
      palette.AddFrame(View(Picture(k)));
    }
    settings.GifColors = palette.Finish();
    EXPECT_EQ(settings.GifColors.size(), 256u);
  }
  VideoWriter writer(output, settings);
  const std::vector<std::int16_t> tone = Tone(soundSeconds);
  for (int k = 0; k < frames; ++k) {
    writer.WriteFrame(View(Picture(k)));
    // The sound comes in pieces that do not match the frames.
    const std::size_t from = std::min(tone.size(), std::size_t(k) * 3000);
    const std::size_t to = std::min(tone.size(), std::size_t(k + 1) * 3000);
    writer.WriteSound(std::span(tone).subspan(from, to - from));
  }
  writer.WriteSound(std::span(tone).subspan(std::min(tone.size(), std::size_t(frames) * 3000)));
  writer.Finish();
  EXPECT_EQ(writer.FramesWritten(), frames);
  return file;
}

TEST(VideoWriter, TheLosslessFormatGivesBackEveryPixelAndSample) {
  const test::DecodedVideo video =
      test::DecodeVideo(Write("clip.mkv", VideoFormat::Matroska, 12, 0.6));
  EXPECT_EQ(video.VideoCodec, "ffv1");
  EXPECT_EQ(video.SoundCodec, "flac");
  ASSERT_EQ(video.Frames.size(), 12u);
  for (int k = 0; k < 12; ++k) {
    EXPECT_TRUE(video.Frames[k] == Picture(k)) << "frame " << k;
  }
  EXPECT_NEAR(video.VideoSeconds, 0.6, 0.002);
  const std::vector<std::int16_t> tone = Tone(0.6);
  ASSERT_EQ(video.Sound.size(), tone.size()) << "the sound lasts as long as the frames";
  EXPECT_TRUE(video.Sound == tone);
}

TEST(VideoWriter, SoundShortOfTheFramesIsFilledWithSilenceAndSoundBeyondIsCut) {
  const test::DecodedVideo shortSound =
      test::DecodeVideo(Write("short.mkv", VideoFormat::Matroska, 10, 0.2));
  ASSERT_EQ(shortSound.Sound.size(), std::size_t(0.5 * VideoSoundRate) * 2);
  EXPECT_GT(Rms(std::span(shortSound.Sound).first(0.2 * VideoSoundRate * 2)), 5000);
  EXPECT_EQ(Rms(std::span(shortSound.Sound).subspan(0.2 * VideoSoundRate * 2)), 0);

  const test::DecodedVideo longSound =
      test::DecodeVideo(Write("long.mkv", VideoFormat::Matroska, 10, 2.0));
  EXPECT_EQ(longSound.Sound.size(), std::size_t(0.5 * VideoSoundRate) * 2);
}

TEST(VideoWriter, CompressedFormatsHaveEveryFrameAndTheirLength) {
  const struct {
    const char* Name;
    VideoFormat Format;
    const char* Codec;
    const char* Sound;
  } cases[] = {
      {"clip.mp4", VideoFormat::Mp4, "h264", "aac"},
      {"clip.webm", VideoFormat::WebM, "vp9", "opus"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const test::DecodedVideo video = test::DecodeVideo(Write(c.Name, c.Format, 40, 2.0));
    EXPECT_EQ(video.VideoCodec, c.Codec);
    EXPECT_EQ(video.SoundCodec, c.Sound);
    ASSERT_EQ(video.Frames.size(), 40u);
    EXPECT_NEAR(video.VideoSeconds, 2.0, 0.06);
    EXPECT_NEAR(video.Seconds, 2.0, 0.1);
    // Lossy, but close: each frame is nearer its own picture than the pictures beside it.
    for (const int k : {0, 20, 39}) {
      ExpectNearest(video.Frames[k], k, 12.0);
    }
    // The tone's level, away from the encoders' start and end.
    EXPECT_NEAR(Rms(std::span(video.Sound).subspan(44100, 44100)), 8000 / std::sqrt(2.0), 800);
  }
}

TEST(VideoWriter, AGifShowsEveryFrameWithItsPalette) {
  const test::DecodedVideo video = test::DecodeVideo(Write("clip.gif", VideoFormat::Gif, 10, 1.0));
  EXPECT_EQ(video.VideoCodec, "gif");
  EXPECT_EQ(video.SoundCodec, "");
  ASSERT_EQ(video.Frames.size(), 10u);
  EXPECT_NEAR(video.VideoSeconds, 0.5, 0.011);
  for (int k = 0; k < 10; k += 3) {
    // Dithering with 256 colours hides the small steps from one frame to the next.
    ExpectNearest(video.Frames[k], k, 16.0, 3);
  }
}

TEST(VideoWriter, WhatAnEncoderCannotTakeIsRefused) {
  const fs::path file = test::MakeScratchSubdir("refused") / "odd.mp4";
  FileStream output = FileStream::CreateOrTruncate(file);
  VideoSettings settings;
  settings.Width = 63;
  settings.Height = 48;
  try {
    VideoWriter writer(output, settings);
    ADD_FAILURE() << "an odd width was taken";
  } catch (const EVideoError& e) {
    EXPECT_NE(std::string(e.what()).find("even width and height"), std::string::npos) << e.what();
  }
  settings.Width = 64;
  settings.Format = VideoFormat::Gif;
  EXPECT_THROW(VideoWriter(output, settings), EVideoError) << "a GIF without its palette";
}

TEST(VideoWriter, FormatsAreChosenByTheExtension) {
  EXPECT_EQ(VideoFormatOfFile("a/b.MP4"), VideoFormat::Mp4);
  EXPECT_EQ(VideoFormatOfFile("b.webm"), VideoFormat::WebM);
  EXPECT_EQ(VideoFormatOfFile("b.mkv"), VideoFormat::Matroska);
  EXPECT_EQ(VideoFormatOfFile("b.gif"), VideoFormat::Gif);
  EXPECT_EQ(VideoFormatOfFile("b.avi"), std::nullopt);
  EXPECT_EQ(VideoFormatOfFile("mp4"), std::nullopt);
}

} // namespace
} // namespace kinovaly
