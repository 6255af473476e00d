// The AVI file library over FFmpeg with real clips: made by the ffmpeg tool from a pattern
// that differs in every frame, and by our own RLE8 writer for what ffmpeg cannot encode.

#include "platform/avifile/AVIFile.h"

#include "support/TestSupport.h"
#include "support/clips/ClipFixtures.h"
#include "support/clips/ClipPictures.h"
#include "support/clips/RleAviWriter.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace kinovaly {
namespace {

using test::FfmpegClip;
using test::Picture;
using test::RleClip;

// The raw clips pass 30 and 22 and are later checked against Pattern(30, 22); the clips that pass
// neither are checked against Pattern(32, 24).
const FfmpegClip RawBgr{"raw-bgr24", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}, {}, 30, 22};
const FfmpegClip RawPal8{"raw-pal8", {"-c:v", "rawvideo", "-pix_fmt", "pal8"}, {}, 30, 22};
const FfmpegClip RawBgra{"raw-bgra", {"-c:v", "rawvideo", "-pix_fmt", "bgra"}, {}, 30, 22};
const FfmpegClip RawRgb555{"raw-rgb555", {"-c:v", "rawvideo", "-pix_fmt", "rgb555le"}, {}, 30, 22};
// The third list names the sound tracks: each entry appears as one streamtypeAUDIO stream after
// the video in the first test. "-keyint_min 3" sets the smallest key frame spacing.
const FfmpegClip VideoOne{"msvideo1-pcm_u8", {"-c:v", "msvideo1", "-keyint_min", "3"}, {"pcm_u8"}};
// "-g 3" asks for a key frame every three frames, so the random-access test below has to cross
// several key frames in this clip.
const FfmpegClip Cinepak{"cinepak-pcm_s16le", {"-c:v", "cinepak", "-g", "3"}, {"pcm_s16le"}};
// A codec that reorders pictures: the file holds them in decoding order.
const FfmpegClip Mpeg4BFrames{
    "mpeg4-bframes", {"-c:v", "mpeg4", "-bf", "2", "-g", "6", "-q:v", "2"}, {}};
// Two sound codecs give two sound tracks, which is why this row of the first test expects three
// streams.
const FfmpegClip Mjpeg{
    "mjpeg-adpcm", {"-c:v", "mjpeg", "-q:v", "2"}, {"adpcm_ima_wav", "adpcm_ms"}};

// Writes the bytes from test::WriteRleAvi under the scratch directory as <name>.avi and returns
// that path. Callers pass a different name for each clip.
std::filesystem::path WriteClip(const std::string& name, const RleClip& clip) {
  const auto path = test::ScratchDir() / (name + ".avi");
  test::WriteFileBytes(path, test::WriteRleAvi(clip).Bytes);
  return path;
}

// Nine frames whose header says start 3, rate 2 and scale 10, which is 0.2 frames per second.
// Frames 4 and 5 are written empty. What those frames must show is left to test::ExpectedPicture,
// which receives the same clip.
RleClip StartingAtThree() {
  RleClip clip = test::MovingSquareClip(9);
  clip.Start = 3;
  clip.Rate = 2;
  clip.Scale = 10;
  clip.EmptyFrames = {4, 5};
  return clip;
}

// WriteIndex = false leaves the index out of the file, so finding and seeking frames cannot rely
// on one.
RleClip WithoutIndex() {
  RleClip clip = test::MovingSquareClip(10);
  clip.WriteIndex = false;
  return clip;
}

// The session lives as long as each test. The last test shows that AVIFile::Open throws when no
// session exists.
class AVIFileTest : public ::testing::Test {
protected:
  AVILibrarySession session_;
};

