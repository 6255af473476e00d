// TAVIImage with real clips: RLE8 clips from our own writer, whose every frame is known, and
// clips with a sound track made by the ffmpeg tool, heard through SDL's disk audio driver.

#include "scenefile/AVIFileU.h"

#include "ClipTestSupport.h"
#include "platform/core/MemoryStream.h"
#include "platform/core/TempFiles.h"
#include "platform/core/TickCount.h"
#include "platform/mci/AudioTestSupport.h"
#include "sound/MyMPlayer.h"
#include "support/TestPictures.h"
#include "support/TestSupport.h"
#include "support/clips/ClipFixtures.h"
#include "support/clips/RleAviWriter.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace kinovaly {
namespace {

using namespace std::chrono_literals;
using test::ClipRecord;
using test::FfmpegClip;
using test::RleClip;
using test::TempDirectoryListing;

// The tick count, set by the test.
struct ManualClock {
  // Now is read through this on every tick request, so setting clock.Now mid-test changes what the
  // clip sees next, for as long as Source lives.
  explicit ManualClock(std::uint32_t now) : Now(now) {}
  std::uint32_t Now;
  ScopedTickSource Source{[this] { return Now; }};
};

// A temporary file's name is the tick, then TempTag(), then the suffix, so TempName(4242,
// "walk.avi") is "4242", the tag and "walk.avi" joined.
std::string TempName(std::uint32_t tick, const std::string& suffix) {
  return std::to_string(tick) + TempTag() + suffix;
}

std::string TempPath(std::uint32_t tick, const std::string& suffix) {
  return (TempDirectory() / TempName(tick, suffix)).string();
}

::testing::AssertionResult ShowsFrame(const Bitmap& bitmap, const RleClip& clip, int index,
                                      const std::string& name) {
  // index counts frames from the start of the written clip, not the stream's frame number; callers
  // with a clip starting past 0 subtract Start first.
  return test::SamePicture(bitmap, *test::ToBitmap(test::ExpectedPicture(clip, index)), name);
}

::testing::AssertionResult ShowsPattern(const Bitmap& bitmap, const FfmpegClip& clip, int k,
                                        const std::string& name) {
  return test::SamePicture(bitmap, *test::ToBitmap(test::PatternFrame(k, clip.Width, clip.Height)),
                           name);
}

// Calls with the same name write to the same path, as the frame-rate test does once per row.
std::filesystem::path WriteRleClip(const std::string& name, const RleClip& clip) {
  const auto path = test::ScratchDir() / (name + ".avi");
  test::WriteFileBytes(path, test::WriteRleAvi(clip).Bytes);
  return path;
}

// Raw pictures, so every frame is exact, with a sound track.
const FfmpegClip ToneClip{"raw-tone", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}, {"pcm_s16le"}};
// Its sound format differs from ToneClip's, so the two clips' bytes differ and each temporary file
// can be matched to its own clip.
const FfmpegClip SmallToneClip{
    "raw-tone-small", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}, {"pcm_u8"}, 16, 12, 5};

