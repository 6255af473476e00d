#pragma once
// Sound fixtures and a look at what SDL's disk audio driver wrote, for the tests of the media
// control interface and of the media player.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/TestSupport.h"

namespace kinovaly::test {

// A RIFF WAVE file of 16-bit PCM holding a sine tone at half of full scale.
void WriteToneWav(const std::filesystem::path& path, int ms, int rate = 22050, int channels = 1,
                  double frequency = 440.0);
inline constexpr double ToneAmplitude = 0.5 * 32767;

// A standard MIDI file (format 0, 120 beats a minute) that sounds one piano note for `ms`.
std::vector<std::uint8_t> MidiOneNote(int ms);
// A standard MIDI file in a RIFF RMID wrapper.
std::vector<std::uint8_t> RmidOf(const std::vector<std::uint8_t>& midi);

// Runs the ffmpeg command-line tool quietly with these arguments, overwriting its output;
// false when it failed (its messages are in `log`).
bool RunFfmpeg(const std::vector<std::string>& arguments, const std::filesystem::path& log);

// An AVI clip of `ms` with a tiny raw video stream and a sound track of a 440 Hz tone (at
// 1/8 of full scale) in the given ffmpeg audio codec (pcm_u8, pcm_s16le, adpcm_ms, ...).
bool MakeAviWithTone(const std::filesystem::path& path, int ms, const std::string& audioCodec);

// Points SDL's disk audio driver at a fresh file in the scratch directory while it lives. SDL
// reads these settings when the sound output opens.
class DiskAudio {
public:
  explicit DiskAudio(std::string_view name);

  const std::filesystem::path& File() const { return file_; }
  // Frames (one sample per channel) in the file so far.
  std::int64_t FramesWritten() const;
  // The whole output as one channel: the average of the channels of each frame.
  std::vector<std::int16_t> Mono() const;

private:
  std::filesystem::path file_;
  ScopedEnv driver_;
  ScopedEnv output_;
};

double FramesToMs(std::int64_t frames);
std::int64_t MsToFrames(double ms);

// A stretch of the output louder than a threshold, with no quiet gap longer than the one given.
struct HeardSound {
  std::int64_t First = 0; // frame of the first loud sample
  std::int64_t Last = 0;  // frame of the last loud sample
  double Rms = 0;         // over First..Last
  double Frequency = 0;   // from the zero crossings, in Hz

  double LengthMs() const { return FramesToMs(Last - First + 1); }
};

std::vector<HeardSound> FindSounds(const std::vector<std::int16_t>& mono, int threshold = 300,
                                   int maxGapMs = 30);

// For failure messages.
std::string Describe(const std::vector<HeardSound>& sounds);

} // namespace kinovaly::test