// The rows with comments show that Rate, Scale, Start and Length come straight from the stream
// header, including values the demuxer would replace.
TEST_F(AVIFileTest, ReportsStreamsAndTheHeaderValuesOfTheVideoStream) {
  // A scale of 0 is expected back unchanged as 0, with the length of 4 frames.
  RleClip zeroScale = test::MovingSquareClip(4);
  zeroScale.Scale = 0;
  struct Row {
    std::string name;
    std::function<std::filesystem::path()> make;
    std::vector<std::uint32_t> types;
    std::uint32_t rate, scale, start, length;
  };
  // The ffmpeg clips all report 8 frames at rate 10, scale 1 and start 0. The RLE rows carry their
  // header values.
  const std::vector<Row> rows = {
      {"raw bgr24", [] { return test::MakeClip(RawBgr); }, {streamtypeVIDEO}, 10, 1, 0, 8},
      {"Video 1 with pcm_u8",
       [] { return test::MakeClip(VideoOne); },
       {streamtypeVIDEO, streamtypeAUDIO},
       10,
       1,
       0,
       8},
      {"Cinepak with pcm_s16le",
       [] { return test::MakeClip(Cinepak); },
       {streamtypeVIDEO, streamtypeAUDIO},
       10,
       1,
       0,
       8},
      {"MJPEG with two ADPCM tracks",
       [] { return test::MakeClip(Mjpeg); },
       {streamtypeVIDEO, streamtypeAUDIO, streamtypeAUDIO},
       10,
       1,
       0,
       8},
      // The demuxer would report 1/5 and start 0 for this one.
      {"RLE starting at 3, rate 2 scale 10",
       [] { return WriteClip("start3", StartingAtThree()); },
       {streamtypeVIDEO},
       2,
       10,
       3,
       9},
      // The demuxer would replace the broken scale.
      {"RLE with scale 0",
       [&] { return WriteClip("scale0", zeroScale); },
       {streamtypeVIDEO},
       10,
       0,
       0,
       4},
  };
  // Each row makes its clip only here. A failed ASSERT inside this loop returns from the whole
  // test, so the rows after it are not checked.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto path = row.make();
    // An empty path means the clip could not be made.
    ASSERT_FALSE(path.empty());
    const AVIFile file = AVIFile::Open(path);
    // The stream count must equal the number of expected types, and the types must come in file
    // order.
    ASSERT_EQ(file.StreamCount(), static_cast<int>(row.types.size()));
    for (int i = 0; i < file.StreamCount(); ++i) {
      EXPECT_EQ(file.GetStream(i)->Info().Type, row.types[i]) << "stream " << i;
    }
    // GetStream answers with an empty optional for any index outside 0..count-1: the count itself,
    // a large number and a negative one.
    EXPECT_FALSE(file.GetStream(file.StreamCount()).has_value());
    EXPECT_FALSE(file.GetStream(99).has_value());
    EXPECT_FALSE(file.GetStream(-1).has_value());

    // Stream 0 is the video stream in every row.
    const AVIStream video = *file.GetStream(0);
    EXPECT_EQ(video.Info().Rate, row.rate);
    EXPECT_EQ(video.Info().Scale, row.scale);
    // Start and Length are signed, so the unsigned row values are cast before comparing.
    EXPECT_EQ(video.Start(), static_cast<std::int32_t>(row.start));
    EXPECT_EQ(video.Length(), static_cast<std::int32_t>(row.length));
  }
}

// One clip for the frame tests: how to make it and what each frame must show.
struct FrameCase {
  std::string name;
  std::function<std::filesystem::path()> make;
  std::function<Picture(int k)> expected; // k counts from the stream's first frame
  // The bit depth the decoded bitmap's header must report. It is 24 for every ffmpeg clip,
  // including the bgra and rgb555 sources, and 8 for pal8 and the RLE clips.
  int bitCount;
  // Exact codecs must match to the byte; lossy ones stay close to their frame, and closer to
  // it than to any other frame of the pattern.
  double maxMeanDifference;
};

// Makes gtest print a case by its name instead of its raw bytes.
void PrintTo(const FrameCase& frameCase, std::ostream* out) { *out << frameCase.name; }

