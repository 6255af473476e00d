// Sounds rendered offline along a clock the test drives: what the devices answer at each
// moment and the track they make are what the sound output would play and be heard.

#include "platform/mci/OfflineSound.h"

#include "AudioTestSupport.h"

#include "platform/core/Errors.h"
#include "platform/core/MemoryStream.h"
#include "platform/core/TickCount.h"
#include "platform/mci/AudioMci.h"
#include "platform/mci/MidiSynthesis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kinovaly {
namespace {

namespace fs = std::filesystem;

// Each test runs on a clock it drives: the tick source returns now_, so time moves only when a
// test adds to now_. The MCI driver sends its sound into mix_, and the test reads the rendered
// track back from there.
class OfflineSoundTest : public testing::Test {
protected:
  void SetUp() override {
    // a.wav is 500 ms, mono, 22050 Hz, at 440 Hz; b.wav is 300 ms, stereo, 44100 Hz, at 880 Hz.
    // The two can be told apart by length and pitch.
    dir_ = test::MakeScratchSubdir("offline-sound");
    test::WriteToneWav(dir_ / "a.wav", 500, 22050, 1, 440);
    test::WriteToneWav(dir_ / "b.wav", 300, 44100, 2, 880);
  }

  MciDeviceId Open(const fs::path& file, const char* type = "WaveAudio") {
    MciOpenParams open;
    open.DeviceType = type;
    const std::string name = file.string();
    // name must outlive the send, since ElementName only points into it.
    open.ElementName = name.c_str();
    // On failure this records an error and returns whatever DeviceId holds.
    EXPECT_EQ(Send(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, &open), 0u);
    return open.DeviceId;
  }
  MciError Send(MciDeviceId device, std::uint32_t command, std::uint32_t flags,
                MciParams params = {}) {
    return mciSendCommandA(device, command, flags, params);
  }
  std::uint32_t Status(MciDeviceId device, std::uint32_t item) {
    MciStatusParams status;
    status.Item = item;
    EXPECT_EQ(Send(device, MCI_STATUS, MCI_WAIT | MCI_STATUS_ITEM, &status), 0u);
    return status.Return;
  }
  void Play(MciDeviceId device) {
    MciPlayParams play;
    // MCI_NOTIFY without MCI_WAIT, so the sound goes on as the test moves the clock.
    EXPECT_EQ(Send(device, MCI_PLAY, MCI_NOTIFY, &play), 0u);
  }
  // The track so far as one channel, for FindSounds.
  std::vector<std::int16_t> TakeMono() {
    // Takes the interleaved stereo rendered up to the clock's current time. Each pair is averaged
    // in int, and an odd last sample is dropped.
    const std::vector<std::int16_t> stereo = mix_->TakeUntilNow();
    std::vector<std::int16_t> mono;
    for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) {
      mono.push_back(static_cast<std::int16_t>((stereo[i] + stereo[i + 1]) / 2));
    }
    // track_ keeps every piece, so a test can search the whole run at once.
    track_.insert(track_.end(), mono.begin(), mono.end());
    return mono;
  }

  fs::path dir_;
  // Starting away from zero checks that positions count from when play starts, not from tick 0.
  std::uint32_t now_ = 5000;
  ScopedTickSource clock_{[this] { return now_; }};
  // Declared before driver_ and use_, so the mix exists when they are built and is destroyed after
  // them.
  std::unique_ptr<OfflineSoundMix> mix_ = std::make_unique<OfflineSoundMix>();
  AudioMciDriver driver_{mix_->Opener()};
  ScopedMciDriver use_{driver_};
  std::vector<std::int16_t> track_;
};

TEST_F(OfflineSoundTest, ASoundPlaysFromWhenItStartsAndEndsByItself) {
  const MciDeviceId a = Open(dir_ / "a.wav");
  // Length, like position below, is in milliseconds.
  EXPECT_EQ(Status(a, MCI_STATUS_LENGTH), 500u);
  now_ += 100;
  Play(a);
  now_ += 250;
  EXPECT_EQ(Status(a, MCI_STATUS_MODE), MCI_MODE_PLAY);
  // Position is 250 although the clock reads 5350, because it counts from the play 250 ms earlier.
  EXPECT_EQ(Status(a, MCI_STATUS_POSITION), 250u);
  TakeMono(); // the track comes in pieces as the film goes on
  now_ += 300;
  EXPECT_EQ(Status(a, MCI_STATUS_MODE), MCI_MODE_STOP) << "it has played to its end";
  EXPECT_EQ(Status(a, MCI_STATUS_POSITION), 500u);
  now_ += 400;
  TakeMono();
  // The track runs from 5000 to 6050, which is 1050 ms including the silence.
  ASSERT_EQ(track_.size(), std::size_t(test::MsToFrames(1050)));
  const auto sounds = test::FindSounds(track_);
  ASSERT_EQ(sounds.size(), 1u) << test::Describe(sounds);
  // The sound starts at 100 ms, when play was sent.
  EXPECT_NEAR(test::FramesToMs(sounds[0].First), 100, 2);
  EXPECT_NEAR(sounds[0].LengthMs(), 500, 3);
  EXPECT_NEAR(sounds[0].Frequency, 440, 5);
  // A sine's RMS is its amplitude divided by √2.
  EXPECT_NEAR(sounds[0].Rms, test::ToneAmplitude / std::sqrt(2.0), 300);
}

