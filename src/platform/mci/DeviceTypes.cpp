/*
 * Maps a device type name, or a file's extension, to the kind of sound that plays it, comparing
 * ASCII letters without regard to case. SoundKindOfDeviceType looks at the playable types first
 * and then at the names of absent hardware, so a known but absent type raises a different error
 * code from an unknown one. SoundKindOfFile strips the directories and matches the text after the
 * last dot.
 */
#include "DeviceTypes.h"

#include "MciCommandError.h"

#include <algorithm>
#include <array>
#include <string>

namespace kinovaly {

namespace {

// std::equal with both ranges is false when the lengths differ, so "wav" never matches "wave";
// only A to Z are folded, by adding 32.
bool SameText(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

struct NamedKind {
  std::string_view Name;
  SoundKind Kind;
};

constexpr std::array<NamedKind, 3> DeviceTypes{{
    {"WaveAudio", SoundKind::Wave},
    {"Sequencer", SoundKind::Midi},
    {"AVIVideo", SoundKind::AviSound},
}};

// Names of the device table for hardware that does not exist here.
constexpr std::array<std::string_view, 9> AbsentDeviceTypes{
    "CDAudio", "DAT", "DigitalVideo", "MMMovie", "Other", "Overlay", "Scanner", "VCR", "Videodisc"};

constexpr std::array<NamedKind, 7> Extensions{{
    {"wav", SoundKind::Wave},
    {"mid", SoundKind::Midi},
    {"midi", SoundKind::Midi},
    {"rmi", SoundKind::Midi},
    {"avi", SoundKind::AviSound},
    {"mp3", SoundKind::Mp3},
    {"ogg", SoundKind::Ogg},
}};

} // namespace

SoundKind SoundKindOfDeviceType(std::string_view name) {
  for (const auto& type : DeviceTypes) {
    if (SameText(type.Name, name)) {
      return type.Kind;
    }
  }
  for (const auto absent : AbsentDeviceTypes) {
    if (SameText(absent, name)) {
      throw EMciCommandError(MCIERR_DEVICE_NOT_INSTALLED,
                             "no " + std::string(absent) + " device is installed");
    }
  }
  throw EMciCommandError(MCIERR_INVALID_DEVICE_NAME,
                         "unknown device type '" + std::string(name) + "'");
}

SoundKind SoundKindOfFile(std::string_view fileName) {
  // Both slash and backslash count as separators, so "snd\a.WAV" gives "a.WAV" and then Wave. The
  // dot is searched in the bare name only, so a dot in a directory is ignored, and "x.tar.mid"
  // gives "mid".
  const std::size_t nameStart = fileName.find_last_of("/\\");
  const std::string_view bareName =
      nameStart == std::string_view::npos ? fileName : fileName.substr(nameStart + 1);
  const std::size_t dot = bareName.rfind('.');
  // A name ending in "." leaves an empty extension, which matches nothing and falls through to the
  // throw.
  if (dot != std::string_view::npos) {
    const std::string_view extension = bareName.substr(dot + 1);
    for (const auto& known : Extensions) {
      if (SameText(known.Name, extension)) {
        return known.Kind;
      }
    }
  }
  throw EMciCommandError(MCIERR_EXTENSION_NOT_FOUND,
                         "no device plays files like '" + std::string(bareName) + "'");
}

} // namespace kinovaly