// The expectation for ffmpeg clips: frame k is pattern frame k at the given size.
std::function<Picture(int)> Pattern(int width, int height) {
  return [=](int k) { return test::PatternFrame(k, width, height); };
}

// The clip is moved into the lambda, so the expectation keeps its own copy after the caller's clip
// is gone.
std::function<Picture(int)> RlePictures(RleClip clip) {
  return [clip = std::move(clip)](int k) { return test::ExpectedPicture(clip, k); };
}

// A bound of 0 selects the exact comparison in CheckFrame. Raw and RLE clips use 0, except rgb555,
// whose comment explains its bound of 8. Each lossy codec gets its own bound.
const FrameCase FrameCases[] = {
    {"RawBgr24", [] { return test::MakeClip(RawBgr); }, Pattern(30, 22), 24, 0},
    {"RawPal8", [] { return test::MakeClip(RawPal8); }, Pattern(30, 22), 8, 0},
    {"RawBgra", [] { return test::MakeClip(RawBgra); }, Pattern(30, 22), 24, 0},
    // 5 bits per channel, and the ffmpeg tool's conversion smears the quadrants' edges.
    {"RawRgb555", [] { return test::MakeClip(RawRgb555); }, Pattern(30, 22), 24, 8},
    {"VideoOne", [] { return test::MakeClip(VideoOne); }, Pattern(32, 24), 24, 6},
    {"Cinepak", [] { return test::MakeClip(Cinepak); }, Pattern(32, 24), 24, 20},
    {"Mjpeg", [] { return test::MakeClip(Mjpeg); }, Pattern(32, 24), 24, 12},
    {"Mpeg4WithBFrames", [] { return test::MakeClip(Mpeg4BFrames); }, Pattern(32, 24), 24, 12},
    {"Rle8", [] { return WriteClip("rle", test::MovingSquareClip(10)); },
     RlePictures(test::MovingSquareClip(10)), 8, 0},
    {"Rle8WithoutIndex", [] { return WriteClip("rle-noindex", WithoutIndex()); },
     RlePictures(WithoutIndex()), 8, 0},
    {"Rle8StartingAtThreeWithDroppedFrames",
     [] { return WriteClip("rle-start3", StartingAtThree()); }, RlePictures(StartingAtThree()), 8,
     0},
};

// Each parameter is one FrameCase. The session is held for the test's lifetime.
class AVIFrameTest : public ::testing::TestWithParam<FrameCase> {
protected:
  AVILibrarySession session_;
};

// Checks frame k's bitmap against the clip's expectation and returns it as a copy.
std::vector<std::uint8_t> CheckFrame(const FrameCase& c, std::span<const std::uint8_t> bitmap,
                                     int k, int frameCount) {
  // A malformed bitmap is reported once and yields an empty copy. The random-access loop then
  // fails on that frame too, because no fetch can equal an empty vector.
  EXPECT_EQ(test::BitmapProblem(bitmap), "") << "frame " << k;
  if (!test::BitmapProblem(bitmap).empty()) {
    return {};
  }
  EXPECT_EQ(test::ReadLayout(bitmap).BitCount, c.bitCount) << "frame " << k;
  const Picture actual = test::ToPicture(bitmap);
  const std::string name = c.name + "-frame" + std::to_string(k);
  // Exact cases compare pixel for pixel with tolerance 0.
  if (c.maxMeanDifference == 0) {
    EXPECT_EQ(test::ComparePictures(actual, c.expected(k), 0, name), "") << "frame " << k;
  } else {
    // Lossy cases pass two checks. The mean difference to frame k must stay within the bound, and
    // it must be strictly smaller than the difference to every other frame. A decoder that returns
    // a neighbouring frame therefore fails even when it is within the bound.
    const double own = test::MeanDifference(actual, c.expected(k));
    EXPECT_LE(own, c.maxMeanDifference)
        << "frame " << k << ": " << test::ComparePictures(actual, c.expected(k), 0, name);
    for (int other = 0; other < frameCount; ++other) {
      if (other != k) {
        EXPECT_LT(own, test::MeanDifference(actual, c.expected(other)))
            << "frame " << k << " looks like frame " << other;
      }
    }
  }
  // The copy keeps every frame for the byte comparison after the reader has moved on.
  return {bitmap.begin(), bitmap.end()};
}

