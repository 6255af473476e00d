/*
 * Builds sound fixtures byte by byte and reads back what the sound output wrote to a file.
 * WriteToneWav, MidiOneNote and RmidOf lay out their RIFF and MIDI headers with the little-endian
 * and big-endian writers below. The malformed-sound cases patch these headers at fixed offsets, so
 * the layouts must not move. DiskAudio names a raw file for SDL's disk driver. Mono turns that
 * file's interleaved 16-bit frames into one channel, which FindSounds splits into loud stretches
 * and then measures.
 */
#include "AudioTestSupport.h"

#include "platform/mci/AudioOutput.h"

#include <cmath>
#include <numbers>
#include <sstream>

namespace kinovaly::test {

namespace {

// Writes little-endian, low byte first, as RIFF fields need: 0x12345678 in 4 bytes becomes 78 56
// 34 12.
void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

// Writes high byte first, as MIDI headers need: 480 in 2 bytes becomes 01 E0.
void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

// Byte by byte: GCC 12 at -O2 and above warns of an overflow, falsely, when a range of chars
// is inserted into a byte vector that is still empty.
void PutTag(std::vector<std::uint8_t>& out, std::string_view tag) {
  for (const char c : tag) {
    out.push_back(static_cast<std::uint8_t>(c));
  }
}

// Writes a MIDI variable-length number as 7-bit groups, most significant first, with 0x80 set on
// every group but the last. 384 (0x180) gives 83 00, and zero gives the single byte 00.
void PutVariableLength(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::vector<std::uint8_t> groups{static_cast<std::uint8_t>(value & 0x7F)};
  while ((value >>= 7) != 0) {
    groups.insert(groups.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
  }
  out.insert(out.end(), groups.begin(), groups.end());
}

// One output frame holds a 16-bit sample for each output channel.
constexpr int BytesPerFrame = AudioOutputChannels * 2;

} // namespace

void WriteToneWav(const std::filesystem::path& path, int ms, int rate, int channels,
                  double frequency) {
  // Multiplies in 64 bits so that rate * ms cannot overflow int; 22050 Hz for 200 ms gives 4410
  // frames.
  const int frames = static_cast<int>(static_cast<std::int64_t>(rate) * ms / 1000);
  // Two bytes per sample per channel.
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * channels * 2);
  std::vector<std::uint8_t> file;
  PutTag(file, "RIFF");
  // The RIFF size counts everything after its own 8 bytes: the 36 header bytes that follow, plus
  // the samples.
  Put(file, 36 + dataBytes, 4);
  PutTag(file, "WAVEfmt ");
  // The fmt chunk is 16 bytes long. It holds format 1 (PCM), the channel count at byte 22, the
  // rate at 24, bytes per second, bytes per frame, and bits per sample at 34. The data size then
  // lands at byte 40.
  Put(file, 16, 4);
  Put(file, 1, 2);
  Put(file, static_cast<std::uint32_t>(channels), 2);
  Put(file, static_cast<std::uint32_t>(rate), 4);
  Put(file, static_cast<std::uint32_t>(rate * channels * 2), 4);
  Put(file, static_cast<std::uint32_t>(channels * 2), 2);
  Put(file, 16, 2);
  PutTag(file, "data");
  Put(file, dataBytes, 4);
  for (int i = 0; i < frames; ++i) {
    // Every channel of a frame gets the same sample of the sine, taken at time i / rate.
    const double value = ToneAmplitude * std::sin(2 * std::numbers::pi * frequency * i / rate);
    for (int c = 0; c < channels; ++c) {
      // The sample is rounded, then passed through int16 to uint16 so that negative samples keep
      // their two's complement bit pattern when Put shifts them.
      Put(file, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value))), 2);
    }
  }
  WriteFileBytes(path, file);
}

std::vector<std::uint8_t> MidiOneNote(int ms) {
  constexpr int TicksPerQuarter = 480; // at 500000 µs a quarter: 960 ticks a second
  std::vector<std::uint8_t> events;
  PutVariableLength(events, 0);
  events.insert(events.end(), {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}); // tempo 500000 µs
  PutVariableLength(events, 0);
  events.insert(events.end(), {0xC0, 0x00}); // piano
  PutVariableLength(events, 0);
  events.insert(events.end(), {0x90, 60, 110}); // middle C on
  // Delta time before the note off, in ticks: 400 ms becomes 384 ticks.
  PutVariableLength(events, static_cast<std::uint32_t>(ms * 960 / 1000));
  // Note off for the same key on channel 0, after that delta.
  events.insert(events.end(), {0x80, 60, 0});
  PutVariableLength(events, 0);
  events.insert(events.end(), {0xFF, 0x2F, 0x00}); // end of track

  // Header layout: chunk length 6, format 0, one track, then the ticks per quarter. The track's
  // length field starts at byte 18 and the events at byte 22.
  std::vector<std::uint8_t> file;
  PutTag(file, "MThd");
  PutBigEndian(file, 6, 4);
  PutBigEndian(file, 0, 2);
  PutBigEndian(file, 1, 2);
  PutBigEndian(file, TicksPerQuarter, 2);
  PutTag(file, "MTrk");
  PutBigEndian(file, static_cast<std::uint32_t>(events.size()), 4);
  file.insert(file.end(), events.begin(), events.end());
  return file;
}

