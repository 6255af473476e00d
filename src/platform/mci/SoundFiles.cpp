/*
 * Gives the sound a device plays either as an open stream or as whole decoded samples.
 * DecodeSoundFile opens the file through OpenSoundFile, sends MIDI to the synthesiser and every
 * other kind through DecodeSoundTrack, whose wave image StereoSamples unpacks. Library failures
 * other than MCI errors become MCIERR_INVALID_FILE.
 */
#include "SoundFiles.h"

#include "MciCommandError.h"
#include "MidiSynthesis.h"
#include "SoundTrackDecoder.h"
#include "WaveFormat.h"

#include "platform/core/FileStream.h"

#include <cstring>

namespace kinovaly {

namespace {

// Midi gets no container, because DecodeSoundFile synthesises it instead of calling
// DecodeSoundTrack.
const char* ContainerOf(SoundKind kind) {
  switch (kind) {
  case SoundKind::Wave: return "wav";
  case SoundKind::AviSound: return "avi";
  case SoundKind::Mp3: return "mp3";
  case SoundKind::Ogg: return "ogg";
  case SoundKind::Midi: break;
  }
  return nullptr;
}

// The samples of a wave image that DecodeSoundTrack made (mono or stereo), in stereo.
std::vector<std::int16_t> StereoSamples(const std::vector<std::uint8_t>& wave) {
  // Byte 22 is the channel count as WriteWaveHeader lays it out, after 20 bytes of tags, sizes and
  // format; an image too short to hold it counts as 0 channels and is returned unchanged.
  const int channels = wave.size() > 22 ? wave[22] : 0;
  const std::size_t count = (wave.size() - std::min(wave.size(), WaveHeaderSize)) / 2;
  std::vector<std::int16_t> samples(count);
  if (count > 0) {
    std::memcpy(samples.data(), wave.data() + WaveHeaderSize, count * 2);
  }
  if (channels != 1) {
    return samples;
  }
  std::vector<std::int16_t> stereo(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    stereo[2 * i] = stereo[2 * i + 1] = samples[i];
  }
  return stereo;
}

} // namespace

std::unique_ptr<Stream> OpenSoundFile(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) {
    throw EMciCommandError(MCIERR_FILE_NOT_FOUND, "no file " + file.string());
  }
  try {
    return std::make_unique<FileStream>(FileStream::OpenRead(file));
  } catch (const EStreamError& failure) {
    throw EMciCommandError(MCIERR_INVALID_FILE, failure.what());
  }
}

std::vector<std::int16_t> DecodeSoundFile(SoundKind kind, const std::filesystem::path& file,
                                          int rate) {
  const std::unique_ptr<Stream> input = OpenSoundFile(file);
  try {
    if (kind == SoundKind::Midi) {
      return SynthesizeMidi(*input, rate);
    }
    return StereoSamples(DecodeSoundTrack(*input, ContainerOf(kind), rate));
  } catch (const EMciCommandError&) {
    throw;
  } catch (const Exception& failure) {
    throw EMciCommandError(MCIERR_INVALID_FILE, file.string() + ": " + failure.what());
  }
}

} // namespace kinovaly
