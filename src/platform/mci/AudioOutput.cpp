#include "AudioOutput.h"

#include "MciCommandError.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kinovaly {

namespace {

// The instrument set of the freepats package.
constexpr const char* FreepatsConfig = "/etc/timidity/freepats.cfg";

// Samples per channel in one mixing buffer: about 23 ms, the delay between the mixer and the
// sound card.
constexpr int MixBufferFrames = 1024;

void ChooseMidiSynthesiser() {
  SDL_SetHintWithPriority("SDL_MIXER_DISABLE_FLUIDSYNTH", "1", SDL_HINT_OVERRIDE);
  // A configuration the user names in TIMIDITY_CFG wins.
  if (std::getenv("TIMIDITY_CFG") == nullptr && std::filesystem::exists(FreepatsConfig)) {
    Mix_SetTimidityCfg(FreepatsConfig);
  }
}

void Open() {
  ChooseMidiSynthesiser();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    throw EMciCommandError(MCIERR_HARDWARE, std::string("no sound output: ") + SDL_GetError());
  }
  // A format the libraries cannot load just fails its own files later.
  Mix_Init(MIX_INIT_MID | MIX_INIT_MP3 | MIX_INIT_OGG);
  if (Mix_OpenAudioDevice(AudioOutputRate, AUDIO_S16SYS, AudioOutputChannels, MixBufferFrames,
                          nullptr, 0) != 0) {
    const std::string reason = Mix_GetError();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    throw EMciCommandError(MCIERR_HARDWARE, "no sound output: " + reason);
  }
}

void Close() {
  Mix_HaltMusic();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace

AudioOutput::Lease::~Lease() {
  if (output_ != nullptr) {
    output_->Release();
  }
}

AudioOutput::Lease AudioOutput::Acquire() {
  if (users_ == 0) {
    Open();
  }
  ++users_;
  return Lease(*this);
}

void AudioOutput::Release() {
  if (--users_ == 0) {
    MusicOwner = nullptr;
    Close();
  }
}

} // namespace kinovaly
