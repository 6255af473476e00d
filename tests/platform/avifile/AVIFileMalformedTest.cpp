// Damaged and hostile AVI files: every one either fails with EAVIError or delivers well-formed
// bitmaps; nothing crashes, hangs or escapes as another kind of error. These tests also run
// under AddressSanitizer.

#include "platform/avifile/AVIFile.h"

#include "support/TestSupport.h"
#include "support/clips/ClipFixtures.h"
#include "support/clips/ClipPictures.h"
#include "support/clips/RleAviWriter.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string_view>

namespace kinovaly {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Records whether the file opened, how many video readers opened and how many frames came back as
// bitmaps; each row checks only the field its Expect needs.
struct Outcome {
  bool opened = false;
  int readersOpened = 0;
  int framesDelivered = 0;
};

// Uses the file the way a clip does: every stream's information, and for video streams a
// reader that fetches the first frames in order and a few others. Only EAVIError may come out,
// and every bitmap must be well-formed.
Outcome Exercise(const Bytes& bytes) {
  // Every call reuses the same scratch file, so each Open sees only this call's bytes.
  const auto path = test::ScratchDir() / "damaged.avi";
  test::WriteFileBytes(path, bytes);
  Outcome outcome;
  std::optional<AVIFile> file;
  try {
    file.emplace(AVIFile::Open(path));
  } catch (const EAVIError&) {
    // A file that fails to open gives an Outcome with opened false and both counts at zero.
    return outcome;
  }
  outcome.opened = true;
  // Capped at 100 so a file claiming thousands of streams, as the 2000-header row does, is walked
  // quickly.
  for (int i = 0; i < std::min(file->StreamCount(), 100); ++i) {
    const AVIStream stream = *file->GetStream(i);
    if (stream.Info().Type != streamtypeVIDEO) {
      continue;
    }
    std::optional<AVIFrameReader> reader;
    try {
      reader.emplace(stream.GetFrameOpen());
    } catch (const EAVIError&) {
      continue;
    }
    ++outcome.readersOpened;
    const std::int64_t start = stream.Start();
    const std::int64_t length = stream.Info().Length;
    std::vector<std::int64_t> requests;
    // The first 40 frames at most, in order from the stream's start. Then come jumps to the last
    // frame, back to the first, to the middle, and to one before the start, which is out of range.
    for (std::int64_t n = start; n < start + std::min<std::int64_t>(length, 40); ++n) {
      requests.push_back(n);
    }
    requests.insert(requests.end(), {start + length - 1, start, start + length / 2, start - 1});
    for (const std::int64_t n : requests) {
      // Damaged start or length fields can push these past the int32_t that GetFrame takes, so
      // such requests are skipped rather than cut down to some other frame number.
      if (n < INT32_MIN || n > INT32_MAX) {
        continue;
      }
      // A failed frame only goes uncounted; any other exception leaves Exercise and fails the
      // test.
      try {
        const auto bitmap = reader->GetFrame(static_cast<std::int32_t>(n));
        EXPECT_EQ(test::BitmapProblem(bitmap), "") << "frame " << n;
        ++outcome.framesDelivered;
      } catch (const EAVIError&) {
      }
    }
  }
  return outcome;
}

// at() throws std::out_of_range instead of writing past the end.
void PutLe32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

Bytes Prefix(const Bytes& bytes, std::size_t size) {
  // The size is clamped to the input, so a prefix longer than the file is the whole file.
  return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(size, bytes.size()))};
}

void Append(Bytes& bytes, std::string_view text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
}

// A RIFF AVI whose header list holds `count` video stream headers and nothing else.
Bytes ManyStreamHeaders(int count) {
  Bytes file;
  Append(file, "RIFF____AVI LIST____hdrl");
  for (int i = 0; i < count; ++i) {
    Append(file, "LIST");
    // Each LIST holds 0x44 bytes. "strl", "strh" and the header size take 12 of them, and the
    // stream header takes 0x38, made of "vids" followed by zeros.
    Append(file, {"\x44\0\0\0", 4});
    Append(file, "strlstrh");
    Append(file, {"\x38\0\0\0", 4});
    Append(file, "vids");
    file.resize(file.size() + 0x38 - 4, 0);
  }
  // Sizes are patched once the body is complete. The RIFF size counts from byte 8, and the hdrl
  // LIST size counts from byte 20, just past its own size field.
  PutLe32(file, 4, static_cast<std::uint32_t>(file.size() - 8));
  PutLe32(file, 16, static_cast<std::uint32_t>(file.size() - 20));
  return file;
}

