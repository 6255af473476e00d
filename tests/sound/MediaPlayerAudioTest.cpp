// TMediaPlayer on the real devices, heard through SDL's disk audio driver: the file the driver
// writes in real time is what a listener would have heard.

#include "platform/mci/AudioTestSupport.h"
#include "platform/mci/Mci.h"
#include "sound/MyMPlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace kinovaly {
namespace {

using namespace std::chrono_literals;
using test::DiskAudio;
using test::FindSounds;
using test::FramesToMs;

// A mode poll of the playlist every few milliseconds.
constexpr auto PollInterval = 5ms;

struct PlayedToEnd {
  bool SawPlaying = false;
  bool SawStopped = false;
  // Output written just before the last poll that said playing, and just after the one that
  // said stopped: the change happened in between, however late the poll thread woke up.
  std::int64_t FramesBeforeLastPlaying = 0;
  std::int64_t FramesAfterStopped = 0;
};

// Plays and polls the mode until it says stopped.
PlayedToEnd PlayToTheEnd(TMediaPlayer& player, const DiskAudio& audio,
                         std::chrono::milliseconds limit = 5000ms) {
  PlayedToEnd result;
  player.Play();
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    const std::int64_t before = audio.FramesWritten();
    const TMPModes mode = player.GetMode();
    if (mode == mpPlaying) {
      result.SawPlaying = true;
      result.FramesBeforeLastPlaying = before;
    } else {
      result.SawStopped = mode == mpStopped;
      result.FramesAfterStopped = audio.FramesWritten();
      break;
    }
    std::this_thread::sleep_for(PollInterval);
  }
  return result;
}

// The end of the sound against the output written when the mode was asked: the mode must not
// say stopped while the sound is still to be heard (up to the mixing buffer and the file's
// write buffer, about 50 ms), nor say playing more than 100 ms after the end. The sound ends
// with its last loud sample, or with the silence that a codec of fixed blocks adds to the file.
void ExpectStoppedAtTheEnd(const PlayedToEnd& played, const std::vector<test::HeardSound>& sounds,
                           std::uint32_t lengthMs) {
  EXPECT_TRUE(played.SawPlaying);
  ASSERT_TRUE(played.SawStopped);
  ASSERT_FALSE(sounds.empty());
  const std::int64_t end =
      std::max(sounds.back().Last, sounds.front().First + test::MsToFrames(lengthMs));
  EXPECT_GE(FramesToMs(played.FramesAfterStopped - end), -50)
      << "stopped while the sound was still playing";
  EXPECT_LE(FramesToMs(played.FramesBeforeLastPlaying - end), 100) << "stopped reported late";
}

class MediaPlayerAudio : public ::testing::Test {
protected:
  std::filesystem::path Dir = test::MakeScratchSubdir("sounds");
};

struct KindCase {
  const char* Name;
  std::uint8_t DeviceType;
  const char* FileName;
  std::function<bool(const std::filesystem::path&)> Make;
  int LengthMs;  // of the sound heard
  double Rms;    // of the tone; 0 for MIDI
  int PaddingMs; // silence that codecs of fixed blocks add to the length of the file
};

void PrintTo(const KindCase& kind, std::ostream* out) { *out << kind.Name; }

bool FromWave(const std::filesystem::path& path, const std::vector<std::string>& codec) {
  const auto source = path.string() + ".source.wav";
  test::WriteToneWav(source, 400);
  std::vector<std::string> arguments{"-i", source};
  arguments.insert(arguments.end(), codec.begin(), codec.end());
  arguments.push_back(path.string());
  return test::RunFfmpeg(arguments, path.string() + ".log");
}

const double WaveRms = test::ToneAmplitude / std::sqrt(2.0);
const double AviRms = 32767 / 8.0 / std::sqrt(2.0); // ffmpeg's sine source

