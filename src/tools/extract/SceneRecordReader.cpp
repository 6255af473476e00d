/*
 * Reads a scene body into a SceneRecord in the exact order the fields are stored, keeping every
 * byte, including blocks the player skips. ReadSceneRecord drives the read: the scene's own
 * fields, the playlist, the dialog texts, the later fields and the sprites, each sprite with its
 * periods, frames and movement. The version index passed down decides which fields are present.
 * Counts read through ReadCount fall back to 0, while DemandBlock and the other Demand calls are
 * used where the bytes must exist.
 */
#include "SceneRecordReader.h"

#include "engine/Frame.h"
#include "engine/Moving.h"
#include "engine/RecordReading.h"
#include "engine/Sprite.h"
#include "scenefile/Real48.h"
#include "sound/Playlist.h"

#include <string>

namespace kinovaly {

namespace {

// The MediaKind values that decide how ReadMedia reads a frame's medium; ExtractCommand names
// files after the same three numbers.
constexpr std::int32_t JpegKind = 1, GifKind = 2, ClipKind = 3;

// A count or length read plainly: 0 when the body ends before it.
std::int32_t ReadCount(Stream& stream) {
  // count starts at 0, so an empty tail gives 0 and callers see no items.
  std::int32_t count = 0;
  ReadInt32(stream, count);
  return count;
}

// `length` bytes that must be there.
ByteBlock DemandBlock(Stream& stream, std::int32_t length, const char* what) {
  // The remaining bytes are checked before the block is allocated; callers pass only lengths they
  // have already found to be non-negative.
  DemandBytesLeft(stream, length, what);
  ByteBlock bytes(static_cast<std::size_t>(length));
  stream.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

// Up to `length` bytes: the player skips such a block, moving at most to the end.
ByteBlock SkippedBlock(Stream& stream, std::int64_t length) {
  // A length of 100 with 40 bytes left keeps those 40 bytes and leaves the stream at the end.
  ByteBlock bytes(static_cast<std::size_t>(std::min(length, stream.Remaining())));
  stream.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

// A fixed-size block the player skips; past the end its bytes stay zero.
template <std::size_t N> void ReadFixedBlock(Stream& stream, std::array<std::uint8_t, N>& block) {
  stream.Read(block.data(), block.size());
}

template <std::size_t N> void ReadInt32s(Stream& stream, std::array<std::int32_t, N>& values) {
  for (std::int32_t& value : values) {
    ReadInt32(stream, value);
  }
}

std::string DemandShortString(Stream& stream) {
  // One length byte, then that many characters, so the text holds 0 to 255 bytes.
  std::string text(DemandByte(stream), '\0');
  stream.ReadBuffer(text.data(), text.size());
  return text;
}

AudioFileRecord ReadAudioFileRecord(Stream& stream) {
  AudioFileRecord entry;
  entry.FileName = DemandShortString(stream);
  entry.DeviceType = DemandByte(stream);
  const std::int32_t size = DemandInt32(stream);
  // A negative size is refused before it could reach DemandBlock as a block size.
  if (size < 0) {
    throw EReadError("the sound claims " + std::to_string(size) + " embedded bytes");
  }
  entry.Embedded = DemandBlock(stream, size, "embedded sound");
  const std::int32_t count = DemandInt32(stream);
  CheckRecordCount(stream, count, AudioItemRecordSize, "sound cue items");
  for (std::int32_t i = 0; i < count; ++i) {
    AudioItemRecord& item = entry.Items.emplace_back();
    item.StartTick = DemandInt32(stream);
    item.StopTick = DemandInt32(stream);
    // Any nonzero byte means the item has a stop tick.
    item.HasStop = DemandByte(stream) != 0;
  }
  return entry;
}

// The clip record: its name, its length and the AVI file. A clip longer than what is left is
// stepped over as the player steps over a clip it cannot store.
MediaRecord ReadClip(Stream& stream) {
  MediaRecord clip;
  ReadShortString(stream, clip.ClipFileName);
  // A length of 0 or less leaves Bytes empty and reads nothing more. A length beyond the remaining
  // bytes moves the position by that length without reading, so only the name is kept.
  const std::int32_t length = ReadCount(stream);
  if (length <= 0) {
    return clip;
  }
  if (length > stream.Remaining()) {
    stream.SetPosition(stream.Position() + length);
    return clip;
  }
  clip.Bytes = DemandBlock(stream, length, "clip");
  return clip;
}

void ReadMedia(Stream& stream, FrameRecord& frame) {
  const std::int32_t length = ReadCount(stream);
  if (length <= 0) {
    return;
  }
  // For JPEG, GIF and unknown kinds, `length` is the block's size. For a clip it only tells that a
  // record follows; ReadClip reads the clip's own name and length.
  switch (frame.MediaKind) {
  case JpegKind: frame.Media = MediaRecord{DemandBlock(stream, length, "JPEG picture"), ""}; break;
  case GifKind: frame.Media = MediaRecord{DemandBlock(stream, length, "GIF picture"), ""}; break;
  case ClipKind: frame.Media = ReadClip(stream); break;
  default: frame.Media = MediaRecord{DemandBlock(stream, length, "media"), ""}; break;
  }
}

// All the group's texts come first, then its fixed data block.
void ReadSettingsGroup(Stream& stream, SettingsGroupRecord& group) {
  for (std::string& text : group.Texts) {
    ReadShortString(stream, text);
  }
  ReadFixedBlock(stream, group.Data);
}

FrameRecord ReadFrameRecord(Stream& stream, int version) {
  FrameRecord frame;
  // Fields depend on the version: the medium above 14, the transparent point above 8, the single
  // Block24 at exactly 12, the two settings groups and what follows them above 12, and the size
  // above 13. So version 13 reads the groups but no size, and version 12 reads Block24 in their
  // place.
  if (version > 14) {
    ReadBool(stream, frame.HasMedia);
    ReadInt32(stream, frame.MediaKind);
    if (frame.HasMedia) {
      ReadMedia(stream, frame);
    }
  }
  const std::int32_t bitmapSize = ReadCount(stream);
  if (bitmapSize > 0) {
    frame.Bitmap = DemandBlock(stream, bitmapSize, "bitmap");
  }
  ReadShortString(stream, frame.PictureName);
  ReadInt32(stream, frame.DisplayTicks);
  ReadBool(stream, frame.DrawTransparent);
  ReadInt32(stream, frame.Int10);
  const std::int32_t extraLength = ReadCount(stream);
  // A negative length is refused; a length past the end is shortened by SkippedBlock.
  if (extraLength < 0) {
    throw EReadError("the frame's extra block claims " + std::to_string(extraLength) + " bytes");
  }
  frame.Block12 = SkippedBlock(stream, extraLength);
  ReadInt32(stream, frame.FrameKind);
  ReadShortString(stream, frame.FrameTitle);
  ReadByte(stream, frame.Byte15);
  ReadInt32(stream, frame.Int16);
  ReadInt32(stream, frame.Int17);
  ReadShortString(stream, frame.Text18);
  ReadByte(stream, frame.Byte19);
  ReadByte(stream, frame.Byte20);
  ReadInt32s(stream, frame.Ints21);
  if (version > 8) {
    ReadInt32(stream, frame.TransparentX);
    ReadInt32(stream, frame.TransparentY);
  }
  if (version == 12) {
    ReadFixedBlock(stream, frame.Block24);
  } else if (version > 12) {
    ReadSettingsGroup(stream, frame.Group25);
    ReadSettingsGroup(stream, frame.Group26);
    ReadInt32(stream, frame.Int27);
    ReadByte(stream, frame.Byte28);
    ReadByte(stream, frame.Byte29);
    ReadInt32s(stream, frame.Ints30);
    ReadFixedBlock(stream, frame.Block31);
  }
  if (version > 13) {
    ReadInt32(stream, frame.Width);
    ReadInt32(stream, frame.Height);
  }
  return frame;
}

StepRecord ReadStepRecord(Stream& stream, int version) {
  StepRecord step;
  ReadInt32(stream, step.Kind);
  // The six coordinates are read in the listed order, each as a Real48.
  for (double* value : {&step.X1, &step.Y1, &step.X2, &step.Y2, &step.StartX, &step.StartY}) {
    ReadReal48(stream, *value);
  }
  ReadInt32(stream, step.Angle);
  ReadReal48(stream, step.SpeedFrom);
  ReadReal48(stream, step.SpeedTo);
  ReadReal48(stream, step.ScaleXFrom);
  ReadReal48(stream, step.ScaleXTo);
  // Separate Y scaling exists only above version 12, and the direction only above 9.
  if (version > 12) {
    ReadReal48(stream, step.ScaleYFrom);
    ReadReal48(stream, step.ScaleYTo);
  }
  ReadInt32(stream, step.Duration);
  ReadInt32(stream, step.CopyCount);
  ReadReal48(stream, step.AuxValue);
  if (version > 9) {
    ReadInt32(stream, step.Direction);
  }
  ReadBool(stream, step.HiddenWhileStaying);
  ReadInt32(stream, step.MaxDelay);
  if (version > 12) {
    ReadInt32(stream, step.PercentFrom);
    ReadInt32(stream, step.PercentTo);
    ReadByte(stream, step.AuxFlag);
    ReadInt32s(stream, step.Extra);
  }
  return step;
}

MovingRecord ReadMovingRecord(Stream& stream, int version) {
  MovingRecord moving;
  // The steps come first, then the fields added at versions 2, 6 and 7.
  const std::int32_t count = ReadCount(stream);
  CheckRecordCount(stream, count, MinStepRecordSize, "steps");
  for (std::int32_t i = 0; i < count; ++i) {
    moving.Steps.push_back(ReadStepRecord(stream, version));
  }
  ReadInt32(stream, moving.VisibleCycles);
  if (version >= 2) {
    ReadBool(stream, moving.AbsoluteCoords);
    ReadBool(stream, moving.AbsoluteSpeed);
  }
  if (version >= 6) {
    ReadBool(stream, moving.AnchorInPercent);
    ReadInt32(stream, moving.AnchorX);
    ReadInt32(stream, moving.AnchorY);
    ReadBool(stream, moving.FitToScreen);
  }
  if (version >= 7) {
    ReadBool(stream, moving.KeepAspect);
  }
  return moving;
}

SpriteRecord ReadSpriteRecord(Stream& stream, int version) {
  SpriteRecord sprite;
  const std::int32_t periodCount = ReadCount(stream);
  CheckRecordCount(stream, periodCount, PeriodRecordSize, "visibility periods");
  for (std::int32_t i = 0; i < periodCount; ++i) {
    PeriodRecord& period = sprite.Periods.emplace_back();
    ReadInt32(stream, period.StartTick);
    ReadInt32(stream, period.FinishTick);
  }
  const std::int32_t frameCount = ReadCount(stream);
  CheckRecordCount(stream, frameCount, MinFrameRecordSize, "frames");
  for (std::int32_t i = 0; i < frameCount; ++i) {
    // Each frame is read inside ReadInContext under a name made from its index. The movement below
    // is read the same way, as are each sprite and sound in the callers.
    ReadInContext(RecordName("frame", static_cast<std::size_t>(i)),
                  [&] { sprite.Frames.push_back(ReadFrameRecord(stream, version)); });
  }
  ReadInContext("movement", [&] { sprite.Moving = ReadMovingRecord(stream, version); });
  if (version > 2) {
    ReadBool(stream, sprite.ContinueWhileHidden);
  }
  if (version > 3) {
    ReadByte(stream, sprite.DisplayClass);
  }
  if (version > 13) {
    ReadShortString(stream, sprite.SpriteName);
  }
  return sprite;
}

void ReadSprites(Stream& stream, int version, std::vector<SpriteRecord>& sprites) {
  const std::int32_t count = ReadCount(stream);
  CheckRecordCount(stream, count, MinSpriteRecordSize, "sprites");
  for (std::int32_t i = 0; i < count; ++i) {
    // sprites.size() equals i here, because each pass appends exactly one sprite.
    ReadInContext(RecordName("sprite", sprites.size()),
                  [&] { sprites.push_back(ReadSpriteRecord(stream, version)); });
  }
}

void ReadDialogTexts(Stream& stream, int version, SceneRecord& scene) {
  // Every dialog field exists from version 2 on; AboutOnExit exists from version 4 on.
  if (version > 1) {
    ReadInt32(stream, scene.Int15);
    ReadStringList(stream, scene.List16);
    ReadByte(stream, scene.Byte17);
    ReadShortString(stream, scene.Text18);
    ReadInt32(stream, scene.Int19);
    ReadShortString(stream, scene.SettingsCaption);
    ReadShortString(stream, scene.SpeedLabel);
    ReadStringList(stream, scene.SettingsLines);
    ReadShortString(stream, scene.SupportLabel);
    ReadShortString(stream, scene.SupportLink);
    ReadStringList(stream, scene.SettingsNotes);
    ReadBool(stream, scene.ShowGoButton);
    ReadBool(stream, scene.ShowAboutButton);
    ReadByte(stream, scene.Byte28);
    ReadShortString(stream, scene.SettingsFontName);
    ReadInt32(stream, scene.SettingsFontSize);
    ReadShortString(stream, scene.AboutCaption);
    ReadStringList(stream, scene.AboutLines);
    ReadShortString(stream, scene.AboutLabel);
    ReadShortString(stream, scene.AboutLink);
    ReadStringList(stream, scene.AboutNotes);
    ReadBool(stream, scene.AboutShowGoButton);
    ReadShortString(stream, scene.AboutFontName);
    ReadInt32(stream, scene.AboutFontSize);
  }
  if (version > 3) {
    ReadBool(stream, scene.AboutOnExit);
  }
}

void ReadLaterFields(Stream& stream, int version, SceneRecord& scene) {
  if (version > 1) {
    ReadShortString(stream, scene.Text40);
    ReadStringList(stream, scene.List41);
    ReadShortString(stream, scene.Text42);
    ReadShortString(stream, scene.Text43);
    ReadStringList(stream, scene.List44);
    ReadByte(stream, scene.Byte45);
    ReadShortString(stream, scene.Text46);
    ReadShortString(stream, scene.Text47);
    ReadShortString(stream, scene.Text48);
    ReadInt32(stream, scene.Int49);
    ReadByte(stream, scene.Byte50);
    ReadByte(stream, scene.Byte51);
  }
  if (version > 4) {
    ReadShortString(stream, scene.Text52);
  }
  if (version > 5) {
    ReadInt32(stream, scene.Int53);
    ReadInt32(stream, scene.Int54);
  }
  // The blocks follow storage order, not version order: the version-10 fields come before the
  // version-3 ones, so moving a block would misread every field after it.
  if (version > 9) {
    ReadByte(stream, scene.Byte55);
    ReadInt32(stream, scene.Int56);
    ReadInt32(stream, scene.Int57);
    ReadByte(stream, scene.Byte58);
    ReadInt32(stream, scene.Int59);
  }
  if (version > 2) {
    ReadInt32(stream, scene.Int60);
    ReadInt32(stream, scene.Int61);
    ReadByte(stream, scene.Byte62);
    ReadByte(stream, scene.Byte63);
    ReadByte(stream, scene.Byte64);
    ReadByte(stream, scene.Byte65);
  }
  if (version > 10) {
    ReadInt32(stream, scene.RepeatMode);
    ReadBool(stream, scene.CloseAtEnd);
  }
  if (version > 13) {
    ReadByte(stream, scene.Byte68);
    ReadInt32(stream, scene.Int69);
    ReadInt32(stream, scene.FillKind);
    ReadUInt32(stream, scene.BaseColor);
    ReadInt32(stream, scene.FillAngle);
    ReadInt32(stream, scene.BevelStyle);
    ReadInt32(stream, scene.BevelWidth);
    ReadUInt32(stream, scene.BevelColor1);
    ReadUInt32(stream, scene.BevelColor2);
    ReadInt32(stream, scene.BorderWidth);
    ReadUInt32(stream, scene.BorderColor);
    ReadInt32(stream, scene.CornerSize);
  }
  // Only version 14 carries this block. A negative length is refused, and an overlong one is
  // shortened by SkippedBlock.
  if (version == 14) {
    const std::int32_t length = ReadCount(stream);
    if (length < 0) {
      throw EReadError("the skipped block of the scene claims " + std::to_string(length) +
                       " bytes");
    }
    scene.Block81 = SkippedBlock(stream, length);
  }
}

} // namespace

// Fields that a version does not store keep their SceneRecord defaults.
SceneRecord ReadSceneRecord(Stream& body, int versionIndex) {
  SceneRecord scene;
  // The oldest versions store the sprites first; later ones last.
  if (versionIndex <= 2) {
    ReadSprites(body, versionIndex, scene.Sprites);
  }
  ReadInt32(body, scene.TimerInterval);
  // A picture size of 0 or less leaves BackgroundPicture unset and reads no bytes.
  const std::int32_t pictureSize = ReadCount(body);
  if (pictureSize > 0) {
    scene.BackgroundPicture = DemandBlock(body, pictureSize, "background picture");
  }
  ReadInt32(body, scene.CycleLength);
  ReadInt32(body, scene.BackgroundMode);
  ReadShortString(body, scene.BackgroundPictureName);
  ReadUInt32(body, scene.FillColor1);
  ReadUInt32(body, scene.FillColor2);
  ReadInt32(body, scene.PictureLayout);

  const std::int32_t playlistCount = ReadCount(body);
  // The count is passed to CheckRecordCount with the smallest entry size before the loop; each
  // entry is then read under a name made from its index.
  CheckRecordCount(body, playlistCount, MinAudioFileRecordSize, "playlist entries");
  for (std::int32_t i = 0; i < playlistCount; ++i) {
    ReadInContext(RecordName("sound", scene.Playlist.size()),
                  [&] { scene.Playlist.push_back(ReadAudioFileRecord(body)); });
  }
  ReadShortString(body, scene.Text14);
  ReadDialogTexts(body, versionIndex, scene);
  ReadLaterFields(body, versionIndex, scene);
  // Together with the test at the top, this makes every version read its sprites exactly once.
  if (versionIndex > 2) {
    ReadSprites(body, versionIndex, scene.Sprites);
  }
  return scene;
}

} // namespace kinovaly