// OpenFails demands that Open throws and NoFrames that no bitmap comes back. Survives asks only
// for what Exercise checks on every file.
enum class Expect { OpenFails, NoFrames, Survives };

class AVIFileMalformedTest : public ::testing::Test {
protected:
  AVILibrarySession session_;
};

TEST_F(AVIFileMalformedTest, DamagedFilesFailCleanly) {
  const test::RleAviFile rle = test::WriteRleAvi(test::MovingSquareClip(6));
  const Bytes& good = rle.Bytes;
  // strh and strf point at the stream header data and the bitmap format data. The rows patch
  // scale, rate, start and length at +20, +24, +28 and +32 of strh, and width, height, bit count
  // and colours used at +4, +8, +14 and +32 of strf. The stream header's size field sits at strh -
  // 4.
  const std::size_t strh = rle.StreamHeader;
  const std::size_t strf = rle.StreamFormat;
  // The first chunk's data follows its 4-byte id and 4-byte size; firstSize reads only the low two
  // bytes of that size.
  const std::size_t firstData = rle.FirstChunk + 8;
  const std::size_t firstSize = good[rle.FirstChunk + 4] | good[rle.FirstChunk + 5] << 8;
  auto changed = [&](std::function<void(Bytes&)> change) {
    Bytes bytes = good;
    change(bytes);
    return bytes;
  };
  auto eachIndexEntry = [&](std::function<void(Bytes&, std::size_t entry)> change) {
    return changed([&](Bytes& bytes) {
      // Skips the 8-byte idx1 header and visits each whole 16-byte entry, with flags at +4, offset
      // at +8 and size at +12.
      for (std::size_t entry = rle.Index + 8; entry + 16 <= bytes.size(); entry += 16) {
        change(bytes, entry);
      }
    });
  };
  auto firstFrameData = [&](std::function<std::uint8_t(std::size_t i)> byte) {
    return changed([&](Bytes& bytes) {
      for (std::size_t i = 0; i < firstSize; ++i) {
        bytes[firstData + i] = byte(i);
      }
    });
  };
  // A fixed seed, so the noise row damages the same bytes on every run.
  std::mt19937 random(5);

  struct Row {
    std::string name;
    Bytes bytes;
    Expect expect;
  };
  // Offset 28 is the avih size field, after "RIFF", its size, "AVI ", "LIST", its size, "hdrl" and
  // "avih". In the RLE8 rows, pairs of 255 and a colour ask for runs longer than a row. The bytes
  // 0, 2, 255, 255 ask for a delta of 255 right and 255 down.
  const std::vector<Row> rows = {
      {"empty file", {}, Expect::OpenFails},
      {"text file", {'n', 'o', 't', ' ', 'a', ' ', 'c', 'l', 'i', 'p'}, Expect::OpenFails},
      {"RIFF WAVE", changed([](Bytes& b) { b[8] = 'W', b[9] = 'A', b[10] = 'V', b[11] = 'E'; }),
       Expect::OpenFails},
      {"RIFF header only", Prefix(good, 12), Expect::OpenFails},
      {"cut in the stream header", Prefix(good, strh + 20), Expect::Survives},
      {"cut in the first frame", Prefix(good, firstData + 10), Expect::Survives},
      {"cut after two frames", Prefix(good, rle.Index - 200), Expect::Survives},
      {"RIFF size 0", changed([](Bytes& b) { PutLe32(b, 4, 0); }), Expect::Survives},
      {"RIFF size too large", changed([](Bytes& b) { PutLe32(b, 4, 0xFFFFFFFF); }),
       Expect::Survives},
      {"header chunk size too large", changed([](Bytes& b) { PutLe32(b, 28, 0xFFFFFFF0); }),
       Expect::Survives},
      {"stream header 4 bytes long", changed([&](Bytes& b) { PutLe32(b, strh - 4, 4); }),
       Expect::Survives},
      {"scale and rate 0",
       changed([&](Bytes& b) { PutLe32(b, strh + 20, 0), PutLe32(b, strh + 24, 0); }),
       Expect::Survives},
      {"start far out", changed([&](Bytes& b) { PutLe32(b, strh + 28, 0xFFFFFFF0); }),
       Expect::Survives},
      {"length 2^32 - 1", changed([&](Bytes& b) { PutLe32(b, strh + 32, 0xFFFFFFFF); }),
       Expect::Survives},
      {"picture 100000 x 100000",
       changed([&](Bytes& b) { PutLe32(b, strf + 4, 100000), PutLe32(b, strf + 8, 100000); }),
       Expect::NoFrames},
      {"picture width 0", changed([&](Bytes& b) { PutLe32(b, strf + 4, 0); }), Expect::NoFrames},
      {"picture height negative", changed([&](Bytes& b) { PutLe32(b, strf + 8, 0xFFFFFFEA); }),
       Expect::Survives},
      {"bit count 0", changed([&](Bytes& b) { b[strf + 14] = 0; }), Expect::Survives},
      {"100000 colours claimed", changed([&](Bytes& b) { PutLe32(b, strf + 32, 100000); }),
       Expect::Survives},
      {"index offsets past the end",
       eachIndexEntry([](Bytes& b, std::size_t e) { PutLe32(b, e + 8, 0x7FFFFFF0); }),
       Expect::Survives},
      {"index sizes too large",
       eachIndexEntry([](Bytes& b, std::size_t e) { PutLe32(b, e + 12, 0xFFFFFFF0); }),
       Expect::Survives},
      {"index marks every frame key",
       eachIndexEntry([](Bytes& b, std::size_t e) { PutLe32(b, e + 4, 0x10); }), Expect::Survives},
      {"runs past the picture", firstFrameData([](std::size_t i) { return i % 2 ? 7 : 255; }),
       Expect::Survives},
      {"deltas past the picture",
       firstFrameData([](std::size_t i) { return i % 4 < 2 ? (i % 4 == 0 ? 0 : 2) : 255; }),
       Expect::Survives},
      {"frame data noise",
       firstFrameData([&](std::size_t) { return static_cast<std::uint8_t>(random()); }),
       Expect::Survives},
      {"2000 stream headers", ManyStreamHeaders(2000), Expect::Survives},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome outcome = Exercise(row.bytes);
    if (row.expect == Expect::OpenFails) {
      EXPECT_FALSE(outcome.opened);
    } else if (row.expect == Expect::NoFrames) {
      EXPECT_EQ(outcome.framesDelivered, 0);
    }
  }
  // The same walk delivers the undamaged file.
  EXPECT_GT(Exercise(good).framesDelivered, 6);
}