const KindCase Kinds[] = {
    {"WaveByName", 12, "tone.wav", [](auto& p) { return test::WriteToneWav(p, 400), true; }, 400,
     WaveRms, 0},
    {"StereoWaveByExtension", 0, "tone.WAV",
     [](auto& p) { return test::WriteToneWav(p, 400, 48000, 2), true; }, 400, WaveRms, 0},
    {"AdpcmWave", 12, "adpcm.wav",
     [](auto& p) {
       return FromWave(p, {"-c:a", "adpcm_ms"});
     },
     400, WaveRms, 100},
    {"MidiByName", 9, "note.mid",
     [](auto& p) { return test::WriteFileBytes(p, test::MidiOneNote(600)), true; }, 600, 0, 0},
    {"RmidByExtension", 0, "note.rmi",
     [](auto& p) { return test::WriteFileBytes(p, test::RmidOf(test::MidiOneNote(600))), true; },
     600, 0, 0},
    {"AviPcmU8ByName", 1, "clip.avi",
     [](auto& p) { return test::MakeAviWithTone(p, 400, "pcm_u8"); }, 400, AviRms, 0},
    {"AviPcm16ByExtension", 0, "clip.avi",
     [](auto& p) { return test::MakeAviWithTone(p, 400, "pcm_s16le"); }, 400, AviRms, 0},
    {"AviAdpcm", 1, "clip.avi", [](auto& p) { return test::MakeAviWithTone(p, 400, "adpcm_ms"); },
     400, AviRms, 100},
    // At the output's rate: SDL2_mixer, which decodes these as they play, loses the last 23 ms
    // of a sound it has to resample.
    {"Mp3ByExtension", 0, "tone.mp3",
     [](auto& p) {
       return FromWave(p, {"-c:a", "libmp3lame", "-ar", "44100"});
     },
     400, WaveRms, 30},
    {"OggByExtension", 0, "tone.ogg",
     [](auto& p) {
       return FromWave(p, {"-c:a", "libvorbis", "-ar", "44100"});
     },
     400, WaveRms, 30},
};

class EveryKindOfSound : public MediaPlayerAudio, public ::testing::WithParamInterface<KindCase> {};

