#pragma once
// The header of a RIFF WAVE file of 16-bit PCM samples.

#include <cstddef>
#include <cstdint>

namespace kinovaly {

inline constexpr std::size_t WaveHeaderSize = 44;

// Writes the WaveHeaderSize bytes that come before `dataBytes` bytes of interleaved samples.
void WriteWaveHeader(std::uint8_t* header, int channels, int sampleRate, std::size_t dataBytes);

} // namespace kinovaly
