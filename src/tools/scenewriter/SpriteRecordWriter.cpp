/*
 * Writes a sprite record to a stream in the scene file's binary layout, picking which fields
 * appear by the version index. WriteSpriteRecord writes the periods, then each frame through
 * WriteFrameRecord, then the moving record and the fields of later versions. Both writers check
 * the version first, so an index out of range throws before any byte is written. The local helpers
 * build the media field and write settings groups, and each raw block goes out without a length of
 * its own.
 */
#include "RecordWriters.h"
#include "WriterHelpers.h"

#include "platform/core/MemoryStream.h"

namespace kinovaly {

using namespace writer;

namespace {

constexpr std::int32_t ClipMediaKind = 3;

// The media field: a clip is a record of its own (name, length, bytes); every other kind
// is the file's bytes as they are.
ByteBlock MediaField(const FrameRecord& frame) {
  // With no media the result is an empty block, which WriteSizedBytes writes as a length of zero
  // and no bytes.
  if (!frame.Media) {
    return {};
  }
  if (frame.MediaKind != ClipMediaKind) {
    return frame.Media->Bytes;
  }
  // The clip is built in its own stream, so the outer length written by WriteFrameRecord covers
  // the name, the inner length and the clip bytes together.
  MemoryStream clip;
  WriteShortString(clip, frame.Media->ClipFileName);
  WriteSizedBytes(clip, frame.Media->Bytes, "clip");
  return clip.TakeBytes();
}

void WriteSettingsGroup(Stream& out, const SettingsGroupRecord& group) {
  // The texts carry no count, and Data follows with no length, so a reader must already know how
  // many texts and bytes the group holds.
  for (const std::string& text : group.Texts) {
    WriteShortString(out, text);
  }
  out.WriteBuffer(group.Data.data(), group.Data.size());
}

} // namespace

void WriteSpriteRecord(Stream& out, const SpriteRecord& sprite, int versionIndex) {
  CheckVersion(versionIndex);
  // Each list is a count followed by its entries; WriteCount throws EWriteError for a count above
  // the int32 range.
  WriteCount(out, sprite.Periods.size(), "period count");
  for (const PeriodRecord& period : sprite.Periods) {
    WriteInt32(out, period.StartTick);
    WriteInt32(out, period.FinishTick);
  }
  WriteCount(out, sprite.Frames.size(), "frame count");
  for (const FrameRecord& frame : sprite.Frames) {
    WriteFrameRecord(out, frame, versionIndex);
  }
  WriteMovingRecord(out, sprite.Moving, versionIndex);
  // Each later field is written only for versions above its threshold. For example, version 3 adds
  // ContinueWhileHidden but not DisplayClass or SpriteName.
  if (versionIndex > 2) {
    WriteBool(out, sprite.ContinueWhileHidden);
  }
  if (versionIndex > 3) {
    WriteByte(out, sprite.DisplayClass);
  }
  if (versionIndex > 13) {
    WriteShortString(out, sprite.SpriteName);
  }
}

void WriteFrameRecord(Stream& out, const FrameRecord& frame, int versionIndex) {
  CheckVersion(versionIndex);
  // From version 15, the flag and the kind are written even when there is no media, and the sized
  // media field only when HasMedia is set. Earlier versions start with the bitmap.
  if (versionIndex > 14) {
    WriteBool(out, frame.HasMedia);
    WriteInt32(out, frame.MediaKind);
    if (frame.HasMedia) {
      WriteSizedBytes(out, MediaField(frame), "media");
    }
  }
  WriteSizedBytes(out, frame.Bitmap, "bitmap");
  WriteShortString(out, frame.PictureName);
  WriteInt32(out, frame.DisplayTicks);
  WriteBool(out, frame.DrawTransparent);
  WriteInt32(out, frame.Int10);
  WriteSizedBytes(out, frame.Block12, "extra block");
  WriteInt32(out, frame.FrameKind);
  WriteShortString(out, frame.FrameTitle);
  WriteByte(out, frame.Byte15);
  WriteInt32(out, frame.Int16);
  WriteInt32(out, frame.Int17);
  WriteShortString(out, frame.Text18);
  WriteByte(out, frame.Byte19);
  WriteByte(out, frame.Byte20);
  WriteInt32s(out, frame.Ints21);
  if (versionIndex > 8) {
    WriteInt32(out, frame.TransparentX);
    WriteInt32(out, frame.TransparentY);
  }
  // Block24 is written only at version 12, raw. From 13 the settings groups and the fields after
  // them are written in its position instead.
  if (versionIndex == 12) {
    out.WriteBuffer(frame.Block24.data(), frame.Block24.size());
  }
  if (versionIndex > 12) {
    WriteSettingsGroup(out, frame.Group25);
    WriteSettingsGroup(out, frame.Group26);
    WriteInt32(out, frame.Int27);
    WriteByte(out, frame.Byte28);
    WriteByte(out, frame.Byte29);
    WriteInt32s(out, frame.Ints30);
    out.WriteBuffer(frame.Block31.data(), frame.Block31.size());
  }
  if (versionIndex > 13) {
    WriteInt32(out, frame.Width);
    WriteInt32(out, frame.Height);
  }
}

} // namespace kinovaly