TEST_P(EveryKindOfSound, PlaysForItsLengthAndReportsStoppedAtItsEnd) {
  const KindCase& kind = GetParam();
  const auto file = Dir / kind.FileName;
  ASSERT_TRUE(kind.Make(file)) << "making the fixture " << file;
  DiskAudio audio(kind.Name);
  TMediaPlayer player;
  player.SetDeviceType(kind.DeviceType);
  player.FileName = file.string();
  player.Open();
  ASSERT_FALSE(player.Failed) << "LastError " << player.LastError;
  const std::uint32_t length = player.GetLength();
  EXPECT_GE(length, kind.LengthMs - 1);
  EXPECT_LE(length, kind.LengthMs + kind.PaddingMs + 1);
  EXPECT_EQ(player.GetPosition(), 0u);

  const PlayedToEnd played = PlayToTheEnd(player, audio);
  EXPECT_EQ(player.GetPosition(), length) << "it stands at its end";
  player.Close();
  EXPECT_FALSE(player.Failed) << "LastError " << player.LastError;

  const auto sounds = FindSounds(audio.Mono());
  ASSERT_EQ(sounds.size(), 1u) << test::Describe(sounds);
  ExpectStoppedAtTheEnd(played, sounds, length);
  const auto& heard = sounds.front();
  if (kind.Rms > 0) {
    EXPECT_NEAR(heard.LengthMs(), kind.LengthMs, 5) << test::Describe(sounds);
    EXPECT_NEAR(heard.Rms, kind.Rms, kind.Rms * 0.1) << test::Describe(sounds);
    EXPECT_NEAR(heard.Frequency, 440, 440 * 0.03) << test::Describe(sounds);
  } else {
    EXPECT_GT(heard.LengthMs(), kind.LengthMs / 2) << test::Describe(sounds);
    EXPECT_LT(heard.LengthMs(), kind.LengthMs + 300) << test::Describe(sounds);
    EXPECT_GT(heard.Rms, 500) << test::Describe(sounds);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryKindOfSound, ::testing::ValuesIn(Kinds),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MediaPlayerAudio, StopCutsTheSoundAndPlayGoesOnFromThere) {
  const auto file = Dir / "long.wav";
  test::WriteToneWav(file, 1500);
  DiskAudio audio("stop");
  TMediaPlayer player;
  player.SetDeviceType(12);
  player.FileName = file.string();
  player.Open();

  player.Play();
  std::this_thread::sleep_for(300ms);
  player.Stop();
  EXPECT_EQ(player.GetMode(), mpStopped);
  const std::uint32_t stoppedAt = player.GetPosition();
  EXPECT_GT(stoppedAt, 150u);
  EXPECT_LT(stoppedAt, 1000u);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(player.GetPosition(), stoppedAt) << "the position stays while stopped";

  const PlayedToEnd played = PlayToTheEnd(player, audio);
  player.Close();
  EXPECT_FALSE(player.Failed) << "LastError " << player.LastError;

  const auto sounds = FindSounds(audio.Mono());
  ASSERT_EQ(sounds.size(), 2u) << test::Describe(sounds);
  EXPECT_LT(sounds[0].LengthMs(), 1000) << "cut off: " << test::Describe(sounds);
  EXPECT_GT(FramesToMs(sounds[1].First - sounds[0].Last), 100) << "silence while stopped";
  EXPECT_NEAR(sounds[0].LengthMs() + sounds[1].LengthMs(), 1500, 10)
      << "the second play went on where the first stopped: " << test::Describe(sounds);
  ExpectStoppedAtTheEnd(played, {sounds.back()}, 0);
}

TEST_F(MediaPlayerAudio, PlayAfterTheEndStartsAgainOnlyWithAutoRewind) {
  const auto file = Dir / "short.wav";
  test::WriteToneWav(file, 300);
  for (const bool autoRewind : {true, false}) {
    SCOPED_TRACE(autoRewind ? "AutoRewind" : "no AutoRewind");
    DiskAudio audio(autoRewind ? "rewind" : "no-rewind");
    TMediaPlayer player;
    player.AutoRewind = autoRewind;
    player.SetDeviceType(12);
    player.FileName = file.string();
    player.Open();
    ASSERT_TRUE(PlayToTheEnd(player, audio).SawStopped);
    EXPECT_EQ(player.GetPosition(), 300u);
    EXPECT_EQ(player.GetLength(), 300u);
    std::this_thread::sleep_for(200ms);
    const PlayedToEnd again = PlayToTheEnd(player, audio);
    EXPECT_EQ(again.SawPlaying, autoRewind);
    player.Close();
    EXPECT_FALSE(player.Failed) << "LastError " << player.LastError;

    const auto sounds = FindSounds(audio.Mono());
    ASSERT_EQ(sounds.size(), autoRewind ? 2u : 1u) << test::Describe(sounds);
    for (const auto& sound : sounds) {
      EXPECT_NEAR(sound.LengthMs(), 300, 5) << "whole, from the start: " << test::Describe(sounds);
    }
  }
}

TEST_F(MediaPlayerAudio, AnUnknownDeviceTypeFailsAndFailedStays) {
  const auto file = Dir / "tone.wav";
  test::WriteToneWav(file, 100);
  DiskAudio audio("unknown-type");
  TMediaPlayer player;
  player.SetDeviceType(2); // CD audio: no such hardware here
  player.FileName = file.string();
  player.Open();
  EXPECT_TRUE(player.Failed);
  EXPECT_EQ(player.LastError, MCIERR_DEVICE_NOT_INSTALLED);
  EXPECT_FALSE(player.IsOpen);
  EXPECT_EQ(player.GetMode(), mpNotReady);

  player.SetDeviceType(12);
  player.Open();
  EXPECT_TRUE(player.IsOpen);
  EXPECT_EQ(player.LastError, 0u);
  EXPECT_EQ(player.GetMode(), mpStopped);
  EXPECT_TRUE(player.Failed) << "a success does not clear Failed";
}

TEST_F(MediaPlayerAudio, WithoutAnAudioDriverEveryOpenFails) {
  const auto wave = Dir / "tone.wav";
  const auto midi = Dir / "note.mid";
  const auto clip = Dir / "clip.avi";
  test::WriteToneWav(wave, 100);
  test::WriteFileBytes(midi, test::MidiOneNote(100));
  ASSERT_TRUE(test::MakeAviWithTone(clip, 200, "pcm_s16le"));
  test::ScopedEnv noDriver("SDL_AUDIODRIVER", "no-such-driver");
  for (const auto& [type, file] : {std::pair{12, wave}, {9, midi}, {1, clip}, {0, wave}}) {
    SCOPED_TRACE(file.filename().string() + " on type " + std::to_string(type));
    TMediaPlayer player;
    player.SetDeviceType(static_cast<std::uint8_t>(type));
    player.FileName = file.string();
    player.Open();
    EXPECT_TRUE(player.Failed);
    EXPECT_EQ(player.LastError, MCIERR_HARDWARE);
    EXPECT_FALSE(player.IsOpen);
    EXPECT_EQ(player.GetMode(), mpNotReady);
  }
}

} // namespace
} // namespace kinovaly
