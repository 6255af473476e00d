#pragma once
// Opening the sound file a device plays, and decoding a whole one into samples.

#include "DeviceTypes.h"

#include "platform/core/Stream.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace kinovaly {

// Raises EMciCommandError: MCIERR_FILE_NOT_FOUND when there is no such file,
// MCIERR_INVALID_FILE when it cannot be read.
std::unique_ptr<Stream> OpenSoundFile(const std::filesystem::path& file);

// The whole sound of a file as interleaved 16-bit stereo samples at `rate`: wave, AVI, MP3
// and Ogg files decoded with FFmpeg, MIDI files synthesised (SynthesizeMidi). Raises
// EMciCommandError as OpenSoundFile, and MCIERR_INVALID_FILE when the file is not of its kind.
std::vector<std::int16_t> DecodeSoundFile(SoundKind kind, const std::filesystem::path& file,
                                          int rate);

} // namespace kinovaly