TEST(TAVIImageTest, StoresTheClipRecordAsATemporaryFileAndShowsEveryFrame) {
  ManualClock clock(4242);
  const RleClip rle = test::MovingSquareClip(6);
  const std::vector<std::uint8_t> avi = test::WriteRleAvi(rle).Bytes;
  // The record is the name, the length and the AVI bytes, as ClipRecord builds it.
  std::vector<std::uint8_t> record = ClipRecord("C:\\clips\\walk.avi", avi);
  const auto recordEnd = static_cast<std::int64_t>(record.size());
  // The extra byte lets the test check that LoadClip stops exactly at the record's end rather than
  // reading to the end of the stream.
  record.push_back(0x5A); // the field after the record
  MemoryStream stream(record);
  // A link left under the clip's name is replaced, never written through.
  const auto victim = test::ScratchDir() / "victim";
  test::WriteFileText(victim, "untouched");
  // The link sits at the very path the clip will be stored under, tick 4242 and the name's last
  // part.
  std::filesystem::create_symlink(victim, TempPath(4242, "walk.avi"));

  TAVIImage clip;
  // The start tick is taken from the clock when the clip is constructed, before anything is
  // loaded.
  EXPECT_EQ(clip.ClipStartTick, 4242u);
  clip.LoadClip(stream);

  EXPECT_EQ(stream.Position(), recordEnd);
  ASSERT_TRUE(clip.HasVideoStream());
  EXPECT_EQ(clip.FileName, TempPath(4242, "walk.avi"));
  EXPECT_TRUE(clip.OwnsTempFile);
  EXPECT_FALSE(std::filesystem::is_symlink(clip.FileName));
  EXPECT_EQ(test::ReadFileBytes(clip.FileName), avi);
  const auto victimBytes = test::ReadFileBytes(victim);
  EXPECT_EQ(std::string(victimBytes.begin(), victimBytes.end()), "untouched");
  EXPECT_EQ(clip.FrameCount, 6);
  EXPECT_EQ(clip.FirstFrame, 0);
  EXPECT_EQ(clip.FramesPerSecond, 10);
  EXPECT_EQ(clip.AudioStreamCount, 0);
  EXPECT_EQ(clip.AudioCopy, "");
  // The clip has no sound track, so the clip file is the only temporary file; no sound copy is
  // made.
  EXPECT_EQ(TempDirectoryListing(), std::vector<std::string>{TempName(4242, "walk.avi")});

  // A device bitmap replaces the image; the bitmap's own palette stays, and the clip's colours
  // never become one.
  Bitmap withoutPalette;
  // A bitmap that had no palette gets none from the clip.
  ASSERT_TRUE(clip.GetFrame(0, withoutPalette));
  EXPECT_FALSE(withoutPalette.HasPalette());
  Bitmap bitmap;
  const Palette ownPalette = {clRed, clBlue, clLime};
  bitmap.SetPalette(ownPalette);
  for (int n = 0; n < 6; ++n) {
    SCOPED_TRACE("frame " + std::to_string(n));
    ASSERT_TRUE(clip.GetFrame(n, bitmap));
    EXPECT_EQ(clip.CurrentFrame, n);
    EXPECT_TRUE(ShowsFrame(bitmap, rle, n, "clip-frame-" + std::to_string(n)));
    EXPECT_EQ(bitmap.Format(), pfDevice);
    EXPECT_EQ(bitmap.GetPalette(), ownPalette);
  }
  EXPECT_FALSE(clip.Wrapped);
  // The frame header holds the information header and the colour table of the last frame.
  EXPECT_EQ(clip.FrameHeader[0], 40);
  EXPECT_EQ(clip.FrameHeader[4], rle.Width);
  EXPECT_EQ(clip.FrameHeader[8], rle.Height);
  EXPECT_EQ(clip.FrameHeader[14], 8);
  for (std::size_t i = 0; i < rle.Palette.size(); ++i) {
    SCOPED_TRACE("colour " + std::to_string(i));
    // Colour i starts at 40 + 4 * i, four bytes per entry, and its first three bytes are compared
    // in the order the clip's palette stores them.
    EXPECT_EQ(clip.FrameHeader[40 + 4 * i], rle.Palette[i][0]);
    EXPECT_EQ(clip.FrameHeader[41 + 4 * i], rle.Palette[i][1]);
    EXPECT_EQ(clip.FrameHeader[42 + 4 * i], rle.Palette[i][2]);
  }
}