std::vector<std::uint8_t> RmidOf(const std::vector<std::uint8_t>& midi) {
  // A RIFF chunk body is padded to an even size, while its size field keeps the true length: 41
  // bytes of MIDI take 42.
  const std::uint32_t padded = static_cast<std::uint32_t>(midi.size() + midi.size() % 2);
  std::vector<std::uint8_t> file;
  PutTag(file, "RIFF");
  // The RIFF size covers the RMID form tag, the data chunk's 8-byte header and the padded body.
  Put(file, 4 + 8 + padded, 4);
  PutTag(file, "RMIDdata");
  Put(file, static_cast<std::uint32_t>(midi.size()), 4);
  file.insert(file.end(), midi.begin(), midi.end());
  // Total is the 20 header bytes plus the padded body; when the MIDI size is odd, this adds the
  // zero pad byte. The data chunk's size field sits at byte 16.
  file.resize(20 + padded);
  return file;
}

bool RunFfmpeg(const std::vector<std::string>& arguments, const std::filesystem::path& log) {
  // -nostdin keeps ffmpeg from reading standard input, -v error limits its messages to errors, and
  // -y overwrites an existing output.
  std::vector<std::string> command{"ffmpeg", "-nostdin", "-v", "error", "-y"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  // Success means RunProgram returned an exit code of 0.
  return RunProgram(command, {}, log) == 0;
}

bool MakeAviWithTone(const std::filesystem::path& path, int ms, const std::string& audioCodec) {
  // ffmpeg takes the length in seconds, so 300 ms becomes "0.300000".
  const std::string seconds = std::to_string(ms / 1000.0);
  return RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=32x24:rate=10", "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=22050", "-t", seconds, "-c:v", "rawvideo",
                    "-pix_fmt", "bgr24", "-c:a", audioCodec, path.string()},
                   path.string() + ".log");
}

// file_ is declared before the two ScopedEnv members, so it is built first and output_ can take
// its c_str.
DiskAudio::DiskAudio(std::string_view name)
    : file_(ScratchDir() / (std::string(name) + ".raw")), driver_("SDL_AUDIODRIVER", "disk"),
      output_("SDL_DISKAUDIOFILE", file_.c_str()) {
  // Removes any file a former run left, so FramesWritten and Mono see only this run's output.
  std::filesystem::remove(file_);
}

std::int64_t DiskAudio::FramesWritten() const {
  std::error_code error;
  const auto size = std::filesystem::file_size(file_, error);
  // A missing file reads as 0 frames rather than throwing. A partial last frame is dropped by the
  // integer division.
  return error ? 0 : static_cast<std::int64_t>(size) / BytesPerFrame;
}

std::vector<std::int16_t> DiskAudio::Mono() const {
  const auto bytes = ReadFileBytes(file_);
  std::vector<std::int16_t> mono;
  mono.reserve(bytes.size() / BytesPerFrame);
  // Reads only whole frames. Each sample is little-endian and is read as int16 to keep its sign.
  for (std::size_t at = 0; at + BytesPerFrame <= bytes.size(); at += BytesPerFrame) {
    // Summed in int, so two full-scale samples cannot overflow.
    int sum = 0;
    for (int c = 0; c < AudioOutputChannels; ++c) {
      sum += static_cast<std::int16_t>(bytes[at + 2 * c] | bytes[at + 2 * c + 1] << 8);
    }
    mono.push_back(static_cast<std::int16_t>(sum / AudioOutputChannels));
  }
  return mono;
}

double FramesToMs(std::int64_t frames) { return frames * 1000.0 / AudioOutputRate; }

// Rounded to the nearest frame.
std::int64_t MsToFrames(double ms) { return std::llround(ms * AudioOutputRate / 1000); }

std::vector<HeardSound> FindSounds(const std::vector<std::int16_t>& mono, int threshold,
                                   int maxGapMs) {
  const std::int64_t maxGap = MsToFrames(maxGapMs);
  std::vector<HeardSound> sounds;
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(mono.size()); ++i) {
    if (std::abs(mono[i]) <= threshold) {
      continue;
    }
    // A loud sample more than maxGap frames after the previous loud one starts a new sound;
    // otherwise it extends the current sound. With a gap of 10 frames, loud samples at 0, 5 and 20
    // give two sounds: 0..5 and 20..20.
    if (sounds.empty() || i - sounds.back().Last > maxGap) {
      sounds.push_back({i, i});
    }
    sounds.back().Last = i;
  }
  for (auto& sound : sounds) {
    double energy = 0;
    int crossings = 0;
    // Quiet samples inside the stretch count toward the RMS. A crossing is a change of sign from
    // the previous sample.
    for (std::int64_t i = sound.First; i <= sound.Last; ++i) {
      energy += static_cast<double>(mono[i]) * mono[i];
      crossings += i > sound.First && (mono[i - 1] < 0) != (mono[i] < 0);
    }
    const double frames = static_cast<double>(sound.Last - sound.First + 1);
    sound.Rms = std::sqrt(energy / frames);
    // Two sign changes make one cycle, so 880 changes over one second give 440 Hz.
    sound.Frequency = crossings / 2.0 / (frames / AudioOutputRate);
  }
  return sounds;
}

std::string Describe(const std::vector<HeardSound>& sounds) {
  std::ostringstream text;
  text << sounds.size() << " sound(s):";
  for (const auto& sound : sounds) {
    text << " [from " << FramesToMs(sound.First) << " ms, " << sound.LengthMs() << " ms long, rms "
         << sound.Rms << ", " << sound.Frequency << " Hz]";
  }
  return text.str();
}

} // namespace kinovaly::test
