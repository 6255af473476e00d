/*
 * Checks how ReadSettings and SaveSettings move the timer interval and the sound countdown between
 * the host state and the registry key named after the saver file. The fixture points
 * Host().OwnPath at a fixed path so every test uses the same key. Its two helpers write raw
 * strings into that key and read the three known values back. Each case can therefore set up a
 * stored state, run one call in a given run mode, then compare the key and Host().PlaySoundCount.
 * Removing registryFile_ before a case starts it with no key at all.
 */
#include "host/Settings.h"

#include "HostTestSupport.h"
#include "platform/registry/Registry.h"

#include <map>

namespace kinovaly {
namespace {

using Values = std::map<std::string, std::string>;

// StoredValues reads only these names, so a comparison sees exactly these values and ignores
// anything else in the key.
constexpr const char* SettingNames[] = {"Timer Interval", "Play Sound", "CRC Checked"};

class SettingsTest : public test::HostTest {
protected:
  SettingsTest() { Host().OwnPath = "/usr/share/savers/Aquarium.scr"; }

  // The key is opened with creation allowed, so storing an empty map still leaves an existing,
  // empty key; that is how the "empty key" case differs from "no key".
  static void StoreValues(const Values& values) {
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(SettingsKeyPath(Host().OwnPath), true));
    for (const auto& [name, text] : values) {
      registry.WriteString(name, text);
    }
  }