TEST_F(OfflineSoundTest, StopKeepsThePositionAndAnotherSoundCutsOffTheFirst) {
  const MciDeviceId a = Open(dir_ / "a.wav");
  const MciDeviceId b = Open(dir_ / "b.wav");
  Play(a);
  now_ += 200;
  EXPECT_EQ(Send(a, MCI_STOP, MCI_WAIT), 0u);
  now_ += 100;
  Play(a); // goes on from 200 ms for 300 ms
  now_ += 100;
  Play(b); // cuts it off after 100 ms
  EXPECT_EQ(Status(a, MCI_STATUS_MODE), MCI_MODE_STOP);
  // Position 300: 200 ms played before the stop, plus 100 ms after resuming.
  EXPECT_EQ(Status(a, MCI_STATUS_POSITION), 300u);
  now_ += 500;
  TakeMono();
  const auto sounds = test::FindSounds(track_);
  ASSERT_EQ(sounds.size(), 2u) << test::Describe(sounds);
  // The first sound runs from 0 to 200 ms. The 100 ms stop is longer than the 30 ms gap, so it
  // separates the two sounds.
  EXPECT_NEAR(sounds[0].LengthMs(), 200, 3);
  EXPECT_NEAR(test::FramesToMs(sounds[1].First), 300, 2);
  EXPECT_NEAR(sounds[1].LengthMs(), 400, 3) << "100 ms of a, then b for 300 ms";
  // From 420 ms, 20 ms after b took over, only b remains, so the pitch found is b's.
  EXPECT_NEAR(test::FindSounds(std::vector<std::int16_t>(track_.begin() + test::MsToFrames(420),
                                                         track_.end()))[0]
                  .Frequency,
              880, 10);
}

TEST_F(OfflineSoundTest, MidiIsSynthesisedAndLastsAsLongAsItsNotes) {
  test::WriteFileBytes(dir_ / "note.mid", test::MidiOneNote(400));
  test::WriteFileBytes(dir_ / "note.rmi", test::RmidOf(test::MidiOneNote(400)));
  for (const char* name : {"note.mid", "note.rmi"}) {
    SCOPED_TRACE(name);
    const MciDeviceId note = Open(dir_ / name, "Sequencer");
    // The note lasts 400 ms; the reported length also holds the sound that follows the note off.
    const std::uint32_t length = Status(note, MCI_STATUS_LENGTH);
    EXPECT_GE(length, 400u);
    EXPECT_LT(length, 2500u) << "the end of the tail is trimmed where it has died away";
    Play(note);
    // Moving 100 ms past the length means the mode must read stop by then.
    now_ += length + 100;
    EXPECT_EQ(Status(note, MCI_STATUS_MODE), MCI_MODE_STOP);
    // Only the piece since the last take is searched, so each file is judged on its own sound, and
    // First counts from the start of that piece.
    const auto sounds = test::FindSounds(TakeMono());
    ASSERT_FALSE(sounds.empty());
    EXPECT_LT(test::FramesToMs(sounds[0].First), 20);
    EXPECT_GE(sounds[0].LengthMs(), 350);
  }
}

TEST_F(OfflineSoundTest, FilesThatCannotPlayFailAsOnTheSoundOutput) {
  // Starts with the MIDI header tag but has nothing valid after it.
  test::WriteFileText(dir_ / "bad.mid", "MThd but nothing else");
  MciOpenParams open;
  open.DeviceType = "WaveAudio";
  const std::string missing = (dir_ / "missing.wav").string();
  open.ElementName = missing.c_str();
  EXPECT_EQ(Send(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, &open),
            MCIERR_FILE_NOT_FOUND);
  const std::string bad = (dir_ / "bad.mid").string();
  open.ElementName = bad.c_str();
  open.DeviceType = "Sequencer";
  EXPECT_EQ(Send(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, &open),
            MCIERR_INVALID_FILE);
  MemoryStream notMidi;
  notMidi.WriteBuffer("RIFF", 4);
  // Calls the synthesis directly on a stream that is not MIDI; it must throw rather than return a
  // sound.
  EXPECT_THROW(SynthesizeMidi(notMidi, 44100), Exception);
}

} // namespace
} // namespace kinovaly
