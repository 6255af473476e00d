#include "MidiSynthesis.h"

#include "platform/core/Errors.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace kinovaly {

namespace {

// Where Debian's sound font packages put a General MIDI font; the first that exists is used.
constexpr const char* SoundFonts[] = {"/usr/share/sounds/sf2/default-GM.sf2",
                                      "/usr/share/sounds/sf2/TimGM6mb.sf2",
                                      "/usr/share/sounds/sf2/FluidR3_GM.sf2"};

// The largest MIDI file read into memory.
constexpr std::int64_t MaxMidiFileBytes = 16 << 20;
// Samples rendered at a time.
constexpr int BlockFrames = 1024;
// After the last event, notes and echoes are given this long to die away.
constexpr int TailSeconds = 3;
// Quieter than this counts as silence at the end.
constexpr int SilenceLevel = 8;

struct SettingsFree {
  void operator()(fluid_settings_t* settings) const { delete_fluid_settings(settings); }
};
struct SynthFree {
  void operator()(fluid_synth_t* synth) const { delete_fluid_synth(synth); }
};
struct PlayerFree {
  void operator()(fluid_player_t* player) const { delete_fluid_player(player); }
};

void QuietLog(int, const char*, void*) {}

const char* FindSoundFont() {
  for (const char* font : SoundFonts) {
    std::error_code error;
    if (std::filesystem::exists(font, error)) {
      return font;
    }
  }
  throw Exception("no General MIDI sound font (install timgm6mb-soundfont)");
}

// The standard MIDI file inside a RIFF RMID wrapper, or the bytes as they are.
std::vector<std::uint8_t> StandardMidi(std::vector<std::uint8_t> bytes) {
  if (bytes.size() >= 20 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
      std::memcmp(bytes.data() + 8, "RMID", 4) == 0) {
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
      std::uint32_t size = 0;
      std::memcpy(&size, bytes.data() + at + 4, 4);
      if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
        const std::size_t end = std::min(bytes.size(), at + 8 + size);
        return std::vector<std::uint8_t>(bytes.begin() + at + 8, bytes.begin() + end);
      }
      at += 8 + size + (size & 1);
    }
  }
  return bytes;
}

// A standard MIDI file begins with its header chunk, of at least 6 bytes, and goes on with
// its first track chunk; FluidSynth would take anything else for an empty song.
bool HasTracks(const std::vector<std::uint8_t>& file) {
  if (file.size() < 8 || std::memcmp(file.data(), "MThd", 4) != 0) {
    return false;
  }
  const std::uint64_t headerSize =
      std::uint64_t{file[4]} << 24 | std::uint64_t{file[5]} << 16 | file[6] << 8 | file[7];
  const std::uint64_t track = 8 + headerSize;
  return headerSize >= 6 && track + 8 <= file.size() &&
         std::memcmp(file.data() + track, "MTrk", 4) == 0;
}

} // namespace

std::vector<std::int16_t> SynthesizeMidi(Stream& input, int rate, std::size_t maxPcmBytes) {
  if (input.Size() > MaxMidiFileBytes) {
    throw Exception("the MIDI file is larger than " + std::to_string(MaxMidiFileBytes) + " bytes");
  }
  input.SetPosition(0);
  std::vector<std::uint8_t> file(static_cast<std::size_t>(input.Size()));
  input.ReadBuffer(file.data(), file.size());
  file = StandardMidi(std::move(file));
  if (!HasTracks(file)) {
    throw Exception("not a MIDI file");
  }

  for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
    fluid_set_log_function(level, QuietLog, nullptr);
  }
  std::unique_ptr<fluid_settings_t, SettingsFree> settings(new_fluid_settings());
  fluid_settings_setnum(settings.get(), "synth.sample-rate", rate);
  fluid_settings_setnum(settings.get(), "synth.gain", 0.6);
  // The song's time follows the samples rendered, not the clock.
  fluid_settings_setstr(settings.get(), "player.timing-source", "sample");
  fluid_settings_setint(settings.get(), "synth.lock-memory", 0);
  std::unique_ptr<fluid_synth_t, SynthFree> synth(new_fluid_synth(settings.get()));
  if (!synth || fluid_synth_sfload(synth.get(), FindSoundFont(), 1) == FLUID_FAILED) {
    throw Exception("the General MIDI sound font cannot be loaded");
  }
  std::unique_ptr<fluid_player_t, PlayerFree> player(new_fluid_player(synth.get()));
  if (!player || fluid_player_add_mem(player.get(), file.data(), file.size()) != FLUID_OK ||
      fluid_player_play(player.get()) != FLUID_OK) {
    throw Exception("the MIDI file cannot be played");
  }

  const std::size_t maxSamples = maxPcmBytes / sizeof(std::int16_t);
  std::vector<std::int16_t> samples;
  std::int64_t tail = -1; // frames still to render once the song has ended
  while (tail != 0) {
    if (tail < 0 && fluid_player_get_status(player.get()) != FLUID_PLAYER_PLAYING) {
      tail = std::int64_t{TailSeconds} * rate;
    }
    const int frames =
        tail < 0 ? BlockFrames : static_cast<int>(std::min<std::int64_t>(tail, BlockFrames));
    if (samples.size() + 2 * std::size_t(frames) > maxSamples) {
      throw Exception("the MIDI file plays longer than a sound may last");
    }
    const std::size_t at = samples.size();
    samples.resize(at + 2 * std::size_t(frames));
    if (fluid_synth_write_s16(synth.get(), frames, samples.data() + at, 0, 2, samples.data() + at,
                              1, 2) != FLUID_OK) {
      throw Exception("the MIDI file cannot be rendered");
    }
    if (tail > 0) {
      tail -= frames;
    }
  }
  // The tail ends where the sound has died away.
  std::size_t end = samples.size();
  while (end >= 2 && std::abs(samples[end - 1]) <= SilenceLevel &&
         std::abs(samples[end - 2]) <= SilenceLevel) {
    end -= 2;
  }
  samples.resize(end);
  return samples;
}

} // namespace kinovaly