// Reads every frame in order through one reader, then refetches in scrambled orders through two
// readers. Each refetch must equal the in-order bytes exactly.
TEST_P(AVIFrameTest, FramesInOrderShowTheirPicturesAndRandomAccessGivesTheSameBytes) {
  const FrameCase& c = GetParam();
  const auto path = c.make();
  ASSERT_FALSE(path.empty());
  const AVIFile file = AVIFile::Open(path);
  const AVIStream video = *file.GetStream(0);
  // GetFrame takes absolute frame numbers, while k counts from the stream's start. For the start-3
  // clip, k = 0 asks for frame 3.
  const int start = video.Start();
  const int count = video.Length();
  ASSERT_GT(count, 3);

  AVIFrameReader reader = video.GetFrameOpen();
  std::vector<std::vector<std::uint8_t>> inOrder;
  for (int k = 0; k < count; ++k) {
    inOrder.push_back(CheckFrame(c, reader.GetFrame(start + k), k, count));
  }

  // Backwards, forwards across key frames, repeats and skips, first on a fresh reader (whose
  // first request is a seek) and then on the one that has reached the end.
  std::vector<int> order = {count - 1, 0, count / 2, count / 2 - 1, count / 2 + 1, count / 2 + 1, 1,
                            count - 2, 2, count - 1};
  for (int k = count - 1; k >= 0; --k) {
    order.push_back(k);
  }
  AVIFrameReader fresh = video.GetFrameOpen();
  // The fresh reader is tried first. Then the reader that the in-order loop left at the last frame
  // is tried.
  for (AVIFrameReader* r : {&fresh, &reader}) {
    for (const int k : order) {
      const auto bitmap = r->GetFrame(start + k);
      // ASSERT stops at the first frame that differs. The message compares the two pictures.
      ASSERT_TRUE(std::equal(bitmap.begin(), bitmap.end(), inOrder[k].begin(), inOrder[k].end()))
          << "frame " << k << " differs from its fetch in order: "
          << test::ComparePictures(test::ToPicture(bitmap), test::ToPicture(inOrder[k]), 0,
                                   c.name + "-random-frame" + std::to_string(k));
    }
  }
}

// Test names come from FrameCase::name, so each name must stay a valid gtest name: letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Codecs, AVIFrameTest, ::testing::ValuesIn(FrameCases),
                         [](const auto& info) { return info.param.name; });

// The colour table starts right after the BITMAPINFOHEADER and holds 256 four-byte entries. Entry
// i holds the clip's three palette bytes in the same order followed by a zero byte. Entries past
// the clip's palette are all zero.
TEST_F(AVIFileTest, PalettisedFramesCarryTheFilesColourTable) {
  const RleClip clip = test::MovingSquareClip(7);
  const AVIFile file = AVIFile::Open(WriteClip("palette", clip));
  AVIFrameReader reader = file.GetStream(0)->GetFrameOpen();
  // After seeks: to the last key frame, back to the first, and to a delta frame.
  for (const int k : {6, 0, 4}) {
    SCOPED_TRACE("frame " + std::to_string(k));
    const auto bitmap = reader.GetFrame(k);
    ASSERT_EQ(test::BitmapProblem(bitmap), "");
    for (std::size_t i = 0; i < 256; ++i) {
      // For example, colour 2 starts 8 bytes after the header.
      const std::uint8_t* entry = bitmap.data() + BitmapInfoHeaderSize + 4 * i;
      const std::array<std::uint8_t, 4> expected =
          i < clip.Palette.size()
              ? std::array<std::uint8_t, 4>{clip.Palette[i][0], clip.Palette[i][1],
                                            clip.Palette[i][2], 0}
              : std::array<std::uint8_t, 4>{0, 0, 0, 0};
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), entry)) << "colour " << i;
    }
  }
}

