/*
 * Loads an AVI clip from a scene record or a file and serves its frames one at a time. LoadClip
 * stores the record as a temporary file for OpenFile, which closes the earlier clip and opens the
 * library session, the file, the first video stream's reader and, with audio, a second copy for
 * the media player. GetFrame turns delivered packed DIBs into device bitmaps and restarts the
 * clock and sound; CloseClip releases it all and deletes both files.
 */
#include "AVIFileU.h"

#include "ClipTempFiles.h"
#include "platform/core/AnsiText.h"
#include "platform/core/BinaryIO.h"
#include "platform/core/FileStream.h"
#include "platform/core/TempFiles.h"
#include "platform/core/TickCount.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/BmpFormat.h"
#include "sound/MyMPlayer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kinovaly {

namespace {

// The library is looked at for this many stream indexes, whatever the file holds.
constexpr int StreamSearchLimit = 100;
constexpr std::int32_t FramesPerSecondWithoutScale = 20;

// Integer sums as the clip's 32-bit arithmetic gives them: wrapping, never undefined.
std::int32_t Wrapping(std::int64_t value) { return static_cast<std::int32_t>(value); }

// Example: rate 30000 over scale 1001 is 29.97, giving 30; rate 25 over scale 2 is 12.5, giving
// 12.
std::int32_t RoundedFramesPerSecond(const AVIStreamInfo& info) {
  if (info.Scale == 0) {
    return FramesPerSecondWithoutScale;
  }
  // nearbyint rounds halves to even in the default rounding mode.
  return Wrapping(static_cast<std::int64_t>(
      std::nearbyint(static_cast<double>(info.Rate) / static_cast<double>(info.Scale))));
}

// Replaces the image of `target` with the frame as a device-dependent bitmap made from it holds
// it: in the device's pixel format, with no palette of the frame's own. The target keeps its
// logical palette and its other settings.
void ShowAsDeviceBitmap(std::span<const std::uint8_t> packedDib, Bitmap& target) {
  DibImage frame = ReadPackedDib(packedDib);
  // Saved before SetImage, which takes the frame's palette, and put back once the image is in the
  // device format.
  Palette kept = target.GetPalette();
  target.SetImage(frame.width, frame.height, frame.format, std::move(frame.pixels),
                  std::move(frame.palette));
  target.SetPixelFormat(pfDevice);
  target.SetPalette(std::move(kept));
}

} // namespace

TAVIObject::TAVIObject() {
  if (!AVIFileLibraryAvailable()) {
    throw Exception(std::string(AVILibraryMissingMessage));
  }
}

TAVIObject::~TAVIObject() = default;

TAVIImage::TAVIImage() : ClipStartTick(TickCount()) {}

TAVIImage::~TAVIImage() { CloseClip(); }

void TAVIImage::LoadClip(Stream& stream) {
  std::string clipName;
  ReadShortString(stream, clipName);
  std::int32_t length = 0;
  ReadInt32(stream, length);
  // The record's end is fixed before any check, so a failure can skip the rest of the record; a
  // length <= 0 leaves the stream just past the length.
  const std::int64_t recordEnd = stream.Position() + std::int64_t{length};
  if (length <= 0) {
    return;
  }
  std::filesystem::path stored;
  try {
    if (length > stream.Remaining()) {
      throw EReadError("the clip claims " + std::to_string(length) + " bytes, " +
                       std::to_string(stream.Remaining()) + " are left");
    }
    ClipTempFile file = CreateClipTempFile(AnsiToUtf8(BareFileName(clipName)));
    stored = file.Path;
    file.File.CopyFrom(stream, length);
    file.File.Close();
  } catch (const std::exception&) {
    // stored stays empty until the temporary file exists, so only a file actually made is deleted.
    if (!stored.empty()) {
      DeleteClipTempFile(stored);
    }
    stream.SetPosition(recordEnd);
    return;
  }
  OpenFile(stored.string());
  // Set after OpenFile, because its CloseClip and OpenStreams clear the flag; the file is owned
  // even when opening failed, so CloseClip still deletes it.
  OwnsTempFile = true;
}