  // The three settings as stored; nothing when the key does not exist.
  static std::optional<Values> StoredValues() {
    Registry registry;
    // A read-only open never creates the key, which WhatEachModeStores relies on when it expects
    // no registry file after a mode that writes nothing.
    if (!registry.OpenKeyReadOnly(SettingsKeyPath(Host().OwnPath))) {
      return std::nullopt;
    }
    Values values;
    for (const char* name : SettingNames) {
      if (const auto text = registry.ReadString(name)) {
        values[name] = *text;
      }
    }
    return values;
  }
};

// The last dot and what follows it are dropped whatever their case (.SCR), directories are
// dropped, and a name without a dot is used whole.
TEST_F(SettingsTest, TheKeyIsTheFileNameWithoutItsExtension) {
  EXPECT_EQ(SettingsKeyPath("/usr/share/savers/Aquarium.scr"),
            "SOFTWARE\\Qorvix\\Screen Savers\\Aquarium");
  EXPECT_EQ(SettingsKeyPath("/savers.d/my.saver.SCR"), "SOFTWARE\\Qorvix\\Screen Savers\\my.saver");
  EXPECT_EQ(SettingsKeyPath("Aquarium"), "SOFTWARE\\Qorvix\\Screen Savers\\Aquarium");
}

TEST_F(SettingsTest, WhatTheSettingsReadGives) {
  // With no key, ReadSettings leaves all three values as they were, so the count stays at the 5
  // the loop sets. Once a key exists, a missing or unparsable Play Sound gives 10. A Timer
  // Interval is taken only when it is a whole decimal or $-hex number ($28 is 40); otherwise the
  // caller's 77 stays. When a count is read, sound is on only if its low byte is non-zero, so 256
  // reads as off while the count stays 256.
  const struct {
    const char* name;
    std::optional<Values> stored; // nothing: no key
    std::int32_t timerInterval;
    bool soundOn;
    std::int32_t playSoundCount;
  } cases[] = {
      {"no key: the scene's own values", std::nullopt, 77, true, 5},
      {"empty key: defaults", Values{}, 77, true, 10},
      {"both values", Values{{"Timer Interval", "40"}, {"Play Sound", "3"}}, 40, true, 3},
      {"sound counted down to 0", Values{{"Play Sound", "0"}}, 77, false, 0},
      {"only the low 8 bits decide", Values{{"Play Sound", "256"}}, 77, false, 256},
      {"not a number", Values{{"Timer Interval", "abc"}, {"Play Sound", "x"}}, 77, true, 10},
      {"number with a tail", Values{{"Timer Interval", "40ms"}}, 77, true, 10},
      {"hexadecimal", Values{{"Timer Interval", "$28"}}, 40, true, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(registryFile_);
    if (c.stored) {
      StoreValues(*c.stored);
    }
    for (const TRunMode mode : {rmPreview, rmSaver, rmConfig, rmConfigNoSave}) {
      SCOPED_TRACE("mode " + std::to_string(mode));
      Host().RunMode = mode;
      // Reset for each mode, because ReadSettings writes into these.
      Host().PlaySoundCount = 5;
      std::int32_t timerInterval = 77;
      bool soundOn = true;
      ReadSettings({timerInterval, soundOn});
      EXPECT_EQ(timerInterval, c.timerInterval);
      EXPECT_EQ(soundOn, c.soundOn);
      EXPECT_EQ(Host().PlaySoundCount, c.playSoundCount);
    }
  }
}

// These modes must leave the caller's values and the count untouched even though a key with other
// values exists.
TEST_F(SettingsTest, DemoTestAndPasswordModesReadNothing) {
  StoreValues({{"Timer Interval", "40"}, {"Play Sound", "0"}});
  for (const TRunMode mode : {rmDemo, rmFullScreenTest, rmChangePassword}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    Host().RunMode = mode;
    Host().PlaySoundCount = 5;
    std::int32_t timerInterval = 77;
    bool soundOn = true;
    ReadSettings({timerInterval, soundOn});
    EXPECT_EQ(timerInterval, 77);
    EXPECT_TRUE(soundOn);
    EXPECT_EQ(Host().PlaySoundCount, 5);
  }
}

TEST_F(SettingsTest, WhatEachModeStores) {
  // Preview and saver runs write CRC Checked as 1. When sound was on and the player failed, they
  // also write the count less one: 10 becomes 9, 256 becomes 255, and 0 with sound off stays 0.
  // The settings dialog writes the timer and resets the count to 10 if sound is ticked or 0 if
  // not, whatever it was before. The other modes create no key at all.
  const struct {
    const char* name;
    TRunMode mode;
    bool mediaPlayerFailed;
    bool soundOn;
    std::int32_t playSoundCount;  // before
    std::optional<Values> stored; // nothing: the registry is not touched
    std::int32_t playSoundCountAfter;
  } cases[] = {
      {"preview", rmPreview, true, true, 10, Values{{"CRC Checked", "1"}}, 10},
      {"saver, sound worked", rmSaver, false, true, 10, Values{{"CRC Checked", "1"}}, 10},
      {"saver, sound failed", rmSaver, true, true, 10,
       Values{{"CRC Checked", "1"}, {"Play Sound", "9"}}, 9},
      {"saver, count at 0", rmSaver, true, false, 0,
       Values{{"CRC Checked", "1"}, {"Play Sound", "0"}}, 0},
      {"saver, count of 256", rmSaver, true, false, 256,
       Values{{"CRC Checked", "1"}, {"Play Sound", "255"}}, 255},
      {"settings, sound ticked", rmConfig, false, true, 3,
       Values{{"Timer Interval", "45"}, {"Play Sound", "10"}}, 10},
      {"settings, sound not ticked", rmConfig, true, false, 10,
       Values{{"Timer Interval", "45"}, {"Play Sound", "0"}}, 0},
      {"demo", rmDemo, true, true, 10, std::nullopt, 10},
      {"settings without saving", rmConfigNoSave, true, true, 3, std::nullopt, 3},
      {"full-screen test", rmFullScreenTest, true, true, 10, std::nullopt, 10},
      {"password change", rmChangePassword, true, true, 10, std::nullopt, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(registryFile_);
    Host().RunMode = c.mode;
    Host().PlaySoundCount = c.playSoundCount;
    std::int32_t timerInterval = 45;
    bool soundOn = c.soundOn;
    SaveSettings({timerInterval, soundOn, c.mediaPlayerFailed});
    EXPECT_EQ(StoredValues(), c.stored);
    EXPECT_EQ(Host().PlaySoundCount, c.playSoundCountAfter);
    // A mode that writes nothing must not even create the registry file.
    if (!c.stored) {
      EXPECT_FALSE(std::filesystem::exists(registryFile_));
    }
  }
}

// Each saver run in which the player fails stores one less, so ten runs with sound on bring the
// stored count to 0 and the eleventh reads sound off. Only saving from the settings dialog with
// sound ticked brings it back to 10.
TEST_F(SettingsTest, TheCountdownOverSaverRunsUntilTheUserTicksSoundAgain) {
  Host().RunMode = rmSaver;
  for (int run = 1; run <= 11; ++run) {
    std::int32_t timerInterval = 50;
    bool soundOn = true;
    ReadSettings({timerInterval, soundOn});
    EXPECT_EQ(soundOn, run <= 10) << "run " << run;
    SaveSettings({timerInterval, soundOn, true});
  }
  EXPECT_EQ(StoredValues()->at("Play Sound"), "0");

  Host().RunMode = rmConfig;
  std::int32_t timerInterval = 50;
  bool soundOn = false;
  ReadSettings({timerInterval, soundOn});
  soundOn = true; // the user ticks "Play sound" and presses OK
  // Saving in rmConfig ignores the count of 0 that was read and stores the reset value.
  SaveSettings({timerInterval, soundOn});
  EXPECT_EQ(StoredValues()->at("Play Sound"), "10");
}

} // namespace
} // namespace kinovaly
