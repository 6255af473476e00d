// AVI clips: every input either fails with EAVIError or delivers well-formed bitmaps, the way
// a clip uses the file (all streams' information, then a frame reader on each video stream that
// fetches the first frames in order and a few others). The library opens files by name, so each
// input is written to one file in the private temporary directory first.
//
// fuzz_seeds gives two small RLE8 clips to start from; clips of other codecs made by the ffmpeg
// tool help too: pass their folder after the seconds, scripts/fuzz fuzz_avifile 300 FOLDER.

#include "platform/avifile/AVIFile.h"
#include "platform/core/FileStream.h"
#include "platform/core/TempFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace {

using namespace kinovaly;

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Checks what the frame reader promises about a bitmap; a broken promise aborts the run.
void CheckBitmap(std::span<const std::uint8_t> bitmap) {
  if (bitmap.size() < BitmapInfoHeaderSize) {
    std::abort();
  }
  const auto width = static_cast<std::int32_t>(Le32(&bitmap[4]));
  const auto height = static_cast<std::int32_t>(Le32(&bitmap[8]));
  const int bitCount = bitmap[14];
  const std::uint32_t colours = Le32(&bitmap[32]);
  if (width <= 0 || height <= 0 || (bitCount != 8 && bitCount != 24) ||
      colours != (bitCount == 8 ? 256u : 0u)) {
    std::abort();
  }
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4;
  if (bitmap.size() != BitmapInfoHeaderSize + 4 * colours + rowBytes * height) {
    std::abort();
  }
}

void UseClip(const std::filesystem::path& path) {
  std::optional<AVIFile> file;
  try {
    file.emplace(AVIFile::Open(path));
  } catch (const EAVIError&) {
    return;
  }
  for (int i = 0; i < std::min(file->StreamCount(), 100); ++i) {
    const AVIStream stream = *file->GetStream(i);
    if (stream.Info().Type != streamtypeVIDEO) {
      continue;
    }
    try {
      AVIFrameReader reader = stream.GetFrameOpen();
      const std::int64_t start = stream.Start();
      const std::int64_t length = stream.Info().Length;
      std::vector<std::int64_t> requests;
      for (std::int64_t n = start; n < start + std::min<std::int64_t>(length, 20); ++n) {
        requests.push_back(n);
      }
      requests.insert(requests.end(), {start + length - 1, start, start + length / 2});
      for (const std::int64_t n : requests) {
        if (n < INT32_MIN || n > INT32_MAX) {
          continue;
        }
        try {
          CheckBitmap(reader.GetFrame(static_cast<std::int32_t>(n)));
        } catch (const EAVIError&) {
        }
      }
    } catch (const EAVIError&) {
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const AVILibrarySession session;
  static const std::filesystem::path path = TempDirectory() / "fuzz_avifile.avi";
  {
    FileStream file = FileStream::CreateOrTruncate(path, 0600);
    file.WriteBuffer(data, size);
  }
  UseClip(path);
  return 0;
}
