// The process's own media control driver: its device table, its answers to commands, and one
// sound at a time on the output of SDL's disk audio driver.

#include "platform/mci/AudioTestSupport.h"
#include "platform/mci/Mci.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kinovaly {
namespace {

using namespace std::chrono_literals;

// MCI_OPEN_TYPE is set whenever a type pointer is given, even an empty name. MCI_OPEN_ELEMENT is
// set only for a non-empty element. The device id is copied back after failures too, so tests can
// check what a failed open reports.
MciError Open(const char* type, const std::string& element, MciDeviceId* id = nullptr) {
  MciOpenParams params;
  std::uint32_t flags = MCI_WAIT;
  if (type != nullptr) {
    flags |= MCI_OPEN_TYPE;
    params.DeviceType = type;
  }
  if (!element.empty()) {
    flags |= MCI_OPEN_ELEMENT;
    params.ElementName = element.c_str();
  }
  const MciError result = mciSendCommandA(0, MCI_OPEN, flags, &params);
  if (id != nullptr) {
    *id = params.DeviceId;
  }
  return result;
}

MciError Close(MciDeviceId id) {
  MciGenericParams params;
  return mciSendCommandA(id, MCI_CLOSE, MCI_WAIT, &params);
}

// The value is taken from Return whatever the result.
MciError Status(MciDeviceId id, std::uint32_t item, std::uint32_t& value) {
  MciStatusParams params;
  params.Item = item;
  const MciError result = mciSendCommandA(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &params);
  value = params.Return;
  return result;
}

std::uint32_t StatusOf(MciDeviceId id, std::uint32_t item) {
  std::uint32_t value = 0;
  EXPECT_EQ(Status(id, item, value), 0u) << "status item " << item;
  return value;
}

// MCI_NOTIFY without MCI_WAIT returns while the sound goes on; OneSoundPlaysAtATime sees
// MCI_MODE_PLAY 300 ms later.
MciError Play(MciDeviceId id) {
  MciPlayParams params;
  return mciSendCommandA(id, MCI_PLAY, MCI_NOTIFY, &params);
}

// Milliseconds of output in 10 ms windows whose zero crossings put them near `frequency`.
double MsOfTone(const std::vector<std::int16_t>& mono, double frequency) {
  // 441 samples are 10 ms at 44100 samples a second. A tone of f Hz crosses zero about f / 50
  // times in 10 ms, so crossings * 50 estimates f. At 440 Hz, 8 or 9 crossings give 400 or 450,
  // both within 15 % (66).
  constexpr std::size_t Window = 441;
  int windows = 0;
  for (std::size_t start = 0; start + Window <= mono.size(); start += Window) {
    int crossings = 0;
    for (std::size_t i = start + 1; i < start + Window; ++i) {
      // A crossing counts only when the two samples' magnitudes sum above 300, so noise around
      // silence is not taken for a tone.
      crossings +=
          (mono[i - 1] < 0) != (mono[i] < 0) && std::abs(mono[i]) + std::abs(mono[i - 1]) > 300;
    }
    windows += std::abs(crossings * 50 - frequency) < frequency * 0.15;
  }
  // Matching windows are counted in 10 ms steps.
  return windows * 10.0;
}

class AudioMci : public ::testing::Test {
protected:
  void SetUp() override {
    // A 400 ms wave and a MIDI file whose length reads as 200 ms; each test gets both fresh.
    test::WriteToneWav(Wave, 400);
    test::WriteFileBytes(Midi, test::MidiOneNote(200));
  }