// Both readers are opened before the stream and file objects are dropped. Every frame is read
// afterwards, so the readers must keep what they need alive on their own.
TEST_F(AVIFileTest, ReadersOfOneFileTakeTurnsAndOutliveTheFile) {
  const RleClip clip = test::MovingSquareClip(9);
  std::optional<AVIFile> file = AVIFile::Open(WriteClip("turns", clip));
  std::optional<AVIStream> stream = file->GetStream(0);
  AVIFrameReader first = stream->GetFrameOpen();
  AVIFrameReader second = stream->GetFrameOpen();
  stream.reset();
  file.reset();
  // Each reader moves the shared demuxer; the other must notice and find its place again.
  for (const auto& [reader, k] : std::vector<std::pair<AVIFrameReader*, int>>{
           {&first, 0}, {&second, 4}, {&first, 1}, {&second, 5}, {&first, 2}, {&second, 8}}) {
    SCOPED_TRACE("frame " + std::to_string(k));
    EXPECT_EQ(test::ComparePictures(test::ToPicture(reader->GetFrame(k)),
                                    test::ExpectedPicture(clip, k), 0,
                                    "turns-frame" + std::to_string(k)),
              "");
  }
}

// This clip has frames 0 to 7, so -1 and 8 fall outside it. The audio stream cannot open a frame
// reader.
TEST_F(AVIFileTest, RequestsOutsideTheStreamFailAndTheReaderGoesOn) {
  const auto path = test::MakeClip(VideoOne);
  ASSERT_FALSE(path.empty());
  const AVIFile file = AVIFile::Open(path);
  EXPECT_THROW(file.GetStream(1)->GetFrameOpen(), EAVIError); // the sound track

  AVIFrameReader reader = file.GetStream(0)->GetFrameOpen();
  // Reading frame 3 first gives the reader a position before the failed requests.
  reader.GetFrame(3);
  EXPECT_THROW(reader.GetFrame(-1), EAVIError);
  EXPECT_THROW(reader.GetFrame(8), EAVIError);
  // After the two failures, the same reader still decodes frame 4 within the Video 1 bound of 6.
  EXPECT_LE(
      test::MeanDifference(test::ToPicture(reader.GetFrame(4)), test::PatternFrame(4, 32, 24)), 6);
}

// A plain TEST has no fixture session, so AVIFile::Open must throw here at first.
TEST(AVIFileLibraryTest, OpeningNeedsASessionAndASessionNeedsTheLibrary) {
  // Writing the clip only writes bytes, so it needs no session.
  const auto path = WriteClip("session", test::MovingSquareClip(3));
  ASSERT_TRUE(AVIFileLibraryAvailable());
  EXPECT_THROW(AVIFile::Open(path), EAVIError);
  {
    // While this object is in scope the library counts as missing. Making a session throws, and
    // the session count stays 0.
    const ScopedAVIFileLibraryAvailability missing(false);
    EXPECT_FALSE(AVIFileLibraryAvailable());
    EXPECT_THROW(AVILibrarySession(), EAVIError);
    EXPECT_EQ(AVILibrarySessionCount(), 0);
  }
  EXPECT_TRUE(AVIFileLibraryAvailable());
  {
    const AVILibrarySession session;
    // The count follows live sessions: 1 here and back to 0 once this scope ends.
    EXPECT_EQ(AVILibrarySessionCount(), 1);
    EXPECT_EQ(AVIFile::Open(path).StreamCount(), 1);
    try {
      AVIFile::Open(test::ScratchDir() / "missing.avi");
      ADD_FAILURE() << "a missing file opened";
    } catch (const EAVIError& error) {
      // The error message must contain the file's name.
      EXPECT_NE(std::string(error.what()).find("missing.avi"), std::string::npos) << error.what();
    }
  }
  EXPECT_EQ(AVILibrarySessionCount(), 0);
}

} // namespace
} // namespace kinovaly