// Bytes changed at random, in the headers and anywhere, in clips of every kind the tests make.
TEST_F(AVIFileMalformedTest, RandomDamageNeverCrashes) {
  // The same kind of clip with WriteIndex off, so the reader also meets a file with no index.
  test::RleClip withoutIndex = test::MovingSquareClip(8);
  withoutIndex.WriteIndex = false;
  const std::vector<std::pair<std::string, std::function<Bytes()>>> sources = {
      {"RLE8", [] { return test::WriteRleAvi(test::MovingSquareClip(8)).Bytes; }},
      {"RLE8 without index", [&] { return test::WriteRleAvi(withoutIndex).Bytes; }},
      {"raw pal8",
       [] {
         return test::ReadFileBytes(test::MakeClip(
             {"damage-pal8", {"-c:v", "rawvideo", "-pix_fmt", "pal8"}, {}, 16, 8, 6}));
       }},
      {"Video 1 with pcm_u8",
       [] {
         return test::ReadFileBytes(test::MakeClip(
             {"damage-msvideo1", {"-c:v", "msvideo1", "-keyint_min", "3"}, {"pcm_u8"}, 16, 8, 6}));
       }},
      {"Cinepak",
       [] {
         return test::ReadFileBytes(
             test::MakeClip({"damage-cinepak", {"-c:v", "cinepak", "-g", "3"}, {}, 16, 8, 6}));
       }},
      {"MJPEG with adpcm_ima_wav",
       [] {
         return test::ReadFileBytes(
             test::MakeClip({"damage-mjpeg", {"-c:v", "mjpeg"}, {"adpcm_ima_wav"}, 16, 8, 6}));
       }},
  };
  for (const auto& [name, make] : sources) {
    const Bytes good = make();
    // At least 512 bytes, so the header-only region below never indexes past the end.
    ASSERT_GT(good.size(), 512u) << name;
    for (std::uint32_t seed = 0; seed < 100; ++seed) {
      SCOPED_TRACE(name + ", seed " + std::to_string(seed));
      std::mt19937 random(seed);
      Bytes bytes = good;
      // Even seeds damage only the first 512 bytes, where the headers lie; odd seeds damage
      // anywhere in the file. Between one and eight bytes change.
      const std::size_t region = seed % 2 == 0 ? 512 : bytes.size();
      const int changes = 1 + static_cast<int>(random() % 8);
      for (int i = 0; i < changes; ++i) {
        bytes[random() % region] = static_cast<std::uint8_t>(random());
      }
      // The Outcome is not checked: passing means Exercise met only EAVIError and well-formed
      // bitmaps.
      Exercise(bytes);
    }
  }
}

} // namespace
} // namespace kinovaly
