// Reading a frame record and decoding its picture: embedded media (JPEG, GIF, AVI clip) from
// version 15, then a bitmap file image, which replaces a media picture when both are there.

#include "Frame.h"

#include "RecordReading.h"

#include "platform/core/BinaryIO.h"
#include "platform/core/Errors.h"
#include "platform/core/ResourceGuard.h"
#include "scenefile/FrameGif.h"
#include "scenefile/JpgImg_small.h"
#include "scenefile/SceneVersion.h"

#include <string>

namespace kinovaly {

namespace {

// A frame's bitmap is left unread at or below this share of free system resources.
constexpr int FrameBitmapResourcePercent = 11;

constexpr std::int64_t OldSettingsBlockSize = 1212;
constexpr std::int64_t SettingsGroupDataSize = 428;

// A settings group of the frame record: three short strings and 428 bytes, all skipped.
void SkipSettingsGroup(Stream& stream) {
  for (int i = 0; i < 3; ++i) {
    SkipShortString(stream);
  }
  SkipBytes(stream, SettingsGroupDataSize);
}

} // namespace

void TFrame::ReadFromStream(Stream& stream) {
  const int version = SceneVersionIndex();
  if (version > 14) {
    ReadBool(stream, HasMedia);
    ReadInt32(stream, MediaKind);
    if (HasMedia) {
      ReadMedia(stream);
    }
  }
  ReadBitmap(stream);

  ReadShortString(stream, PictureName);
  ReadInt32(stream, DisplayTicks);
  ReadBool(stream, DrawTransparent);
  SkipBytes(stream, 4);
  std::int32_t extraLength = 0;
  ReadInt32(stream, extraLength);
  if (extraLength < 0) {
    throw EReadError("the frame's extra block claims " + std::to_string(extraLength) + " bytes");
  }
  SkipBytes(stream, extraLength);

  ReadInt32(stream, FrameKind);
  ReadShortString(stream, FrameTitle);
  SkipBytes(stream, 1 + 4 + 4);
  SkipShortString(stream);
  SkipBytes(stream, 1 + 1 + 8 * 4);

  if (version > 8) {
    ReadInt32(stream, TransparentX);
    ReadInt32(stream, TransparentY);
  } else {
    TransparentX = 0;
    TransparentY = 0;
  }
  if (version == 12) {
    SkipBytes(stream, OldSettingsBlockSize);
  } else if (version > 12) {
    SkipSettingsGroup(stream);
    SkipSettingsGroup(stream);
    SkipBytes(stream, 4 + 1 + 1 + 12 * 4 + 2 * 8);
  }
  if (version > 13) {
    ReadInt32(stream, Width);
    ReadInt32(stream, Height);
  }
}

void TFrame::ReadMedia(Stream& stream) {
  ReadInt32(stream, MediaSize);
  const std::int32_t length = MediaSize;
  if (length <= 0) {
    return;
  }
  MediaData.Clear();
  switch (MediaKind) {
  case mkJPEG: ReadJpeg(stream, length); break;
  case mkGIF: ReadGif(stream, length); break;
  case mkAVI: ReadClip(stream); break;
  default:
    // Media of a kind the player does not know is stepped over.
    ReadEmbeddedFile(stream, length, "media", [](Stream&) {});
    break;
  }
}

// MediaData keeps the JPEG file; the decoded picture becomes BasePicture.
void TFrame::ReadJpeg(Stream& stream, std::int32_t length) {
  DemandBytesLeft(stream, length, "JPEG picture");
  MediaData.CopyFrom(stream, length);
  MediaData.SetPosition(0);
  TJPEGImage jpeg;
  jpeg.LoadData(MediaData);
  BasePicture->Assign(*jpeg.GetBitmap());
  TakeSizeFromPicture();
}

// The GIF file object stays with the frame for the animation; BasePicture shows image 1.
void TFrame::ReadGif(Stream& stream, std::int32_t length) {
  auto& gif = MediaObject.emplace<std::unique_ptr<TGifFile>>(CreateFrameGif());
  ReadEmbeddedFile(stream, length, "GIF picture", [&](Stream& file) { gif->LoadGif(file); });
  gif->RenderImage(1, *BasePicture);
  TakeSizeFromPicture();
}

// The clip record follows in the body; it carries its own length, so the media length is not
// used to find its end. Creating the clip fails where the AVI library is not available, and
// that fails the load; a clip that cannot be stored or opened leaves the frame without a
// picture and the load goes on.
void TFrame::ReadClip(Stream& stream) {
  MediaObject = std::monostate{};
  auto& clip = MediaObject.emplace<std::unique_ptr<TAVIImage>>(std::make_unique<TAVIImage>());
  clip->LoadClip(stream);
  clip->AttachedPlayer = nullptr;
  clip->GetFrame(1, *BasePicture);
  TakeSizeFromPicture();
}

// The bitmap is read from its B bytes alone. With resources low the frame is marked Skipped
// and the bytes are stepped over.
void TFrame::ReadBitmap(Stream& stream) {
  ReadInt32(stream, BitmapSize);
  if (BitmapSize <= 0) {
    return;
  }
  ReadEmbeddedFile(stream, BitmapSize, "bitmap", [&](Stream& file) {
    if (FreeResourcesPercent() <= FrameBitmapResourcePercent) {
      Skipped = true;
    } else {
      BasePicture->LoadFromStream(file);
    }
  });
  TakeSizeFromPicture();
}

void TFrame::TakeSizeFromPicture() {
  Width = BasePicture->Width();
  Height = BasePicture->Height();
}

} // namespace kinovaly