TEST(TAVIImageTest, RequestsPastTheEndWrapToFrameOneAndRequestsBeforeTheStartShowTheFirstFrame) {
  RleClip fromZero = test::MovingSquareClip(6);
  // Frames 5 to 10; FrameCount is the length less the start, so the clip ends after frame 5.
  RleClip fromFive = test::MovingSquareClip(6);
  fromFive.Start = 5;
  const auto zeroPath = WriteRleClip("from-zero", fromZero);
  const auto fivePath = WriteRleClip("from-five", fromFive);
  struct Row {
    const char* Name;
    const RleClip& Clip;
    const std::filesystem::path& Path;
    std::int32_t Requested;
    std::int32_t Shown;
    bool Wrapped;
  };
  // Past the end, the clip from 0 lands on frame 1 while the one-frame clip from 5 lands on 5;
  // before the start, it shows the first frame without setting Wrapped.
  const Row rows[] = {
      {"frame 0 when asked for", fromZero, zeroPath, 0, 0, false},
      {"the last frame", fromZero, zeroPath, 5, 5, false},
      {"FrameCount + FirstFrame gives frame 1, not 0", fromZero, zeroPath, 6, 1, true},
      {"far past the end", fromZero, zeroPath, 1000000, 1, true},
      {"before the first frame", fromZero, zeroPath, -3, 0, false},
      {"frame 2 of a stream from 5 shows frame 5", fromFive, fivePath, 2, 5, false},
      {"frame 5 of a stream from 5", fromFive, fivePath, 5, 5, false},
      {"frame 6 of a stream from 5 wraps to its first", fromFive, fivePath, 6, 5, true},
  };
  {
    TAVIImage clip;
    clip.OpenFile(fivePath.string());
    EXPECT_EQ(clip.FirstFrame, 5);
    // 6 frames less a start of 5 leaves FrameCount 1, so frame 5 is both the first and the last.
    EXPECT_EQ(clip.FrameCount, 1);
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TAVIImage clip;
    clip.OpenFile(row.Path.string());
    Bitmap bitmap;
    ASSERT_TRUE(clip.GetFrame(row.Requested, bitmap));
    EXPECT_EQ(clip.CurrentFrame, row.Shown);
    // Subtracting Start turns the stream's frame number into the index of the frame in the written
    // clip: frame 5 of fromFive is index 0.
    EXPECT_TRUE(ShowsFrame(bitmap, row.Clip, row.Shown - static_cast<int>(row.Clip.Start),
                           std::string("wrap-") + row.Name));
    EXPECT_EQ(clip.Wrapped, row.Wrapped);
    // TakeWrapped returns the flag and clears it, so a second call gives false.
    EXPECT_EQ(clip.TakeWrapped(), row.Wrapped);
    EXPECT_FALSE(clip.Wrapped);
    EXPECT_FALSE(clip.TakeWrapped());
  }
}

TEST(TAVIImageTest, NextFrameWalksThroughTheClipAndWrapsToFrameOne) {
  const RleClip rle = test::MovingSquareClip(4);
  TAVIImage clip;
  clip.OpenFile(WriteRleClip("walk", rle).string());
  Bitmap bitmap;
  ASSERT_TRUE(clip.GetFrame(1, bitmap));
  // From frame 1 of a four-frame clip the steps go 2, 3 and then wrap to 1, never to 0; only the
  // wrap reports Wrapped.
  for (const int expected : {2, 3, 1, 2}) {
    SCOPED_TRACE("to frame " + std::to_string(expected));
    ASSERT_TRUE(clip.NextFrame(bitmap));
    EXPECT_EQ(clip.CurrentFrame, expected);
    EXPECT_TRUE(ShowsFrame(bitmap, rle, expected, "next-" + std::to_string(expected)));
    EXPECT_EQ(clip.TakeWrapped(), expected == 1);
  }
}

