// Damaged and hostile sound files on the real devices: every open either fails with an error
// code or gives a device that plays what can be played; nothing crashes, hangs or leaks.

#include "platform/mci/AudioTestSupport.h"
#include "platform/mci/Mci.h"

#include <gtest/gtest.h>

#include <functional>

namespace kinovaly {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Truncates to size, or keeps every byte when size lies past the end. Cut of a wave to 12 bytes
// leaves only the RIFF tag, its size and the form tag.
Bytes Cut(Bytes bytes, std::size_t size) {
  bytes.resize(std::min(size, bytes.size()));
  return bytes;
}

// Overwrites bytes of a copy, starting at offset at; the patch must fit inside the bytes.
Bytes Patched(Bytes bytes, std::size_t at, std::initializer_list<std::uint8_t> patch) {
  std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

// One file to open. Type is the MCI device type, or null to open with no type given. Opens says
// whether the open must succeed and play, or fail with MCIERR_INVALID_FILE.
struct Case {
  const char* Name;
  const char* Type;
  const char* FileName;
  std::function<Bytes()> Make;
  bool Opens;
};

TEST(MalformedSound, OpenFailsCleanlyOrPlays) {
  const auto dir = test::MakeScratchSubdir("malformed");
  const auto toneFile = dir / "tone.source.wav";
  test::WriteToneWav(toneFile, 200);
  const Bytes tone = test::ReadFileBytes(toneFile);
  const Bytes midi = test::MidiOneNote(200);
  const auto clipFile = dir / "clip.source.avi";
  ASSERT_TRUE(test::MakeAviWithTone(clipFile, 300, "pcm_s16le"));
  const Bytes clip = test::ReadFileBytes(clipFile);
  // 4000 pseudo-random bytes from a fixed linear congruential generator, taking the top byte of
  // each state, so every run sees the same noise.
  const Bytes noise = [] {
    Bytes bytes(4000);
    std::uint32_t state = 12345;
    for (auto& byte : bytes) {
      state = state * 1103515245 + 12345;
      byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
  }();

  const Case cases[] = {
      {"empty wave", "WaveAudio", "a.wav", [] { return Bytes{}; }, false},
      {"wave header only", "WaveAudio", "a.wav", [&] { return Cut(tone, 12); }, false},
      {"wave cut inside fmt", "WaveAudio", "a.wav", [&] { return Cut(tone, 30); }, false},
      {"wave with no channels", "WaveAudio", "a.wav",
       [&] {
         // In the tone file, byte 22 holds the channel count, 24 the rate, 34 the bits per sample
         // and 40 the data size.
         return Patched(tone, 22, {0, 0});
       },
       false},
      {"wave with 65535 channels", "WaveAudio", "a.wav",
       [&] {
         return Patched(tone, 22, {0xFF, 0xFF});
       },
       false},
      {"wave at 0 Hz", "WaveAudio", "a.wav",
       [&] {
         return Patched(tone, 24, {0, 0, 0, 0});
       },
       false},
      {"wave of 0 bits", "WaveAudio", "a.wav",
       [&] {
         return Patched(tone, 34, {0, 0});
       },
       false},
      {"wave data claims 4 GB", "WaveAudio", "a.wav",
       [&] {
         return Patched(tone, 40, {0xFF, 0xFF, 0xFF, 0xFF});
       },
       true},
      {"wave cut in its samples", "WaveAudio", "a.wav", [&] { return Cut(tone, 1000); }, true},
      {"noise as wave", "WaveAudio", "a.wav", [&] { return noise; }, false},
      {"noise as MIDI", "Sequencer", "a.mid", [&] { return noise; }, false},
      {"MIDI header only", "Sequencer", "a.mid", [&] { return Cut(midi, 14); }, false},
      {"MIDI track claims 2 GB", "Sequencer", "a.mid",
       [&] {
         // In the MIDI file, byte 18 starts the track length and byte 10 the track count.
         return Patched(midi, 18, {0x7F, 0xFF, 0xFF, 0xFF});
       },
       true},
      {"MIDI with 65535 tracks", "Sequencer", "a.mid",
       [&] {
         return Patched(midi, 10, {0xFF, 0xFF});
       },
       false},
      {"MIDI cut in its events", "Sequencer", "a.mid", [&] { return Cut(midi, 30); }, false},
      {"RMID data chunk claims 2 GB", "Sequencer", "a.rmi",
       [&] {
         // Byte 16 of the RMID wrapper is its data chunk size.
         return Patched(test::RmidOf(midi), 16, {0xFF, 0xFF, 0xFF, 0x7F});
       },
       true},
      {"noise as AVI", "AVIVideo", "a.avi", [&] { return noise; }, false},
      {"AVI header only", "AVIVideo", "a.avi", [&] { return Cut(clip, 12); }, false},
      {"AVI cut in half", "AVIVideo", "a.avi", [&] { return Cut(clip, clip.size() / 2); }, true},
      {"AVI with its middle overwritten", "AVIVideo", "a.avi",
       [&] {
         Bytes bytes = clip;
         // Noise replaces 4000 bytes starting at offset 2000, so the clip must be at least 6000
         // bytes long.
         std::copy(noise.begin(), noise.end(), bytes.begin() + 2000);
         return bytes;
       },
       false},
      {"noise as MP3", nullptr, "a.mp3", [&] { return noise; }, false},
      {"noise as Ogg", nullptr, "a.ogg", [&] { return noise; }, false},
  };
  // The disk audio driver stays set for the whole loop, so every device that opens plays into the
  // scratch file.
  test::DiskAudio audio("malformed");
  for (const auto& row : cases) {
    SCOPED_TRACE(row.Name);
    const auto file = dir / row.FileName;
    // Rows of the same type reuse one file name, and each row overwrites what the previous one
    // wrote.
    test::WriteFileBytes(file, row.Make());
    MciOpenParams open;
    open.DeviceType = row.Type;
    open.ElementName = file.c_str();
    const MciError result = mciSendCommandA(
        0, MCI_OPEN, MCI_WAIT | MCI_OPEN_ELEMENT | (row.Type != nullptr ? MCI_OPEN_TYPE : 0),
        &open);
    // For rows that must not open, the only accepted failure is MCIERR_INVALID_FILE, and nothing
    // else is tried on them.
    if (!row.Opens) {
      EXPECT_EQ(result, MCIERR_INVALID_FILE);
      continue;
    }
    // Uses ASSERT because playing or closing a device that did not open has no meaning; a failure
    // here ends the remaining rows.
    ASSERT_EQ(result, 0u);
    MciPlayParams play;
    // A file that opened must both play and close without error.
    EXPECT_EQ(mciSendCommandA(open.DeviceId, MCI_PLAY, MCI_WAIT, &play), 0u);
    MciGenericParams close;
    EXPECT_EQ(mciSendCommandA(open.DeviceId, MCI_CLOSE, MCI_WAIT, &close), 0u);
  }
}

} // namespace
} // namespace kinovaly
