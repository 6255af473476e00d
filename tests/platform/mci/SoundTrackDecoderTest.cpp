// Decoding sound tracks with FFmpeg into 16-bit wave images.

#include "platform/mci/SoundTrackDecoder.h"
#include "platform/core/Errors.h"
#include "platform/core/FileStream.h"
#include "platform/mci/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace kinovaly {
namespace {

// The fields of a 44-byte PCM wave header that the tests check, plus its samples.
struct WaveImage {
  int Channels = 0;
  int Rate = 0;
  int Bits = 0;
  std::vector<std::int16_t> Samples; // interleaved
};

// Reads size bytes, little-endian, from at; at() throws past the end. The bytes 44 AC 00 00 give
// 44100.
std::uint32_t Get(const std::vector<std::uint8_t>& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = value << 8 | bytes.at(at + i);
  }
  return value;
}

// Expects the single 44-byte layout, with fmt at byte 12 and data at byte 36, so any extra chunk
// in between fails these checks. The RIFF size must be the file size minus 8, and the data size
// the file size minus 44.
WaveImage Parse(const std::vector<std::uint8_t>& wave) {
  EXPECT_EQ(std::memcmp(wave.data(), "RIFF", 4), 0);
  EXPECT_EQ(std::memcmp(wave.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(std::memcmp(wave.data() + 36, "data", 4), 0);
  EXPECT_EQ(Get(wave, 4, 4), wave.size() - 8);
  EXPECT_EQ(Get(wave, 40, 4), wave.size() - 44);
  EXPECT_EQ(Get(wave, 20, 2), 1u) << "PCM";
  WaveImage image;
  image.Channels = static_cast<int>(Get(wave, 22, 2));
  image.Rate = static_cast<int>(Get(wave, 24, 4));
  image.Bits = static_cast<int>(Get(wave, 34, 2));
  // The byte rate must match 16-bit samples at the parsed rate and channel count.
  EXPECT_EQ(Get(wave, 28, 4), static_cast<std::uint32_t>(image.Rate * image.Channels * 2));
  // Samples start at byte 44, two bytes each; a stray last byte is ignored.
  for (std::size_t at = 44; at + 1 < wave.size(); at += 2) {
    image.Samples.push_back(static_cast<std::int16_t>(Get(wave, at, 2)));
  }
  return image;
}

constexpr int Rate = 44100;

// Decodes at Rate; limit is the most output bytes allowed.
std::vector<std::uint8_t> Decode(const std::filesystem::path& file, const char* container,
                                 std::size_t limit = MaxDecodedSoundBytes) {
  FileStream input = FileStream::OpenRead(file);
  return DecodeSoundTrack(input, container, Rate, limit);
}

// ffmpeg's sine source is at 1/8 of full scale; every channel carries it.
const double SineRms = 4096 / std::sqrt(2.0);

class SoundTrackDecoder : public ::testing::Test {
protected:
  // Each test gets a scratch subdirectory, made when the fixture is built.
  std::filesystem::path Dir = test::MakeScratchSubdir("decoder");
};

TEST_F(SoundTrackDecoder, SoundTracksOfAviClips) {
  struct Case {
    const char* Name;
    std::vector<std::string> Audio; // ffmpeg options of the sound track
    int Channels;                   // decoded
    double Rms;                     // of the first channel
  };
  const Case cases[] = {
      {"8-bit mono", {"-c:a", "pcm_u8"}, 1, SineRms},
      {"16-bit stereo", {"-c:a", "pcm_s16le", "-af", "pan=stereo|c0=c0|c1=c0"}, 2, SineRms},
      {"MS ADPCM", {"-c:a", "adpcm_ms"}, 1, SineRms},
      {"IMA ADPCM at 11025 Hz", {"-c:a", "adpcm_ima_wav", "-ar", "11025"}, 1, SineRms},
      {"six channels are mixed down to two",
       {"-c:a", "pcm_s16le", "-af", "pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0"},
       2,
       SineRms},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.Name);
    const auto clip = Dir / "clip.avi";
    std::vector<std::string> arguments{
        "-f", "lavfi", "-i",   "testsrc=size=32x24:rate=10",
        "-f", "lavfi", "-i",   "sine=frequency=500:sample_rate=22050",
        "-t", "0.5",   "-c:v", "rawvideo"};
    // The row's options come after the inputs and before the output path, so they apply to the
    // output.
    arguments.insert(arguments.end(), row.Audio.begin(), row.Audio.end());
    arguments.push_back(clip.string());
    ASSERT_TRUE(test::RunFfmpeg(arguments, Dir / "ffmpeg.log"));

    // Decoded at 44100 Hz whatever the clip's own rate.
    const WaveImage image = Parse(Decode(clip, "avi"));
    EXPECT_EQ(image.Channels, row.Channels);
    EXPECT_EQ(image.Rate, Rate) << "resampled to the rate asked for";
    EXPECT_EQ(image.Bits, 16);
    // Codecs of fixed blocks fill the last block with silence.
    const auto channels = static_cast<std::size_t>(image.Channels);
    std::size_t heard = 0;
    for (std::size_t i = 0; i < image.Samples.size(); i += channels) {
      // heard ends one past the last frame whose first channel is louder than 300, so the silence
      // that fills the last block is not counted.
      heard = std::abs(image.Samples[i]) > 300 ? i / channels + 1 : heard;
    }
    const double frames = static_cast<double>(heard);
    // 0.5 s of tone, within 10 ms.
    EXPECT_NEAR(frames / Rate, 0.5, 0.01) << "seconds of sound";
    // At most 0.2 s (8820 frames) of decoded padding after the sound.
    EXPECT_LE(image.Samples.size() / channels, heard + Rate / 5) << "decoded samples";
    double energy = 0;
    int crossings = 0;
    // Only the first channel is measured, over the heard frames.
    for (std::size_t i = 0; i < heard * channels; i += channels) {
      energy += static_cast<double>(image.Samples[i]) * image.Samples[i];
      // Each sample is compared with the one a frame earlier in the same channel.
      crossings += i > 0 && (image.Samples[i - channels] < 0) != (image.Samples[i] < 0);
    }
    // Within 10% of the sine's RMS.
    EXPECT_NEAR(std::sqrt(energy / frames), row.Rms, row.Rms * 0.1);
    EXPECT_NEAR(crossings / 2.0 / (frames / Rate), 500, 15) << "Hz";
  }
}

TEST_F(SoundTrackDecoder, Refusals) {
  const auto silent = Dir / "silent.avi";
  ASSERT_TRUE(test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=32x24:rate=10", "-t", "0.3",
                               "-c:v", "rawvideo", silent.string()},
                              Dir / "silent.log"));
  const auto clip = Dir / "clip.avi";
  ASSERT_TRUE(test::MakeAviWithTone(clip, 500, "pcm_s16le"));
  const auto wave = Dir / "tone.wav";
  test::WriteToneWav(wave, 200);

  EXPECT_THROW(Decode(silent, "avi"), Exception) << "no audio stream";
  EXPECT_THROW(Decode(wave, "avi"), Exception) << "a wave file read as AVI";
  EXPECT_THROW(Decode(clip, "wav"), Exception) << "an AVI file read as wave";
  EXPECT_THROW(Decode(clip, "no-such-container"), Exception);
  try {
    // A 1000-byte limit is far below 0.5 s of 16-bit samples at 44100 Hz, which is 44100 bytes
    // even in mono. The error message must name the limit.
    Decode(clip, "avi", 1000);
    FAIL() << "a sound longer than the limit was decoded";
  } catch (const Exception& error) {
    EXPECT_NE(std::string(error.what()).find("longer than 1000 bytes"), std::string::npos)
        << error.what();
  }
  // 200 ms at 44100 Hz is 8820 mono frames, checked within 50 samples.
  EXPECT_NEAR(Parse(Decode(wave, "wav")).Samples.size(), 8820, 50) << "a wave file read as wave";
}

} // namespace
} // namespace kinovaly