TEST(TAVIImageTest, FramesPerSecondIsTheRateOverTheScaleRoundedHalfToEven) {
  struct Row {
    std::uint32_t Rate, Scale;
    std::int32_t Expected;
  };
  // 25/2 is 12.5 and rounds to 12 while 15/2 is 7.5 and rounds to 8, both to the even neighbour;
  // 30000/1001 is about 29.97 and gives 30; 1/3 gives 0; a scale of 0 is expected to give 20.
  for (const Row row : {Row{10, 1, 10}, Row{25, 2, 12}, Row{15, 2, 8}, Row{30000, 1001, 30},
                        Row{1, 3, 0}, Row{15, 0, 20}}) {
    SCOPED_TRACE(std::to_string(row.Rate) + " / " + std::to_string(row.Scale));
    RleClip rle = test::MovingSquareClip(2);
    rle.Rate = row.Rate;
    rle.Scale = row.Scale;
    TAVIImage clip;
    clip.OpenFile(WriteRleClip("rate", rle).string());
    ASSERT_TRUE(clip.HasVideoStream());
    EXPECT_EQ(clip.FramesPerSecond, row.Expected);
  }
}

TEST(TAVIImageTest, TheFetchAfterFrameOneRestartsTheClockAndHandsTheEmptySoundNameToThePlayer) {
  ManualClock clock(100);
  const RleClip rle = test::MovingSquareClip(4);
  MemoryStream stream(ClipRecord("silent.avi", test::WriteRleAvi(rle).Bytes));
  TAVIImage clip;
  clip.LoadClip(stream);
  Bitmap bitmap;
  ASSERT_TRUE(clip.GetFrame(1, bitmap));
  // Only the step from frame 1 to frame 2 restarts the clock, not the fetch of frame 1 itself.
  EXPECT_EQ(clip.ClipStartTick, 100u) << "fetching frame 1 is not yet the restart";

  TMediaPlayer player;
  clip.AttachedPlayer = &player;
  clock.Now = 250;
  // A clip without sound has an empty AudioCopy, so the player is handed an empty name and fails
  // to open it.
  ASSERT_TRUE(clip.NextFrame(bitmap)) << "the player's failure must not stop the clip";
  EXPECT_EQ(clip.CurrentFrame, 2);
  EXPECT_TRUE(ShowsFrame(bitmap, rle, 2, "restart-frame-2"));
  EXPECT_EQ(clip.ClipStartTick, 250u);
  // The player is detached after the restart whether or not it opened, so it is started at most
  // once.
  EXPECT_EQ(clip.AttachedPlayer, nullptr);
  EXPECT_EQ(player.FileName, "");
  EXPECT_TRUE(player.Failed) << "opening nothing must have been tried";
  EXPECT_FALSE(player.IsOpen);

  clock.Now = 300;
  ASSERT_TRUE(clip.NextFrame(bitmap));
  // The step from frame 2 to 3 is no restart; the clock stays at 250 until frame 1 is fetched and
  // stepped from again.
  EXPECT_EQ(clip.ClipStartTick, 250u);
  ASSERT_TRUE(clip.GetFrame(1, bitmap));
  clock.Now = 420;
  ASSERT_TRUE(clip.NextFrame(bitmap));
  EXPECT_EQ(clip.ClipStartTick, 420u);
}

