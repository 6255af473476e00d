// The commands TMediaPlayer sends and what it makes of the answers, against the recording
// driver.

#include "sound/MyMPlayer.h"
#include "platform/mci/RecordingMci.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace kinovaly {
namespace {

using ::testing::ElementsAreArray;

// Expected lines of the recording driver's log. A first open of a.wav on type 12 gets device id 1,
// and the later commands address that id.
const std::string OpenWave =
    "MCI_OPEN device=0 flags=0x2202 callback=0 type='WaveAudio' element='a.wav'";
const std::string CloseFirst = "MCI_CLOSE device=1 flags=0x0002 callback=0";
const std::string AskPosition = "MCI_STATUS device=1 flags=0x0102 callback=0 item=2";
// item=1 is what GetLength sends, as the failing-status case shows, and item=2 is the other status
// query Play makes before it.
const std::string AskLength = "MCI_STATUS device=1 flags=0x0102 callback=0 item=1";
const std::string SeekToStart = "MCI_SEEK device=1 flags=0x0102 callback=0 to=0";
// The same play line follows a seek to 0 and a resume from position 200, so the from and to values
// in the log do not show where playing starts.
const std::string PlayNotify = "MCI_PLAY device=1 flags=0x0001 callback=0 from=0 to=0";

// Type and name are set before Open, which sends both in its MCI_OPEN line.
void Open(TMediaPlayer& player, std::uint8_t deviceType, const std::string& fileName) {
  player.SetDeviceType(deviceType);
  player.FileName = fileName;
  player.Open();
}

// The public fields each case compares after its actions. With nothing open the player holds
// IsOpen false and DeviceId 0.
struct State {
  bool IsOpen;
  std::uint16_t DeviceId;
  std::uint32_t LastError;
  bool Failed;
};

// Act gets the driver too, so it can set canned results before or between player calls. Commands
// is the whole log, in order.
struct PlayerCase {
  const char* Name;
  std::function<void(TMediaPlayer&, RecordingMciDriver&)> Act;
  std::vector<std::string> Commands;
  State After;
};

// Each row gets a fresh driver and player, so the log and the device ids start over per row.
TEST(MediaPlayer, CommandsAndTheirEffects) {
  const PlayerCase cases[] = {
      {"open on a named device type",
       [](auto& p, auto&) { Open(p, 12, "a.wav"); },
       {OpenWave},
       {true, 1, 0, false}},
      {"type 0 lets the extension choose",
       [](auto& p, auto&) { Open(p, 0, "a.wav"); },
       {"MCI_OPEN device=0 flags=0x0202 callback=0 type=null element='a.wav'"},
       {true, 1, 0, false}},
      {"an empty file name sends no element",
       [](auto& p, auto&) { Open(p, 9, ""); },
       {"MCI_OPEN device=0 flags=0x2002 callback=0 type='Sequencer' element=null"},
       {true, 1, 0, false}},
      {"only the low 7 bits select the type",
       [](auto& p, auto&) { Open(p, 0x80 | 12, "a.wav"); },
       {OpenWave},
       {true, 1, 0, false}},
      {"a type past the table names no device",
       [](auto& p, auto&) { Open(p, 13, "a.wav"); },
       {"MCI_OPEN device=0 flags=0x2202 callback=0 type='' element='a.wav'"},
       {true, 1, 0, false}},
      {"CD audio is switched to tracks",
       [](auto& p, auto&) { Open(p, 2, "t.cda"); },
       {"MCI_OPEN device=0 flags=0x2202 callback=0 type='CDAudio' element='t.cda'",
        "MCI_SET device=1 flags=0x0401 callback=0 format=10"},
       {true, 1, 0, false}},
      {"a failing time format goes to LastError only",
       [](auto& p, auto& mci) {
         // The open succeeds and the following MCI_SET fails. The error reaches LastError, but
         // Failed stays false and the device stays open with id 1.
         mci.SetResult(MCI_SET, MCIERR_BAD_TIME_FORMAT);
         Open(p, 11, "disc");
       },
       {"MCI_OPEN device=0 flags=0x2202 callback=0 type='Videodisc' element='disc'",
        "MCI_SET device=1 flags=0x0401 callback=0 format=10"},
       {true, 1, MCIERR_BAD_TIME_FORMAT, false}},
      {"opening again closes first",
       [](auto& p, auto&) {
         // The second Open closes device 1 before opening again, and the driver hands out id 2.
         Open(p, 12, "a.wav");
         Open(p, 12, "a.wav");
       },
       {OpenWave, CloseFirst, OpenWave},
       {true, 2, 0, false}},
      {"a failing open fails the player",
       [](auto& p, auto& mci) {
         // No close is sent because nothing was open. The failed open leaves id 0 and sets Failed.
         mci.SetResult(MCI_OPEN, MCIERR_FILE_NOT_FOUND);
         Open(p, 12, "a.wav");
       },
       {OpenWave},
       {false, 0, MCIERR_FILE_NOT_FOUND, true}},
      {"after a failing open nothing is open",
       [](auto& p, auto& mci) {
         // The open device is closed before the failing open, so afterwards the player holds no
         // device at all.
         Open(p, 12, "a.wav");
         mci.SetResult(MCI_OPEN, MCIERR_INVALID_FILE);
         Open(p, 12, "a.wav");
       },
       {OpenWave, CloseFirst, OpenWave},
       {false, 0, MCIERR_INVALID_FILE, true}},
      {"a later success does not clear Failed",
       [](auto& p, auto& mci) {
         // Failed is sticky. The first open fails without a close, and the second opens device 1
         // and resets LastError to 0, yet Failed stays true.
         mci.SetResult(MCI_OPEN, MCIERR_DEVICE_NOT_INSTALLED);
         Open(p, 12, "a.wav");
         mci.SetResult(MCI_OPEN, 0);
         Open(p, 12, "a.wav");
       },
       {OpenWave, OpenWave},
       {true, 1, 0, true}},
      {"close with nothing open sends nothing",
       [](auto& p, auto&) { p.Close(); },
       {},
       {false, 0, 0, false}},
      {"close",
       [](auto& p, auto&) {
         // After a successful close the player is back to IsOpen false and id 0.
         Open(p, 12, "a.wav");
         p.Close();
       },
       {OpenWave, CloseFirst},
       {false, 0, 0, false}},
      {"a failing close keeps the device",
       [](auto& p, auto& mci) {
         // If the close fails, IsOpen and id 1 are kept while LastError and Failed are set.
         Open(p, 12, "a.wav");
         mci.SetResult(MCI_CLOSE, MCIERR_INTERNAL);
         p.Close();
       },
       {OpenWave, CloseFirst},
       {true, 1, MCIERR_INTERNAL, true}},
      {"play at the end seeks to the start first",
       [](auto& p, auto& mci) {
         // Position equal to length counts as the end. With AutoRewind on by default, Play asks
         // position then length, and with 500 == 500 it seeks to 0 before playing.
         Open(p, 12, "a.wav");
         mci.SetStatus(MCI_STATUS_POSITION, 500);
         mci.SetStatus(MCI_STATUS_LENGTH, 500);
         p.Play();
       },
       {OpenWave, AskPosition, AskLength, SeekToStart, PlayNotify},
       {true, 1, 0, false}},
      {"play in the middle goes on from there",
       [](auto& p, auto& mci) {
         // With 200 < 500 no seek is sent and the play goes on from the position.
         Open(p, 12, "a.wav");
         mci.SetStatus(MCI_STATUS_POSITION, 200);
         mci.SetStatus(MCI_STATUS_LENGTH, 500);
         p.Play();
       },
       {OpenWave, AskPosition, AskLength, PlayNotify},
       {true, 1, 0, false}},
      {"play without AutoRewind asks nothing",
       [](auto& p, auto&) {
         // With AutoRewind off, Play skips both status queries and only plays.
         Open(p, 12, "a.wav");
         p.AutoRewind = false;
         p.Play();
       },
       {OpenWave, PlayNotify},
       {true, 1, 0, false}},
      {"play with nothing open fails",
       [](auto& p, auto&) { p.Play(); },
       {"MCI_STATUS device=0 flags=0x0102 callback=0 item=2",
        "MCI_STATUS device=0 flags=0x0102 callback=0 item=1",
        "MCI_SEEK device=0 flags=0x0102 callback=0 to=0",
        "MCI_PLAY device=0 flags=0x0001 callback=0 from=0 to=0"},
       {false, 0, MCIERR_INVALID_DEVICE_ID, true}},
      {"a failing play fails the player",
       [](auto& p, auto& mci) {
         // AutoRewind is off so the log holds just the play. A failing play sets Failed but leaves
         // the device open.
         Open(p, 12, "a.wav");
         p.AutoRewind = false;
         mci.SetResult(MCI_PLAY, MCIERR_HARDWARE);
         p.Play();
       },
       {OpenWave, PlayNotify},
       {true, 1, MCIERR_HARDWARE, true}},
      {"stop",
       [](auto& p, auto&) {
         Open(p, 12, "a.wav");
         p.Stop();
       },
       {OpenWave, "MCI_STOP device=1 flags=0x0002 callback=0"},
       {true, 1, 0, false}},
      {"a failing stop fails the player",
       [](auto& p, auto& mci) {
         // Like play, a failing stop sets Failed and keeps the device open.
         Open(p, 12, "a.wav");
         mci.SetResult(MCI_STOP, MCIERR_INTERNAL);
         p.Stop();
       },
       {OpenWave, "MCI_STOP device=1 flags=0x0002 callback=0"},
       {true, 1, MCIERR_INTERNAL, true}},
      {"the result of a rewind is not kept",
       [](auto& p, auto& mci) {
         // Rewind sends the seek but discards its result, so LastError stays 0 and Failed stays
         // false.
         Open(p, 12, "a.wav");
         mci.SetResult(MCI_SEEK, MCIERR_INTERNAL);
         p.Rewind();
       },
       {OpenWave, SeekToStart},
       {true, 1, 0, false}},
      {"a failing status goes to LastError only",
       [](auto& p, auto& mci) {
         // A failing status query records its error, but unlike play or stop it leaves Failed
         // false.
         Open(p, 12, "a.wav");
         mci.SetResult(MCI_STATUS, MCIERR_INTERNAL);
         p.GetLength();
       },
       {OpenWave, AskLength},
       {true, 1, MCIERR_INTERNAL, false}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.Name);
    RecordingMciDriver mci;
    ScopedMciDriver installed(mci);
    {
      // The player lives in an inner block so it is destroyed while this row's driver is still
      // installed. Its closing command comes after the log was compared.
      TMediaPlayer player;
      row.Act(player, mci);
      EXPECT_THAT(mci.Log(), ElementsAreArray(row.Commands));
      EXPECT_EQ(player.IsOpen, row.After.IsOpen);
      EXPECT_EQ(player.DeviceId, row.After.DeviceId);
      EXPECT_EQ(player.LastError, row.After.LastError);
      EXPECT_EQ(player.Failed, row.After.Failed);
    }
  }
}

// ClearLog drops the open, so the log afterwards shows only what destruction sends: one close of
// device 1, leaving no device open in the driver.
TEST(MediaPlayer, TheDestructorClosesTheOpenDeviceIgnoringFailure) {
  RecordingMciDriver mci;
  ScopedMciDriver installed(mci);
  {
    TMediaPlayer player;
    Open(player, 12, "a.wav");
    mci.ClearLog();
  }
  EXPECT_THAT(mci.Log(), ElementsAreArray({CloseFirst}));
  EXPECT_TRUE(mci.OpenDevices().empty());

  mci.ClearLog();
  { TMediaPlayer closed; }
  EXPECT_TRUE(mci.Log().empty()) << "nothing is closed when nothing is open";
}

// Device mode 524 gives mpNotReady and each next value the next mode. For example, 526 - 524 = 2
// gives the third mode, mpPlaying.
TEST(MediaPlayer, ModesAreTheDeviceModeMinus524) {
  const std::pair<std::uint32_t, TMPModes> modes[] = {
      {524, mpNotReady}, {525, mpStopped}, {526, mpPlaying}, {527, mpRecording},
      {528, mpSeeking},  {529, mpPaused},  {530, mpOpen},
  };
  RecordingMciDriver mci;
  ScopedMciDriver installed(mci);
  TMediaPlayer player;
  Open(player, 12, "a.wav");
  for (const auto& [mode, expected] : modes) {
    mci.SetStatus(MCI_STATUS_MODE, mode);
    EXPECT_EQ(player.GetMode(), expected) << "device mode " << mode;
  }
  // Each GetMode sends a status query with item=4, and the last one is checked here.
  EXPECT_EQ(mci.Log().back(), "MCI_STATUS device=1 flags=0x0102 callback=0 item=4");

  // Even with a playing mode stored, a failing status makes GetMode report mpNotReady.
  mci.SetStatus(MCI_STATUS_MODE, MCI_MODE_PLAY);
  mci.SetResult(MCI_STATUS, MCIERR_INTERNAL);
  EXPECT_EQ(player.GetMode(), mpNotReady) << "a failing status command";
  EXPECT_EQ(player.LastError, MCIERR_INTERNAL);
}

// With no device, GetMode reports not ready and sets LastError, but Failed stays false.
TEST(MediaPlayer, WithNothingOpenTheModeIsNotReady) {
  RecordingMciDriver mci;
  ScopedMciDriver installed(mci);
  TMediaPlayer player;
  EXPECT_EQ(player.GetMode(), mpNotReady);
  EXPECT_EQ(player.LastError, MCIERR_INVALID_DEVICE_ID);
  EXPECT_FALSE(player.Failed);
}

TEST(MediaPlayer, LengthAndPositionAreTheStatusValues) {
  RecordingMciDriver mci;
  ScopedMciDriver installed(mci);
  TMediaPlayer player;
  Open(player, 12, "a.wav");
  mci.SetStatus(MCI_STATUS_LENGTH, 1234);
  mci.SetStatus(MCI_STATUS_POSITION, 567);
  EXPECT_EQ(player.GetLength(), 1234u);
  EXPECT_EQ(player.GetPosition(), 567u);

  // A failing status returns 0 rather than the stored 1234.
  mci.SetResult(MCI_STATUS, MCIERR_INTERNAL);
  EXPECT_EQ(player.GetLength(), 0u) << "a failing status returns 0";
}

} // namespace
} // namespace kinovaly
