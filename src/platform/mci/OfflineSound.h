#pragma once
// Sound rendered offline, for a film of a scene: devices that play along the tick count, which
// the caller drives (a ScopedTickSource that advances with the film), and a sound track that
// mixes what they played, when they played it, as it would have been heard. Each file is
// decoded whole when it is opened (MIDI files synthesised), so its length is known at once.
//
// An AudioMciDriver given Opener() carries the commands out as on the sound output: device
// ids, time formats, one sound at a time, a sound that has played to its end stops.

#include "MciSound.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kinovaly {

// The track's rate: interleaved 16-bit stereo samples.
inline constexpr int OfflineSoundRate = 44100;

class OfflineSoundMix {
public:
  // The track starts at the tick count of now.
  OfflineSoundMix();
  ~OfflineSoundMix();
  OfflineSoundMix(const OfflineSoundMix&) = delete;
  OfflineSoundMix& operator=(const OfflineSoundMix&) = delete;

  // Opens sounds that play into this track; they may outlive it (and then play into nothing).
  SoundOpener Opener();

  // The track from where the last call ended up to the tick count of now.
  std::vector<std::int16_t> TakeUntilNow();

  struct State;

private:
  std::shared_ptr<State> state_;
};

} // namespace kinovaly