  // Dir must be declared before Wave and Midi, which are built from it during initialisation.
  std::filesystem::path Dir = test::MakeScratchSubdir("mci");
  std::string Wave = (Dir / "tone.wav").string();
  std::string Midi = (Dir / "note.mid").string();
  test::DiskAudio Audio{"mci"};
};

TEST_F(AudioMci, OpenFailures) {
  const auto silentClip = Dir / "silent.avi";
  // Only a video source is given to ffmpeg, so the clip has no audio stream.
  ASSERT_TRUE(test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=32x24:rate=10", "-t", "0.3",
                               "-c:v", "rawvideo", silentClip.string()},
                              Dir / "silent.log"));
  const auto other = Dir / "tone.xyz";
  std::filesystem::copy_file(Wave, other);
  const auto plain = Dir / "tone";
  std::filesystem::copy_file(Wave, plain);
  const auto shouting = Dir / "SHOUT.WAV";
  std::filesystem::copy_file(Wave, shouting);

  struct Case {
    const char* Name;
    const char* Type;
    std::string Element;
    MciError Expected;
  };
  // The cases show what an open checks. A type names a device whether or not the file exists, an
  // unknown name is refused even with a valid file, and recognised types without a driver are "not
  // installed". The file must suit the device that opens it.
  const Case cases[] = {
      {"a missing file", "WaveAudio", (Dir / "missing.wav").string(), MCIERR_FILE_NOT_FOUND},
      {"a missing file by extension", nullptr, (Dir / "missing.mid").string(),
       MCIERR_FILE_NOT_FOUND},
      {"an unknown extension", nullptr, other.string(), MCIERR_EXTENSION_NOT_FOUND},
      {"no extension", nullptr, plain.string(), MCIERR_EXTENSION_NOT_FOUND},
      {"neither type nor file", nullptr, "", MCIERR_MISSING_PARAMETER},
      {"a type without a file", "WaveAudio", "", MCIERR_MISSING_PARAMETER},
      {"an unknown device name", "Gramophone", Wave, MCIERR_INVALID_DEVICE_NAME},
      {"an empty device name", "", Wave, MCIERR_INVALID_DEVICE_NAME},
      {"CDAudio", "CDAudio", Wave, MCIERR_DEVICE_NOT_INSTALLED},
      {"DAT", "DAT", Wave, MCIERR_DEVICE_NOT_INSTALLED},
      {"DigitalVideo", "DigitalVideo", Wave, MCIERR_DEVICE_NOT_INSTALLED},
      {"MMMovie", "MMMovie", Wave, MCIERR_DEVICE_NOT_INSTALLED},
      {"Other", "Other", Wave, MCIERR_DEVICE_NOT_INSTALLED},
      {"Overlay", "Overlay", Wave, MCIERR_DEVICE_NOT_INSTALLED},
      {"Scanner", "Scanner", Wave, MCIERR_DEVICE_NOT_INSTALLED},
      {"VCR", "VCR", Wave, MCIERR_DEVICE_NOT_INSTALLED},
      {"Videodisc", "Videodisc", Wave, MCIERR_DEVICE_NOT_INSTALLED},
      {"a MIDI file on the wave device", "WaveAudio", Midi, MCIERR_INVALID_FILE},
      {"a wave file on the sequencer", "Sequencer", Wave, MCIERR_INVALID_FILE},
      {"a wave file on the AVI device", "AVIVideo", Wave, MCIERR_INVALID_FILE},
      {"an AVI clip without sound", "AVIVideo", silentClip.string(), MCIERR_INVALID_FILE},
      {"a directory", "WaveAudio", Dir.string(), MCIERR_INVALID_FILE},
      {"device names ignore case", "wAVEaUDIO", Wave, 0},
      {"extensions ignore case", nullptr, shouting.string(), 0},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.Name);
    MciDeviceId id = 0;
    EXPECT_EQ(Open(row.Type, row.Element, &id), row.Expected);
    // Each successful open is closed before the next, so id 1 is always free. A failed open must
    // leave device 1 unopened, which the status call checks.
    if (row.Expected == 0) {
      EXPECT_EQ(id, 1);
      EXPECT_EQ(Close(id), 0u);
    } else {
      EXPECT_EQ(id, 0) << "no device id for a failed open";
      std::uint32_t mode = 0;
      EXPECT_EQ(Status(1, MCI_STATUS_MODE, mode), MCIERR_INVALID_DEVICE_ID)
          << "a failed open leaves no device behind";
    }
  }
}