void TAVIImage::OpenFile(const std::string& name) {
  CloseClip();
  FileName = name;
  AudioStreamCount = 0;
  try {
    OpenStreams();
  } catch (const std::exception&) {
    // A failure in any step, the sound copy included, leaves no frame reader, so HasVideoStream is
    // false and GetFrame returns false.
    frameReader_.reset();
  }
}

void TAVIImage::OpenStreams() {
  session_.emplace();
  try {
    file_.emplace(AVIFile::Open(FileName));
  } catch (const EAVIError&) {
    session_.reset();
    throw;
  }
  for (int index = 0; index < StreamSearchLimit; ++index) {
    const std::optional<AVIStream> stream = file_->GetStream(index);
    if (stream && stream->Info().Type == streamtypeAUDIO) {
      ++AudioStreamCount;
    }
  }
  for (int index = 0; index < StreamSearchLimit; ++index) {
    const std::optional<AVIStream> stream = file_->GetStream(index);
    if (stream && stream->Info().Type == streamtypeVIDEO) {
      // Example: a stream with start 0 and length 250 gives 250 frames, the first numbered 0.
      FrameCount = Wrapping(std::int64_t{stream->Length()} - stream->Start());
      FirstFrame = stream->Start();
      FramesPerSecond = RoundedFramesPerSecond(stream->Info());
      frameReader_.emplace(stream->GetFrameOpen());
      break;
    }
  }
  OwnsTempFile = false;
  AudioCopy.clear();
  if (AudioStreamCount > 0) {
    MakeAudioCopy();
  }
}

void TAVIImage::MakeAudioCopy() {
  ClipTempFile copy = CreateClipTempFile(".avi");
  try {
    FileStream source = FileStream::OpenRead(FileName);
    copy.File.CopyFrom(source, 0);
    copy.File.Close();
  } catch (const std::exception&) {
    DeleteClipTempFile(copy.Path);
    throw;
  }
  AudioCopy = copy.Path.string();
}

bool TAVIImage::GetFrame(std::int32_t n, Bitmap& bitmap) {
  if (!frameReader_) {
    return false;
  }
  try {
    if (bitmap.Empty()) {
      bitmap.SetSize(2, 2);
    }
    // CurrentFrame is 1 only when frame 1 was the last frame fetched, so this fetch follows a
    // restart of the clip.
    if (CurrentFrame == 1) {
      ClipStartTick = TickCount();
      if (AttachedPlayer != nullptr) {
        try {
          AttachedPlayer->FileName = AudioCopy;
          AttachedPlayer->Open();
          AttachedPlayer->Play();
        } catch (const std::exception&) {
          // The clip shows without its sound.
        }
        // Detached even when starting failed, so each attachment starts the sound at most once.
        AttachedPlayer = nullptr;
      }
    }
    // Example: with first frame 0 and 100 frames, a request for 100 fetches frame 1 and sets
    // Wrapped; a request for -3 fetches frame 0.
    if (n >= Wrapping(std::int64_t{FrameCount} + FirstFrame)) {
      n = 1;
      Wrapped = true;
    }
    n = std::max(n, FirstFrame);
    const std::span<const std::uint8_t> frame = frameReader_->GetFrame(n);
    const std::size_t kept = std::min(frame.size(), FrameHeader.size());
    std::copy_n(frame.begin(), kept, FrameHeader.begin());
    std::fill(FrameHeader.begin() + static_cast<std::ptrdiff_t>(kept), FrameHeader.end(), 0);
    ShowAsDeviceBitmap(frame, bitmap);
    CurrentFrame = n;
    return true;
  } catch (const std::exception&) {
    CurrentFrame = 0;
    return false;
  }
}

bool TAVIImage::NextFrame(Bitmap& bitmap) {
  return GetFrame(Wrapping(std::int64_t{CurrentFrame} + 1), bitmap);
}

bool TAVIImage::TakeWrapped() { return std::exchange(Wrapped, false); }

void TAVIImage::CloseClip() {
  // The reader, file and session are released in the reverse order of their opening.
  frameReader_.reset();
  file_.reset();
  session_.reset();
  if (OwnsTempFile) {
    DeleteClipTempFile(FileName);
  }
  OwnsTempFile = false;
  if (!AudioCopy.empty()) {
    DeleteClipTempFile(AudioCopy);
  }
  AudioCopy.clear();
}

} // namespace kinovaly
