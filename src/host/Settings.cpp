/*
 * Reads and writes each saver's registry values, according to the run mode, under a key made from
 * the saver file's name. ReadSettings writes the scene's period and sound switch through the
 * references in SceneSettings and keeps the sound countdown in HostState. SaveSettings writes back
 * what the mode allows, and SettingsSayFileChecked serves the self-check. Integers are stored as
 * decimal text and parsed back with TextToInt.
 */
#include "Settings.h"

#include "ScrSaver.h"
#include "utils.h"

#include "platform/registry/Registry.h"

#include <cstdio>

namespace kinovaly {

namespace {

constexpr const char* TimerIntervalValue = "Timer Interval";
constexpr const char* PlaySoundValue = "Play Sound";
constexpr const char* CrcCheckedValue = "CRC Checked";
constexpr std::int32_t FullPlaySoundCount = 10;

// Mode 5 reads like mode 3 but is left out of WritesSettings, so its dialog never stores anything.
bool ReadsSettings(TRunMode mode) {
  return mode == rmPreview || mode == rmSaver || mode == rmConfig || mode == rmConfigNoSave;
}

bool WritesSettings(TRunMode mode) {
  return mode == rmPreview || mode == rmSaver || mode == rmConfig;
}

// An integer stored as text: the default when absent or not a number. A value of another
// type raises ERegistryException.
std::int32_t ReadInteger(const Registry& registry, const char* name, std::int32_t fallback) {
  const std::optional<std::string> text = registry.ReadString(name);
  // Text with trailing characters, such as "12abc", fails TextToInt and gives the fallback, just
  // like an absent value.
  return text ? TextToInt(*text).value_or(fallback) : fallback;
}

} // namespace

std::string SettingsKeyPath(std::string_view ownPath) {
  return std::string(SettingsKeyPrefix) + StripExtension(ExtractFileName(ownPath));
}

void ReadSettings(SceneSettings scene) {
  HostState& host = Host();
  if (!ReadsSettings(host.RunMode)) {
    return;
  }
  Registry registry;
  if (!registry.OpenKeyReadOnly(SettingsKeyPath(host.OwnPath))) {
    return;
  }
  scene.TimerInterval = ReadInteger(registry, TimerIntervalValue, scene.TimerInterval);
  // The countdown falls back to 10, not to the previous HostState value. Its low byte decides the
  // sound: 10 turns sound on, 256 turns it off.
  host.PlaySoundCount = ReadInteger(registry, PlaySoundValue, FullPlaySoundCount);
  // The sound flag is a byte: only the low 8 bits of the count decide.
  scene.SoundOn = (host.PlaySoundCount & 0xFF) != 0;
}

void SaveSettings(SceneSettings scene) {
  HostState& host = Host();
  if (!WritesSettings(host.RunMode)) {
    return;
  }
  Registry registry;
  if (!registry.OpenKey(SettingsKeyPath(host.OwnPath), true)) {
    return;
  }
  try {
    // Only modes 1 and 2 mark the file as checked, so later runs skip the self-check.
    if (host.RunMode == rmPreview || host.RunMode == rmSaver) {
      registry.WriteString(CrcCheckedValue, "1");
    }
    if (host.RunMode == rmSaver && scene.MediaPlayerFailed) {
      // Each saver run whose media player failed lowers the countdown by one, stopping at 0.
      // Starting from 10, ten such runs bring it to 0, and the next read turns sound off.
      host.PlaySoundCount = host.PlaySoundCount > 0 ? host.PlaySoundCount - 1 : 0;
      registry.WriteString(PlaySoundValue, IntToShortString(host.PlaySoundCount));
    }
    if (host.RunMode == rmConfig) {
      registry.WriteString(TimerIntervalValue, IntToShortString(scene.TimerInterval));
      // OK in the dialog resets the countdown to 10 or 0, so the sound switch starts again from
      // full.
      host.PlaySoundCount = scene.SoundOn ? FullPlaySoundCount : 0;
      registry.WriteString(PlaySoundValue, IntToShortString(host.PlaySoundCount));
    }
  } catch (const ERegistryException& error) {
    // The failure is reported and swallowed, and any writes made before it stay stored.
    std::fprintf(stderr, "kinovaly: the settings were not saved: %s\n", error.what());
  }
}

bool SettingsSayFileChecked() {
  Registry registry;
  if (!registry.OpenKeyReadOnly(SettingsKeyPath(Host().OwnPath))) {
    return false;
  }
  try {
    // Any nonzero integer counts as checked; a non-text value raises ERegistryException, which the
    // handler below turns into false.
    return ReadInteger(registry, CrcCheckedValue, 0) != 0;
  } catch (const ERegistryException&) {
    return false;
  }
}

} // namespace kinovaly