TEST_F(AudioMci, CommandsItDoesNotKnow) {
  MciDeviceId id = 0;
  ASSERT_EQ(Open("WaveAudio", Wave, &id), 0u);
  MciGenericParams generic;
  MciPlayParams play;
  MciSeekParams seek;
  MciStatusParams status;
  MciSetParams set;
  set.TimeFormat = 8; // bytes

  struct Case {
    const char* Name;
    MciDeviceId Device;
    std::uint32_t Command;
    std::uint32_t Flags;
    MciParams Params;
    MciError Expected;
  };
  const Case cases[] = {
      {"a device that is not open", 7, MCI_PLAY, MCI_NOTIFY, &play, MCIERR_INVALID_DEVICE_ID},
      {"device 0", 0, MCI_STOP, MCI_WAIT, &generic, MCIERR_INVALID_DEVICE_ID},
      {"an unknown command", id, 0x0809, MCI_WAIT, &generic, MCIERR_UNRECOGNIZED_COMMAND},
      {"play from a position", id, MCI_PLAY, MCI_NOTIFY | 0x0004, &play,
       MCIERR_UNSUPPORTED_FUNCTION},
      {"a seek to a position", id, MCI_SEEK, MCI_WAIT | 0x0008, &seek, MCIERR_UNSUPPORTED_FUNCTION},
      {"status without an item", id, MCI_STATUS, MCI_WAIT, &status, MCIERR_MISSING_PARAMETER},
      {"status of an unknown item", id, MCI_STATUS, MCI_STATUS_ITEM, &status,
       MCIERR_UNSUPPORTED_FUNCTION},
      {"status without a parameter block", id, MCI_STATUS, MCI_STATUS_ITEM, MciParams{},
       MCIERR_NULL_PARAMETER_BLOCK},
      {"status with another block", id, MCI_STATUS, MCI_STATUS_ITEM, &play,
       MCIERR_NULL_PARAMETER_BLOCK},
      {"an unknown time format", id, MCI_SET, MCI_SET_TIME_FORMAT, &set, MCIERR_BAD_TIME_FORMAT},
  };
  // The cases point at this block, so the item is in place by the time the loop sends them.
  status.Item = 99;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(mciSendCommandA(row.Device, row.Command, row.Flags, row.Params), row.Expected);
  }
  // After every refused command the device still answers and is stopped.
  EXPECT_EQ(StatusOf(id, MCI_STATUS_MODE), MCI_MODE_STOP) << "the device is unharmed";
  EXPECT_EQ(Close(id), 0u);
  // The first close frees the id, so the second has no device.
  EXPECT_EQ(Close(id), MCIERR_INVALID_DEVICE_ID) << "closed twice";
}

TEST_F(AudioMci, DeviceIdsAreTheLowestFree) {
  MciDeviceId first = 0;
  MciDeviceId second = 0;
  MciDeviceId third = 0;
  ASSERT_EQ(Open("WaveAudio", Wave, &first), 0u);
  ASSERT_EQ(Open("Sequencer", Midi, &second), 0u);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(Close(first), 0u);
  // Opening by extension alone reuses id 1 while device 2 stays open.
  ASSERT_EQ(Open(nullptr, Wave, &third), 0u);
  EXPECT_EQ(third, 1);
  EXPECT_EQ(StatusOf(second, MCI_STATUS_LENGTH), 200u) << "the other device is still there";
  EXPECT_EQ(Close(second), 0u);
  EXPECT_EQ(Close(third), 0u);
}