TEST(TAVIImageTest, AClipWithSoundStartsTheAttachedPlayerOnceOnRealAudio) {
  test::DiskAudio audio("clip-sound");
  const auto path = test::ScratchDir() / "tone.avi";
  ASSERT_TRUE(test::MakeAviWithTone(path, 800, "pcm_s16le"));
  const auto avi = test::ReadFileBytes(path);
  ManualClock clock(7000);
  MemoryStream stream(ClipRecord("tone.avi", avi));
  TAVIImage clip;
  clip.LoadClip(stream);
  ASSERT_TRUE(clip.HasVideoStream());
  EXPECT_EQ(clip.AudioStreamCount, 1);
  // The sound copy is named by the tick and ".avi" alone, without the clip's name.
  EXPECT_EQ(clip.AudioCopy, TempPath(7000, ".avi"));
  EXPECT_EQ(test::ReadFileBytes(clip.AudioCopy), avi);

  Bitmap bitmap;
  ASSERT_TRUE(clip.GetFrame(1, bitmap));
  TMediaPlayer player;
  clip.AttachedPlayer = &player;
  ASSERT_TRUE(clip.NextFrame(bitmap));
  EXPECT_EQ(clip.CurrentFrame, 2);
  EXPECT_EQ(player.FileName, clip.AudioCopy);
  EXPECT_FALSE(player.Failed) << "LastError " << player.LastError;
  EXPECT_EQ(player.GetMode(), mpPlaying);

  // The clip restarts while its sound plays; the player was detached, so the sound goes on
  // (a second start would open the sound again from its beginning).
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(clip.GetFrame(1, bitmap));
  ASSERT_TRUE(clip.NextFrame(bitmap));
  EXPECT_GE(player.GetPosition(), 150u) << "the sound started again";
  const auto until = std::chrono::steady_clock::now() + 5s;
  // Waits up to five seconds for the player to finish on its own.
  while (player.GetMode() == mpPlaying && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(player.GetMode(), mpStopped);
  std::this_thread::sleep_for(100ms);

  const auto sounds = test::FindSounds(audio.Mono());
  // Exactly one sound of about 800 ms at 440 Hz in the captured audio shows the track was played
  // once, not started twice.
  ASSERT_EQ(sounds.size(), 1u) << test::Describe(sounds);
  EXPECT_NEAR(sounds[0].LengthMs(), 800, 60) << test::Describe(sounds);
  EXPECT_NEAR(sounds[0].Frequency, 440, 20);
}

TEST(TAVIImageTest, ClipsStoredInTheSameMillisecondKeepFilesOfTheirOwn) {
  const auto firstPath = test::MakeClip(ToneClip);
  const auto secondPath = test::MakeClip(SmallToneClip);
  ASSERT_FALSE(firstPath.empty());
  ASSERT_FALSE(secondPath.empty());
  const auto firstAvi = test::ReadFileBytes(firstPath);
  const auto secondAvi = test::ReadFileBytes(secondPath);
  ManualClock clock(5000);

  auto first = std::make_unique<TAVIImage>();
  MemoryStream firstRecord(ClipRecord("clip.avi", firstAvi));
  first->LoadClip(firstRecord);
  TAVIImage second;
  MemoryStream secondRecord(ClipRecord("clip.avi", secondAvi));
  second.LoadClip(secondRecord);

  EXPECT_EQ(first->FileName, TempPath(5000, "clip.avi"));
  EXPECT_EQ(first->AudioCopy, TempPath(5000, ".avi"));
  // The second load finds the names of tick 5000 taken and uses those of tick 5001, with the clock
  // unchanged.
  EXPECT_EQ(second.FileName, TempPath(5001, "clip.avi"));
  EXPECT_EQ(second.AudioCopy, TempPath(5001, ".avi"));
  EXPECT_EQ(test::ReadFileBytes(first->FileName), firstAvi);
  EXPECT_EQ(test::ReadFileBytes(first->AudioCopy), firstAvi);
  EXPECT_EQ(test::ReadFileBytes(second.FileName), secondAvi);
  EXPECT_EQ(test::ReadFileBytes(second.AudioCopy), secondAvi);

  // A third clip finds both names in use: it cannot be stored, and the load goes on after it.
  const auto thirdBytes = ClipRecord("clip.avi", firstAvi);
  MemoryStream thirdRecord(thirdBytes);
  TAVIImage third;
  third.LoadClip(thirdRecord);
  EXPECT_FALSE(third.HasVideoStream());
  // Even when the clip cannot be stored, the stream is moved past the whole record, so whatever
  // follows it can still be read.
  EXPECT_EQ(thirdRecord.Position(), static_cast<std::int64_t>(thirdBytes.size()));
  // Two files each for the first and second clips, none for the third.
  EXPECT_EQ(TempDirectoryListing().size(), 4u);

  // Closing the first clip leaves the second one whole.
  first.reset();
  const std::vector<std::string> secondsFiles = {TempName(5001, ".avi"),
                                                 TempName(5001, "clip.avi")};
  EXPECT_EQ(TempDirectoryListing(), secondsFiles);
  Bitmap bitmap;
  ASSERT_TRUE(second.GetFrame(3, bitmap));
  EXPECT_TRUE(ShowsPattern(bitmap, SmallToneClip, 3, "same-tick-second"));
  EXPECT_EQ(test::ReadFileBytes(second.AudioCopy), secondAvi);
}

TEST(TAVIImageTest, ClosingAndDestroyingDeleteBothTemporaryFilesButNeverAFileOpenedByName) {
  const auto path = test::MakeClip(ToneClip);
  ASSERT_FALSE(path.empty());
  const auto avi = test::ReadFileBytes(path);
  Bitmap bitmap;
  {
    TAVIImage clip;
    MemoryStream stream(ClipRecord("tone.avi", avi));
    clip.LoadClip(stream);
    ASSERT_EQ(TempDirectoryListing().size(), 2u);
    clip.CloseClip();
    // CloseClip removes both the clip file and the sound copy, and the clip then shows no video
    // and gives no frames.
    EXPECT_EQ(TempDirectoryListing(), std::vector<std::string>{});
    EXPECT_FALSE(clip.HasVideoStream());
    EXPECT_FALSE(clip.GetFrame(1, bitmap));
    EXPECT_EQ(clip.AudioCopy, "");
    EXPECT_FALSE(clip.OwnsTempFile);
  }
  {
    TAVIImage clip;
    MemoryStream stream(ClipRecord("tone.avi", avi));
    clip.LoadClip(stream);
    ASSERT_EQ(TempDirectoryListing().size(), 2u);
    // Opening another file closes the stored clip first.
    clip.OpenFile(path.string());
    EXPECT_FALSE(clip.OwnsTempFile);
    ASSERT_TRUE(clip.HasVideoStream());
    // The clip opened by name has a sound track, so it gets a new sound copy, but the file itself
    // is not copied or owned.
    EXPECT_EQ(TempDirectoryListing().size(), 1u) << "only the new sound copy";
    EXPECT_TRUE(clip.GetFrame(4, bitmap));
  }
  EXPECT_EQ(TempDirectoryListing(), std::vector<std::string>{});
  // Leaving scope removes the sound copy, and the file that was opened by name keeps its bytes.
  EXPECT_EQ(test::ReadFileBytes(path), avi);
}

TEST(TAVIImageTest, ARecordWithoutBytesReadsNothingMoreAndGivesNoVideo) {
  for (const std::int32_t length : {0, -1, INT32_MIN}) {
    SCOPED_TRACE("length " + std::to_string(length));
    const auto record = test::ClipRecordClaiming("empty.avi", length, {0x11, 0x22});
    MemoryStream stream(record);
    TAVIImage clip;
    clip.LoadClip(stream);
    // One byte for the name's length, the 9 characters of "empty.avi" and 4 for the length; the
    // two bytes that follow are left unread.
    EXPECT_EQ(stream.Position(), 1 + 9 + 4);
    EXPECT_FALSE(clip.HasVideoStream());
    EXPECT_EQ(TempDirectoryListing(), std::vector<std::string>{});
    Bitmap bitmap;
    EXPECT_FALSE(clip.GetFrame(1, bitmap));
    // A failed fetch leaves the bitmap empty and CurrentFrame at 0.
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(clip.CurrentFrame, 0);
  }
}

TEST(TAVIImageTest, WithoutTheLibraryAClipCannotBeCreated) {
  // While this object lives the AVI library counts as missing, so constructing either TAVIImage or
  // TAVIObject throws.
  const ScopedAVIFileLibraryAvailability missing(false);
  try {
    TAVIImage clip;
    FAIL() << "created without the library";
  } catch (const Exception& error) {
    EXPECT_STREQ(error.what(),
                 "The Windows AVI library has not found. Please check the file avifil32.dll.");
  }
  EXPECT_THROW(TAVIObject(), Exception);
}

} // namespace
} // namespace kinovaly
