#pragma once
// MIDI files rendered offline by FluidSynth with the General MIDI sound font the setup installs
// (TimGM6mb), for sound tracks that do not play in real time. The player plays MIDI live
// through SDL2_mixer instead (AudioOutput.h).

#include "SoundTrackDecoder.h"

#include "platform/core/Stream.h"

#include <cstdint>
#include <vector>

namespace kinovaly {

// Renders a standard MIDI file (also in a RIFF RMID wrapper) from `input` as interleaved 16-bit
// stereo samples at `rate`, until its last note has died away. Raises Exception when there is
// no sound font, the bytes are not a MIDI file, or the sound would take more than
// maxPcmBytes.
std::vector<std::int16_t> SynthesizeMidi(Stream& input, int rate,
                                         std::size_t maxPcmBytes = MaxDecodedSoundBytes);

} // namespace kinovaly