TEST_F(AudioMci, TimesInTracksMinutesSecondsAndFrames) {
  const auto file = Dir / "long.wav";
  test::WriteToneWav(file, 61500);
  MciDeviceId id = 0;
  ASSERT_EQ(Open("WaveAudio", file.string(), &id), 0u);
  EXPECT_EQ(StatusOf(id, MCI_STATUS_LENGTH), 61500u);
  MciSetParams set;
  set.TimeFormat = MCI_FORMAT_TMSF;
  ASSERT_EQ(mciSendCommandA(id, MCI_SET, MCI_SET_TIME_FORMAT | MCI_NOTIFY, &set), 0u);
  // Track 1, 1 minute, 1 second, 37 frames (500 ms of 75 frames a second).
  EXPECT_EQ(StatusOf(id, MCI_STATUS_LENGTH), 1u | 1u << 8 | 1u << 16 | 37u << 24);
  // Position 1 is track 1 at 0:00:00.
  EXPECT_EQ(StatusOf(id, MCI_STATUS_POSITION), 1u);
  set.TimeFormat = MCI_FORMAT_MILLISECONDS;
  ASSERT_EQ(mciSendCommandA(id, MCI_SET, MCI_SET_TIME_FORMAT, &set), 0u);
  EXPECT_EQ(StatusOf(id, MCI_STATUS_LENGTH), 61500u);
  EXPECT_EQ(Close(id), 0u);
}

TEST_F(AudioMci, OneSoundPlaysAtATime) {
  const auto low = Dir / "low.wav";
  const auto high = Dir / "high.wav";
  // 1500 ms at 440 Hz and 300 ms at 880 Hz, so MsOfTone can tell the two apart in the output.
  test::WriteToneWav(low, 1500, 22050, 1, 440);
  test::WriteToneWav(high, 300, 22050, 1, 880);
  MciDeviceId first = 0;
  MciDeviceId second = 0;
  ASSERT_EQ(Open("WaveAudio", low.string(), &first), 0u);
  ASSERT_EQ(Open("WaveAudio", high.string(), &second), 0u);

  ASSERT_EQ(Play(first), 0u);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(StatusOf(first, MCI_STATUS_MODE), MCI_MODE_PLAY);
  ASSERT_EQ(Play(second), 0u);
  EXPECT_EQ(StatusOf(first, MCI_STATUS_MODE), MCI_MODE_STOP) << "the second sound stops the first";
  const std::uint32_t firstStoppedAt = StatusOf(first, MCI_STATUS_POSITION);
  // The first sound ran about 300 ms before the second started. The bounds leave room for a slow
  // start or a late stop.
  EXPECT_GT(firstStoppedAt, 150u);
  EXPECT_LT(firstStoppedAt, 1000u);
  MciPlayParams wait;
  // With MCI_WAIT the call returns only when the sound has ended, and the position then equals its
  // 300 ms length.
  ASSERT_EQ(mciSendCommandA(second, MCI_PLAY, MCI_WAIT, &wait), 0u) << "waits for the end";
  EXPECT_EQ(StatusOf(second, MCI_STATUS_MODE), MCI_MODE_STOP);
  EXPECT_EQ(StatusOf(second, MCI_STATUS_POSITION), 300u);
  // The stopped device keeps the position it stopped at.
  EXPECT_EQ(StatusOf(first, MCI_STATUS_POSITION), firstStoppedAt);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(Close(first), 0u);
  EXPECT_EQ(Close(second), 0u);

  const auto mono = Audio.Mono();
  const auto sounds = test::FindSounds(mono);
  ASSERT_EQ(sounds.size(), 1u) << "the second sound follows at once: " << test::Describe(sounds);
  // The position runs with the clock, the output with the audio thread: on a busy machine
  // they part by some tens of milliseconds.
  const double firstHeard = MsOfTone(mono, 440);
  EXPECT_GT(firstHeard, 100) << "the first sound played";
  EXPECT_LT(firstHeard, 1000) << "the first sound was cut off";
  EXPECT_NEAR(MsOfTone(mono, 880), 300, 30) << "the second sound played whole";
  // The single sound is the cut first tone plus the whole 300 ms second one, within 40 ms.
  EXPECT_NEAR(sounds[0].LengthMs(), firstHeard + 300, 40) << test::Describe(sounds);
}

} // namespace
} // namespace kinovaly
