/*
 * Writes the RIFF WAVE header of 16-bit PCM field by field, each helper writing little-endian and
 * returning the position just after what it wrote.
 */
#include "WaveFormat.h"

#include <cstring>

namespace kinovaly {

namespace {

std::uint8_t* Put32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    *out++ = static_cast<std::uint8_t>(value >> (8 * i));
  }
  return out;
}

std::uint8_t* Put16(std::uint8_t* out, std::uint16_t value) {
  *out++ = static_cast<std::uint8_t>(value);
  *out++ = static_cast<std::uint8_t>(value >> 8);
  return out;
}

std::uint8_t* PutTag(std::uint8_t* out, const char (&tag)[5]) {
  std::memcpy(out, tag, 4);
  return out + 4;
}

} // namespace

void WriteWaveHeader(std::uint8_t* header, int channels, int sampleRate, std::size_t dataBytes) {
  constexpr int BytesPerSample = 2;
  const auto blockAlign = static_cast<std::uint16_t>(channels * BytesPerSample);
  std::uint8_t* out = PutTag(header, "RIFF");
  // The RIFF size counts everything after its own first 8 bytes, so it is 36 + dataBytes.
  out = Put32(out, static_cast<std::uint32_t>(WaveHeaderSize - 8 + dataBytes));
  out = PutTag(out, "WAVE");
  out = PutTag(out, "fmt ");
  // 16 is the size of the fmt chunk body that follows.
  out = Put32(out, 16);
  out = Put16(out, 1); // PCM
  out = Put16(out, static_cast<std::uint16_t>(channels));
  out = Put32(out, static_cast<std::uint32_t>(sampleRate));
  // Bytes per second; e.g. stereo at 44100 Hz has a block of 4 and 176400 bytes per second.
  out = Put32(out, static_cast<std::uint32_t>(sampleRate) * blockAlign);
  out = Put16(out, blockAlign);
  out = Put16(out, BytesPerSample * 8);
  out = PutTag(out, "data");
  Put32(out, static_cast<std::uint32_t>(dataBytes));
}

} // namespace kinovaly
