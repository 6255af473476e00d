#pragma once
// Which kind of sound an open command asks for: by the device type name it gives, or, when it
// gives none, by the extension of the file, as the platform's device table maps them.

#include <string_view>

namespace kinovaly {

enum class SoundKind {
  Wave,     // RIFF WAVE file ("WaveAudio")
  Midi,     // standard MIDI file, plain or in a RIFF RMID wrapper ("Sequencer")
  AviSound, // the sound track of an AVI file ("AVIVideo")
  Mp3,      // by extension only
  Ogg,      // by extension only
};

// Names are compared without regard to case. Raises EMciCommandError: a name of the device
// table that has no device here is MCIERR_DEVICE_NOT_INSTALLED, any other name
// MCIERR_INVALID_DEVICE_NAME.
SoundKind SoundKindOfDeviceType(std::string_view name);

// wav; mid, midi, rmi; avi; mp3; ogg. Raises EMciCommandError(MCIERR_EXTENSION_NOT_FOUND)
// for any other extension or none.
SoundKind SoundKindOfFile(std::string_view fileName);

} // namespace kinovaly
