#pragma once
// Decodes the sound track of a file with FFmpeg into the image of a RIFF WAVE file of 16-bit
// PCM at the rate of the sound output, which SDL2_mixer plays from memory. This is how the sound
// of AVI clips plays (SDL2_mixer cannot read AVI files), and how wave files play: SDL2_mixer
// knows few of their codecs (no ADPCM, no GSM), divides by the fields of their headers without
// checking them, and loses the last buffer of any sound it has to resample.

#include "platform/core/Stream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kinovaly {

// The most decoded sound one file may give: about twelve minutes at 44100 Hz in stereo.
inline constexpr std::size_t MaxDecodedSoundBytes = std::size_t{128} << 20;

// Reads `input` as a file of FFmpeg's container format `container` ("avi", "wav") and decodes
// its first audio stream, resampled to `rate`, in mono, or in stereo for two or more channels
// (more are mixed down). Raises Exception when the bytes are not such a file, it has no audio
// stream, its sample rate is not from 1000 to 384000 Hz, nothing of it can be decoded, or the
// sound would take more than maxPcmBytes.
// Packets that fail to decode are left out.
std::vector<std::uint8_t> DecodeSoundTrack(Stream& input, const char* container, int rate,
                                           std::size_t maxPcmBytes = MaxDecodedSoundBytes);

} // namespace kinovaly
