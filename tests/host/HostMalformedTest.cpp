// Saver files and settings that are not what the player expects: each gives its message or
// its default, never a crash or a hang.

#include "host/SelfCheck.h"
#include "host/Settings.h"

#include "HostTestSupport.h"
#include "platform/registry/Registry.h"

#include <sys/stat.h>

namespace kinovaly {
namespace {

class HostMalformedTest : public test::HostTest {
protected:
  // Every case below creates, replaces or removes this one path in the test's own directory; the
  // expected box texts quote the name "Aquarium.scr".
  HostMalformedTest() { Host().OwnPath = (dir_ / "Aquarium.scr").string(); }

  // Writes an integer into the very key the player derives from its own path, creating the key, so
  // a test can put a non-text value where text is expected.
  static void StoreInteger(const char* name, std::int32_t value) {
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(SettingsKeyPath(Host().OwnPath), true));
    registry.WriteInteger(name, value);
  }
  static void StoreText(const char* name, const char* value) {
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(SettingsKeyPath(Host().OwnPath), true));
    registry.WriteString(name, value);
  }
};

// Each case turns the saver path into something that fails the checksum check; `opens` says
// whether it can be read at all, which decides both SelfCheck's result under a Yes answer and
// which message the single box starts with.
TEST_F(HostMalformedTest, SaverFilesThatFailTheCheck) {
  const struct {
    const char* name;
    void (*make)(const std::filesystem::path&);
    bool opens;
  } cases[] = {
      {"0 bytes", [](const std::filesystem::path& p) { test::WriteFileBytes(p, {}); }, true},
      {"3 bytes",
       [](const std::filesystem::path& p) {
         test::WriteFileBytes(p, {1, 2, 3});
       },
       true},
      {"only a wrong checksum",
       [](const std::filesystem::path& p) {
         // Four bytes, the length of a checksum alone, with nothing before them and a value that
         // does not match.
         test::WriteFileBytes(p, {1, 0, 0, 0});
       },
       true},
      {"a fifo", [](const std::filesystem::path& p) { ::mkfifo(p.c_str(), 0600); }, true},
      {"a directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
       false},
      {"missing", [](const std::filesystem::path&) {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears whatever the previous case left (a file, fifo or directory), so each `make` starts
    // from a missing path, which is exactly the "missing" case.
    std::filesystem::remove_all(Host().OwnPath);
    c.make(Host().OwnPath);
    // With Yes as the answer, a readable but corrupted file lets the run go on, while one that
    // cannot be opened gives false whatever the answer.
    test::MessageBoxRecorder boxes(IDYES);
    EXPECT_EQ(SelfCheck(), c.opens) << "Yes goes on; a file that cannot be opened ends the run";
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    // rfind with position 0 only matches at the start, so this is a starts-with check on the box
    // text.
    EXPECT_EQ(
        boxes.Boxes[0].Text.rfind(c.opens ? "File Aquarium.scr is corrupted." : "Cannot open ", 0),
        0u)
        << boxes.Boxes[0].Text;
  }
}

// Timer Interval is text and is read first; Play Sound is an integer, so the read throws on it
// after the first value has already been assigned and before soundOn is touched.
TEST_F(HostMalformedTest, ASettingNotStoredAsTextFailsTheRead) {
  StoreText("Timer Interval", "40");
  StoreInteger("Play Sound", 0);
  Host().RunMode = rmSaver;
  std::int32_t timerInterval = 77;
  bool soundOn = true;
  EXPECT_THROW(ReadSettings({timerInterval, soundOn}), ERegistryException);
  EXPECT_EQ(timerInterval, 40) << "the value read before the bad one is taken";
  EXPECT_TRUE(soundOn);
  EXPECT_EQ(Host().PlaySoundCount, 10);

  // Now the first setting is an integer too, so the read fails before any assignment and the
  // caller's 77 is left as it was.
  StoreInteger("Timer Interval", 40);
  timerInterval = 77;
  EXPECT_THROW(ReadSettings({timerInterval, soundOn}), ERegistryException);
  EXPECT_EQ(timerInterval, 77);
}

// The file's text fails the checksum, and a CRC Checked flag stored as an integer is not taken as
// set, so the box still shows and the No answer makes SelfCheck false.
TEST_F(HostMalformedTest, AFlagNotStoredAsTextCountsAsNotChecked) {
  test::WriteFileText(Host().OwnPath, "damaged");
  StoreInteger("CRC Checked", 1);
  test::MessageBoxRecorder boxes(IDNO);
  EXPECT_FALSE(SelfCheck());
  EXPECT_EQ(boxes.Boxes.size(), 1u);
}

// The last line of the store lacks its closing quote. The flag it holds must be ignored, reading
// gives the caller's defaults, and saving moves the old contents aside to registry.bad byte for
// byte before writing a store whose flag reads as checked.
TEST_F(HostMalformedTest, ADamagedStoreGivesDefaultsAndIsKeptWhenSettingsAreSaved) {
  std::filesystem::create_directories(registryFile_.parent_path());
  const std::string garbage =
      std::string("[HKEY_CURRENT_USER\\SOFTWARE\\Qorvix\\Screen Savers\\Aquarium]\n") +
      "\"CRC Checked\"=\"1\"\n\"Timer Interval\"=\"40\n";
  test::WriteFileText(registryFile_, garbage);
  test::WriteFileText(Host().OwnPath, "damaged");
  // Keeps the complaints about the damaged store out of the test output; the text is collected and
  // dropped after saving.
  testing::internal::CaptureStderr();

  Host().RunMode = rmSaver;
  test::MessageBoxRecorder boxes(IDYES);
  EXPECT_TRUE(SelfCheck());
  EXPECT_EQ(boxes.Boxes.size(), 1u) << "the flag in the damaged store does not count";
  std::int32_t timerInterval = 77;
  bool soundOn = true;
  ReadSettings({timerInterval, soundOn});
  EXPECT_EQ(timerInterval, 77);
  SaveSettings({timerInterval, soundOn});

  testing::internal::GetCapturedStderr();
  const auto kept = test::ReadFileBytes(registryFile_.string() + ".bad");
  EXPECT_EQ(std::string(kept.begin(), kept.end()), garbage);
  EXPECT_TRUE(SettingsSayFileChecked());
}

// The player goes on without a word to the user, but standard error says why.
TEST_F(HostMalformedTest, SettingsThatCannotBeStoredAreLostWithTheReasonOnStderr) {
  // A plain file stands where the config directory should be, so creating "kinovaly" under it
  // fails with "Not a directory".
  test::WriteFileText(dir_ / "not-a-directory", "x");
  test::ScopedEnv env("XDG_CONFIG_HOME", (dir_ / "not-a-directory").c_str());
  Host().RunMode = rmConfig;
  std::int32_t timerInterval = 40;
  bool soundOn = true;
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(SaveSettings({timerInterval, soundOn}));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("not-a-directory/kinovaly: Not a directory"), std::string::npos) << said;
}

} // namespace
} // namespace kinovaly
