#pragma once
// One open device on the sound output: a sound file loaded into SDL2_mixer, with the
// behaviour of MciSound.
//
// The device reports playing while its sound is being mixed into the output, which is ahead of
// what is heard by one mixing buffer (about 23 ms). The position runs with the clock from the
// moment play starts, close to what has been heard; the mixer's own position runs ahead of that
// by the samples it has buffered.

#include "AudioOutput.h"
#include "DeviceTypes.h"
#include "MciSound.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

struct _Mix_Music;

namespace kinovaly {

class SoundDevice : public MciSound {
public:
  // Loads the file; raises EMciCommandError (MCIERR_HARDWARE without sound output,
  // MCIERR_FILE_NOT_FOUND, MCIERR_INVALID_FILE when the file is not of its kind).
  SoundDevice(AudioOutput& output, SoundKind kind, const std::filesystem::path& file);
  ~SoundDevice() override;

  void Play() override;
  void Stop() override;
  void SeekToStart() override;
  bool IsPlaying() override;
  std::uint32_t PositionMs() override;
  std::uint32_t LengthMs() const override { return lengthMs_; }

private:
  struct MusicFree {
    void operator()(_Mix_Music* music) const;
  };

  void Load(SoundKind kind, const std::filesystem::path& file);
  // Read by SDL2_mixer from the file as it plays.
  void LoadStreamed(const std::filesystem::path& file, int musicType);
  // Decoded with FFmpeg into memory first.
  void LoadDecoded(const std::filesystem::path& file, const char* container);

  AudioOutput& output_;
  AudioOutput::Lease lease_;
  std::vector<std::uint8_t> decoded_; // a decoded sound that music_ reads; outlives it
  std::unique_ptr<_Mix_Music, MusicFree> music_;
  std::uint32_t lengthMs_ = 0;   // 0 when the format does not tell
  std::uint32_t positionMs_ = 0; // where the sound stands while it does not play, or started
  bool playing_ = false;
  std::chrono::steady_clock::time_point startedAt_; // of the current play
};

} // namespace kinovaly
