#pragma once
// The sound output that every open device plays through: SDL's audio device with SDL2_mixer's
// one music slot. It opens when the first device needs it and closes when the last one is
// gone, so a player that holds no sound holds no sound card either.
//
// Output is always AudioOutputRate Hz, AudioOutputChannels channels of signed 16-bit samples in
// the machine's byte order, whatever the files hold (SDL converts), so the stream that SDL's
// disk driver writes has one known layout. MIDI files play through SDL2_mixer's Timidity
// synthesiser with the freepats instruments, which stops when the last note has sounded; the
// FluidSynth backend is switched off because it goes on "playing" seconds of silence after
// the end of a file.

#include <utility>

namespace kinovaly {

inline constexpr int AudioOutputRate = 44100;
inline constexpr int AudioOutputChannels = 2;

class SoundDevice;

class AudioOutput {
public:
  // Keeps the output open while it lives.
  class Lease {
  public:
    Lease(Lease&& other) noexcept : output_(std::exchange(other.output_, nullptr)) {}
    Lease& operator=(Lease&&) = delete;
    ~Lease();

  private:
    friend class AudioOutput;
    explicit Lease(AudioOutput& output) : output_(&output) {}
    AudioOutput* output_;
  };

  AudioOutput() = default;
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Opens the output unless it is open; raises EMciCommandError(MCIERR_HARDWARE) when there is
  // no usable sound output (no audio driver, no sound card).
  Lease Acquire();

  // The device whose sound is in the music slot, playing or stopped in the middle; nullptr
  // when the slot is empty. Only one sound plays at a time.
  SoundDevice* MusicOwner = nullptr;

private:
  void Release();

  int users_ = 0;
};

} // namespace kinovaly
