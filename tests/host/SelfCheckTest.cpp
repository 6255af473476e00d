/*
 * Runs SelfCheck on a saver file written into the fixture's directory and records every message
 * box it raises, answering each with a preset button. An intact file passes silently, and a
 * damaged one raises a Yes/No prompt whose answer becomes the result. A missing file fails with a
 * box naming its full path. A registry flag decides whether the check runs at all, and the check
 * itself never writes that flag.
 */
#include "host/SelfCheck.h"

#include "HostTestSupport.h"
#include "host/Settings.h"
#include "platform/registry/Registry.h"

namespace kinovaly {
namespace {

using Bytes = std::vector<std::uint8_t>;

// This is compared byte for byte with the box text, so the \r breaks and every word must match. It
// names only the file's base name, unlike the cannot-open message, which carries the full path.
constexpr const char* CorruptedText =
    "File Aquarium.scr is corrupted. \rProbably you have not completed file downloading or "
    "some errors occured during the download process.\r\rDo you want to proceed anyway?";

class SelfCheckTest : public test::HostTest {
protected:
  SelfCheckTest() { Host().OwnPath = (dir_ / "Aquarium.scr").string(); }

  void SetCrcChecked(const std::string& text) {
    Registry registry;
    // An ASSERT in a void helper returns only from the helper, so a key that fails to open leaves
    // the test running without the flag written.
    ASSERT_TRUE(registry.OpenKey(SettingsKeyPath(Host().OwnPath), true));
    registry.WriteString("CRC Checked", text);
  }
};

TEST_F(SelfCheckTest, AWholeFilePassesWithoutAWord) {
  // The worked example, and lengths whose checksum bytes fall in a short last chunk, fill a
  // last chunk exactly (65004) or straddle two chunks (65001 to 65003).
  for (const std::size_t length : {7u, 65004u, 65001u, 65003u, 200000u}) {
    SCOPED_TRACE("length " + std::to_string(length));
    if (length == 7) {
      test::WriteFileBytes(Host().OwnPath, {'a', 'b', 'c', 0x72, 0x01, 0x2C, 0x00});
    } else {
      Bytes data(length - 4);
      for (std::size_t i = 0; i < data.size(); ++i) {
        // The i / 300 term shifts the pattern every 300 bytes so that chunks differ. For example,
        // i = 300 gives 2101, stored as 53.
        data[i] = static_cast<std::uint8_t>(i * 7 + i / 300);
      }
      test::WriteSaverFile(Host().OwnPath, data);
    }
    // A prompt answered No would make SelfCheck fail, so passing with no box recorded shows the
    // file was accepted without asking.
    test::MessageBoxRecorder boxes(IDNO);
    EXPECT_TRUE(SelfCheck());
    EXPECT_TRUE(boxes.Boxes.empty());
  }
}

TEST_F(SelfCheckTest, ADamagedFileAsksWhetherToGoOnNamingOnlyTheFile) {
  // These are the worked example's bytes with only the last one changed.
  test::WriteFileBytes(Host().OwnPath, {'a', 'b', 'c', 0x72, 0x01, 0x2C, 0x01});
  for (const int answer : {IDYES, IDNO}) {
    test::MessageBoxRecorder boxes(answer);
    EXPECT_EQ(SelfCheck(), answer == IDYES);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text, CorruptedText);
    EXPECT_EQ(boxes.Boxes[0].Caption, "Error");
    EXPECT_EQ(boxes.Boxes[0].Style, MB_ICONERROR | MB_YESNO | MB_DEFBUTTON2);
  }
}

TEST_F(SelfCheckTest, AFileThatCannotBeOpenedIsNamedWithItsFullPath) {
  test::MessageBoxRecorder boxes(IDOK);
  EXPECT_FALSE(SelfCheck());
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0].Text, "Cannot open " + Host().OwnPath + " file.");
  EXPECT_EQ(boxes.Boxes[0].Caption, "Error");
  EXPECT_EQ(boxes.Boxes[0].Style, MB_ICONERROR | MB_OK);
}

TEST_F(SelfCheckTest, TheSettingsFlagSkipsTheCheck) {
  test::WriteFileText(Host().OwnPath, "damaged");
  const struct {
    const char* flag;
    bool skips;
  } cases[] = {{"1", true}, {"2", true}, {"0", false}, {"abc", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("CRC Checked = '") + c.flag + "'");
    SetCrcChecked(c.flag);
    test::MessageBoxRecorder boxes(IDNO);
    EXPECT_EQ(SelfCheck(), c.skips);
    EXPECT_EQ(boxes.Boxes.size(), c.skips ? 0u : 1u);
  }
  // With the file gone, a check that still opened it would show Cannot open and fail, so success
  // proves the flag stops it before opening.
  std::filesystem::remove(Host().OwnPath);
  test::MessageBoxRecorder boxes(IDOK);
  SetCrcChecked("1");
  EXPECT_TRUE(SelfCheck()) << "with the flag set the file is not even opened";
}

TEST_F(SelfCheckTest, TheCheckNeverSetsTheFlag) {
  test::WriteSaverFile(Host().OwnPath, {1, 2, 3, 4, 5});
  test::MessageBoxRecorder boxes(IDNO);
  ASSERT_TRUE(SelfCheck());
  EXPECT_FALSE(SettingsSayFileChecked());
  EXPECT_FALSE(std::filesystem::exists(registryFile_));
}

} // namespace
} // namespace kinovaly
