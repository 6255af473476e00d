/*
 * Plays one sound file through the single music channel of SDL2_mixer. Wave and AVI sound is
 * decoded into memory as WAV data and loaded from there, while MIDI, MP3 and Ogg are streamed from
 * the file. The devices share AudioOutput's MusicOwner, the device whose music is in the channel:
 * Play takes the channel over, Stop pauses it, and SeekToStart halts it and gives it up. The
 * position is the position saved at the last Stop plus the steady-clock time since Play.
 */
#include "SoundDevice.h"

#include "MciCommandError.h"
#include "SoundFiles.h"
#include "SoundTrackDecoder.h"
#include "StreamRWops.h"
#include "platform/core/FileStream.h"

#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace kinovaly {

namespace {

// Zero or negative seconds give 0; anything else is capped at 4e9 ms so it fits in 32 bits. For
// example, 2.5 s gives 2500.
std::uint32_t ToMilliseconds(double seconds) {
  return seconds <= 0 ? 0
                      : static_cast<std::uint32_t>(std::lround(std::min(seconds * 1000.0, 4e9)));
}

} // namespace

void SoundDevice::MusicFree::operator()(_Mix_Music* music) const { Mix_FreeMusic(music); }

SoundDevice::SoundDevice(AudioOutput& output, SoundKind kind, const std::filesystem::path& file)
    : output_(output), lease_(output.Acquire()) {
  Load(kind, file);
  lengthMs_ = ToMilliseconds(Mix_MusicDuration(music_.get()));
}

SoundDevice::~SoundDevice() {
  if (output_.MusicOwner == this) {
    Mix_HaltMusic();
    output_.MusicOwner = nullptr;
  }
}

void SoundDevice::Load(SoundKind kind, const std::filesystem::path& file) {
  switch (kind) {
  case SoundKind::Wave: LoadDecoded(file, "wav"); break;
  case SoundKind::AviSound: LoadDecoded(file, "avi"); break;
  case SoundKind::Midi: LoadStreamed(file, MUS_MID); break;
  case SoundKind::Mp3: LoadStreamed(file, MUS_MP3); break;
  case SoundKind::Ogg: LoadStreamed(file, MUS_OGG); break;
  }
}

void SoundDevice::LoadStreamed(const std::filesystem::path& file, int musicType) {
  // The type is given, never guessed from the name: SDL2_mixer would trust the extension.
  music_.reset(Mix_LoadMUSType_RW(MakeStreamRWops(OpenSoundFile(file)),
                                  static_cast<Mix_MusicType>(musicType), 1));
  if (!music_) {
    throw EMciCommandError(MCIERR_INVALID_FILE, file.string() + ": " + Mix_GetError());
  }
}

void SoundDevice::LoadDecoded(const std::filesystem::path& file, const char* container) {
  const auto input = OpenSoundFile(file);
  try {
    decoded_ = DecodeSoundTrack(*input, container, AudioOutputRate);
  } catch (const Exception& failure) {
    throw EMciCommandError(MCIERR_INVALID_FILE, file.string() + ": " + failure.what());
  }
  // decoded_ is kept as a member because SDL_RWFromConstMem reads the buffer in place and does not
  // copy it.
  SDL_RWops* memory = SDL_RWFromConstMem(decoded_.data(), static_cast<int>(decoded_.size()));
  music_.reset(Mix_LoadMUSType_RW(memory, MUS_WAV, 1));
  if (!music_) {
    throw EMciCommandError(MCIERR_INVALID_FILE, file.string() + ": " + Mix_GetError());
  }
}

void SoundDevice::Play() {
  // When the length is 0 the end test is skipped, and a sound that has ended stands at position 0,
  // so Play starts it again.
  if (IsPlaying() || (lengthMs_ > 0 && positionMs_ >= lengthMs_)) {
    return;
  }
  // The owner resumes its paused music where it stopped; otherwise the music restarts from the
  // beginning and then seeks to the saved position.
  if (output_.MusicOwner == this && Mix_PausedMusic()) {
    Mix_ResumeMusic();
  } else {
    // Stopping the previous owner pauses the channel and saves its position before Mix_PlayMusic
    // replaces its music.
    if (output_.MusicOwner != nullptr && output_.MusicOwner != this) {
      output_.MusicOwner->Stop();
    }
    if (Mix_PlayMusic(music_.get(), 0) != 0) {
      throw EMciCommandError(MCIERR_HARDWARE, std::string("cannot play: ") + Mix_GetError());
    }
    output_.MusicOwner = this;
    if (positionMs_ > 0) {
      // A format that cannot seek starts from its beginning.
      Mix_SetMusicPosition(positionMs_ / 1000.0);
    }
  }
  playing_ = true;
  startedAt_ = std::chrono::steady_clock::now();
}

void SoundDevice::Stop() {
  if (!IsPlaying()) {
    return;
  }
  positionMs_ = PositionMs();
  Mix_PauseMusic();
  playing_ = false;
}

void SoundDevice::SeekToStart() {
  if (output_.MusicOwner == this) {
    Mix_HaltMusic();
    output_.MusicOwner = nullptr;
  }
  playing_ = false;
  positionMs_ = 0;
}

bool SoundDevice::IsPlaying() {
  // A device that thinks it plays but has lost the channel, or whose music the mixer has finished,
  // counts as having played to its end.
  if (playing_ && !(output_.MusicOwner == this && Mix_PlayingMusic())) {
    playing_ = false;
    positionMs_ = lengthMs_; // it has played to its end
  }
  return playing_;
}

std::uint32_t SoundDevice::PositionMs() {
  if (!IsPlaying()) {
    return positionMs_;
  }
  const auto played = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - startedAt_);
  const auto position = positionMs_ + static_cast<std::uint64_t>(played.count());
  // The clock can run past the end before IsPlaying notices, so the position is clamped: position
  // 1000 plus 2500 played, with length 3000, gives 3000.
  return static_cast<std::uint32_t>(lengthMs_ > 0 ? std::min<std::uint64_t>(position, lengthMs_)
                                                  : std::min<std::uint64_t>(position, UINT32_MAX));
}

} // namespace kinovaly
