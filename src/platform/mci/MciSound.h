#pragma once
// What a device of the media control interface plays: one sound file, with the platform's
// device behaviour. Play starts from the current position and goes on in the background; Stop
// halts it and keeps the position, so the next Play goes on from there; a sound that has
// played to its end stands at its end (position = length) and Play then plays nothing until a
// seek to the start. Only one sound plays at a time: Play stops the sound of another device.
//
// The sound output plays it (SoundDevice); kinovaly-tool export renders it into a film's
// sound track instead (OfflineSoundMix).

#include "DeviceTypes.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace kinovaly {

class MciSound {
public:
  MciSound() = default;
  MciSound(const MciSound&) = delete;
  MciSound& operator=(const MciSound&) = delete;
  virtual ~MciSound() = default;

  // Raises EMciCommandError(MCIERR_HARDWARE) when the sound cannot start.
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual void SeekToStart() = 0;
  virtual bool IsPlaying() = 0;
  virtual std::uint32_t PositionMs() = 0;
  // 0 when the format does not tell.
  virtual std::uint32_t LengthMs() const = 0;
};

// Loads a sound file of a kind; raises EMciCommandError (MCIERR_HARDWARE without sound output,
// MCIERR_FILE_NOT_FOUND, MCIERR_INVALID_FILE when the file is not of its kind).
using SoundOpener =
    std::function<std::unique_ptr<MciSound>(SoundKind kind, const std::filesystem::path& file)>;

} // namespace kinovaly
