// Clip records that are damaged or hostile: the clip then has no video stream, the stream is
// left at the record's end, nothing is raised and no temporary file stays behind. These tests
// also run under AddressSanitizer and UndefinedBehaviorSanitizer.

#include "scenefile/AVIFileU.h"

#include "ClipTestSupport.h"
#include "platform/core/MemoryStream.h"
#include "platform/core/TempFiles.h"
#include "platform/core/TickCount.h"
#include "support/TestPictures.h"
#include "support/TestSupport.h"
#include "support/clips/ClipFixtures.h"
#include "support/clips/RleAviWriter.h"

#include <gtest/gtest.h>
#include <string_view>

namespace kinovaly {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::ClipRecord;
using test::TempDirectoryListing;

// Little-endian write: 0x12345678 at offset o puts 78, 56, 34, 12 at o to o+3. at() throws
// out_of_range for an offset past the end.
void PutLe32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// Offsets in the data of a stream header.
constexpr std::size_t StreamStartAt = 28;
// Both offsets are added to the clip's StreamHeader offset, which marks the first byte of the
// header data. The start and length fields are 32-bit and four bytes apart.
constexpr std::size_t StreamLengthAt = 32;

test::RleAviFile GoodClip() { return test::WriteRleAvi(test::MovingSquareClip(6)); }

TEST(TAVIImageMalformedTest, AClipThatCannotBeStoredOrOpenedHasNoVideoAndTheLoadGoesOn) {
  const test::RleAviFile good = GoodClip();
  Bytes withoutVideo = good.Bytes;
  // The stream's first four bytes are overwritten with "txts", so the clip keeps its stream but
  // has no video stream. copy_n takes only the four letters, not the terminating zero.
  std::copy_n("txts", 4, withoutVideo.begin() + static_cast<std::ptrdiff_t>(good.StreamHeader));
  // Only the first 12 bytes of the file are kept.
  const Bytes riffOnly(good.Bytes.begin(), good.Bytes.begin() + 12);
  const std::string text = "this is not a clip at all";
  struct Row {
    const char* Name;
    Bytes Clip;
    std::int64_t Claimed; // the record's length field
  };
  const auto size = static_cast<std::int64_t>(good.Bytes.size());
  const Row rows[] = {
      {"not an AVI file", Bytes(text.begin(), text.end()), std::ssize(text)},
      {"a RIFF header and nothing else", riffOnly, std::ssize(riffOnly)},
      {"no video stream", withoutVideo, size},
      {"a length beyond the record's bytes", good.Bytes, size + 100},
      {"a length of 2^31 - 1", good.Bytes, INT32_MAX},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const auto record =
        test::ClipRecordClaiming("a.avi", static_cast<std::int32_t>(row.Claimed), row.Clip);
    MemoryStream stream(record);
    // The stream must stop where the claimed length says, whatever the bytes hold. For the first
    // row, with a 5-byte name and 25 bytes of text, that is 1 + 5 + 4 + 25 = 35. In the size + 100
    // row it lies 100 bytes past the data.
    const std::int64_t recordEnd = 1 + 5 + 4 + row.Claimed;
    {
      TAVIImage clip;
      EXPECT_NO_THROW(clip.LoadClip(stream));
      EXPECT_EQ(stream.Position(), recordEnd);
      EXPECT_FALSE(clip.HasVideoStream());
      Bitmap bitmap;
      EXPECT_FALSE(clip.GetFrame(1, bitmap));
      EXPECT_FALSE(clip.NextFrame(bitmap));
      EXPECT_TRUE(bitmap.Empty());
      EXPECT_EQ(clip.CurrentFrame, 0);
    }
    EXPECT_EQ(TempDirectoryListing(), std::vector<std::string>{});
  }
}

// Where the data of video chunk k ("00dc") lies in a file the ffmpeg tool wrote.
std::pair<std::size_t, std::size_t> VideoChunkData(const Bytes& file, int k) {
  const std::string_view bytes(reinterpret_cast<const char*>(file.data()), file.size());
  // Chunks are looked for after "movi", each "00dc" in turn. Each size is read little-endian, and
  // odd sizes are padded to even, so a size of 1001 moves 8 + 1001 + 1 = 1010 bytes on.
  std::size_t at = bytes.find("movi");
  for (int i = 0;; ++i) {
    at = bytes.find("00dc", at);
    const std::uint32_t size =
        file.at(at + 4) | file.at(at + 5) << 8 | file.at(at + 6) << 16 | file.at(at + 7) << 24;
    if (i == k) {
      return {at + 8, size};
    }
    at += 8 + size + size % 2;
  }
}

TEST(TAVIImageMalformedTest, AFrameTheLibraryCannotDeliverFailsAndTheClipGoesOn) {
  // Every frame of this codec stands alone; frame 3 holds no picture data at all.
  const auto path = test::MakeClip({"mjpeg-damaged", {"-c:v", "mjpeg"}, {}, 32, 24, 6});
  // An empty path means the clip could not be made.
  ASSERT_FALSE(path.empty());
  Bytes avi = test::ReadFileBytes(path);
  const auto [data, size] = VideoChunkData(avi, 3);
  // The data is zeroed but the chunk keeps its size, so the file's structure stays readable.
  std::fill_n(avi.begin() + static_cast<std::ptrdiff_t>(data), size, 0);
  MemoryStream stream(ClipRecord("damaged.avi", avi));
  TAVIImage clip;
  clip.LoadClip(stream);
  ASSERT_TRUE(clip.HasVideoStream());

  Bitmap bitmap;
  ASSERT_TRUE(clip.GetFrame(2, bitmap));
  Bitmap frameTwo;
  frameTwo.Assign(bitmap);
  // The failed fetch leaves the bitmap holding frame 2 and CurrentFrame at 0.
  EXPECT_FALSE(clip.GetFrame(3, bitmap));
  EXPECT_EQ(clip.CurrentFrame, 0);
  EXPECT_TRUE(test::SamePicture(bitmap, frameTwo, "undelivered-keeps-the-picture"));
  ASSERT_TRUE(clip.NextFrame(bitmap));
  EXPECT_EQ(clip.CurrentFrame, 1);
  // Frame 4 stands alone, so it still decodes after the damaged frame.
  EXPECT_TRUE(clip.GetFrame(4, bitmap));
}

// Frame numbers from the stream header at the edges of 32 bits: the clip's arithmetic wraps as
// 32-bit integers do, never overflows, and every fetch either shows a picture or fails cleanly.
TEST(TAVIImageMalformedTest, StreamStartsAndLengthsAtTheEdgesOf32Bits) {
  struct Row {
    std::uint32_t Start, Length;
  };
  // The rows put the start or the length at or near 2^31 and 2^32, with 0 and a short length of 6
  // among them.
  for (const Row row : {Row{0x80000000u, 6}, Row{0x7FFFFFFFu, 0xFFFFFFFFu}, Row{0xFFFFFFF0u, 6},
                        Row{0, 0}, Row{0x7FFFFFFEu, 6}, Row{3, 0x80000000u}}) {
    SCOPED_TRACE("start " + std::to_string(row.Start) + ", length " + std::to_string(row.Length));
    test::RleAviFile file = GoodClip();
    PutLe32(file.Bytes, file.StreamHeader + StreamStartAt, row.Start);
    PutLe32(file.Bytes, file.StreamHeader + StreamLengthAt, row.Length);
    MemoryStream stream(ClipRecord("edge.avi", file.Bytes));
    TAVIImage clip;
    clip.LoadClip(stream);
    Bitmap bitmap;
    // The frame numbers span the whole int32 range. NextFrame's result is ignored; it must only
    // run without fault.
    for (const std::int32_t n : {INT32_MIN, -1, 0, 1, 5, INT32_MAX}) {
      SCOPED_TRACE("frame " + std::to_string(n));
      if (clip.GetFrame(n, bitmap)) {
        EXPECT_FALSE(bitmap.Empty());
      } else {
        EXPECT_EQ(clip.CurrentFrame, 0);
      }
      clip.NextFrame(bitmap);
    }
  }
  EXPECT_EQ(TempDirectoryListing(), std::vector<std::string>{});
}

TEST(TAVIImageMalformedTest, NamesFromTheFileBecomeBareNamesInTheTemporaryDirectory) {
  // A fixed tick of 77 makes the prefix of every temporary name "77".
  const ScopedTickSource clock([] { return 77u; });
  struct Row {
    const char* Name;
    std::string Stored;
    std::string Expected;
  };
  const Row rows[] = {
      {"a Windows path", "C:\\clips\\walk.avi", "walk.avi"},
      {"climbing out", "../../../etc/cron.d/x", "x"},
      {"a drive and no folder", "D:run.avi", "run.avi"},
      {"control characters",
       "a\x01\x1f"
       "b.avi",
       "ab.avi"},
      {"nothing but a folder", "C:\\clips\\", std::string(SafeFallbackName)},
      {"dots", "..", std::string(SafeFallbackName)},
      {"an ANSI name", "caf\xe9.avi", "caf\xc3\xa9.avi"},
  };
  const Bytes avi = GoodClip().Bytes;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    MemoryStream stream(ClipRecord(row.Stored, avi));
    TAVIImage clip;
    clip.LoadClip(stream);
    EXPECT_TRUE(clip.HasVideoStream());
    // For example, "C:\clips\walk.avi" must become TempDirectory() / ("77" + TempTag() +
    // "walk.avi").
    EXPECT_EQ(std::filesystem::path(clip.FileName),
              TempDirectory() / ("77" + TempTag() + row.Expected));
    // Each clip is destroyed at the end of its iteration, so exactly one file exists while a clip
    // is loaded.
    EXPECT_EQ(TempDirectoryListing().size(), 1u);
  }
}

} // namespace
} // namespace kinovaly
