#pragma once
// The settings of each saver in the current user's registry: the animation period ("Timer
// Interval"), the sound countdown ("Play Sound") and the flag that the file passed its
// self-check ("CRC Checked"), all stored as text, under
// "SOFTWARE\Qorvix\Screen Savers\" + the saver's file name without its extension.
//
// Which run modes read and write them:
//   mode                read at scene load           written at the end / on OK
//   0 demo              nothing                      nothing
//   1 preview           Timer Interval, Play Sound   CRC Checked
//   2 saver             Timer Interval, Play Sound   CRC Checked; Play Sound if sound failed
//   3 settings          Timer Interval, Play Sound   Timer Interval, Play Sound (10 or 0)
//   4 change password   nothing                      nothing
//   5 settings, no save Timer Interval, Play Sound   nothing
//   6 full-screen test  nothing                      nothing
// "CRC Checked" is read in every mode, by the self-check.

#include <cstdint>
#include <string>
#include <string_view>

namespace kinovaly {

inline constexpr std::string_view SettingsKeyPrefix = "SOFTWARE\\Qorvix\\Screen Savers\\";

// The key of the saver file at `ownPath`: a file /usr/share/savers/Aquarium.scr keeps its
// settings in "SOFTWARE\Qorvix\Screen Savers\Aquarium".
std::string SettingsKeyPath(std::string_view ownPath);

// The fields of the scene that the settings fill and store, and the media player's sticky
// failure flag, which a saver run reads at its end.
struct SceneSettings {
  std::int32_t& TimerInterval;
  bool& SoundOn;
  bool MediaPlayerFailed = false;
};

// The settings read at the end of loading a scene, for Host().RunMode and Host().OwnPath.
// A missing key changes nothing; an absent value or one that is not an integer leaves the
// default (the scene's own TimerInterval, a count of 10). Fills Host().PlaySoundCount. A
// value stored with another type than text raises ERegistryException, after the values read
// before it have been taken.
void ReadSettings(SceneSettings scene);

// Stores the settings at the end of a run or on OK in the settings dialog. A key that cannot
// be created loses the settings silently; a write that fails is reported on standard error.
void SaveSettings(SceneSettings scene);

// Whether "CRC Checked" says the saver file passed its self-check before. Anything that
// cannot be read counts as not checked.
bool SettingsSayFileChecked();

} // namespace kinovaly
