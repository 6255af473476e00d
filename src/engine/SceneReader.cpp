// The scene record. Fields are plain reads: past the end of the body a field receives no
// bytes and keeps its default. The background picture and the records with their own rules
// (playlist entries, sprites) raise their errors, and so do counts that claim more records
// than the bytes left can hold.

#include "Scene.h"

#include "RecordReading.h"

#include "platform/core/BinaryIO.h"
#include "platform/core/Errors.h"
#include "platform/core/MemoryStream.h"
#include "platform/core/ResourceGuard.h"
#include "scenefile/SceneVersion.h"

#include <string>

namespace kinovaly {

namespace {

// The sprite loop stops below this share of free system resources.
constexpr int SpriteResourcePercent = 15;

void ReadColor(Stream& stream, TColor& color) { ReadUInt32(stream, color); }

// A count of records; 0 when the body ends before it.
std::int32_t ReadCount(Stream& stream) {
  std::int32_t count = 0;
  ReadInt32(stream, count);
  return count;
}

} // namespace

void TKinovalyScene::ReadFromStream(Stream& stream) {
  const int version = SceneVersionIndex();
  if (version <= 2) {
    ReadSprites(stream, false);
  }
  ReadInt32(stream, TimerInterval);
  ReadBackgroundPicture(stream);
  ReadInt32(stream, CycleLength);
  ReadInt32(stream, BackgroundMode);
  ReadShortString(stream, BackgroundPictureName);
  ReadColor(stream, FillColor1);
  ReadColor(stream, FillColor2);
  ReadInt32(stream, PictureLayout);
  ReadPlaylist(stream);
  SkipShortString(stream);
  ReadDialogTexts(stream, version);
  ReadSkippedAndPanelFields(stream, version);
  if (version > 2 && LoadSprites) {
    ReadSprites(stream, true);
  }
}

// The picture is read from its P bytes alone, so the body always moves on by exactly P
// bytes, whatever the bitmap's own header says.
void TKinovalyScene::ReadBackgroundPicture(Stream& stream) {
  ReadInt32(stream, BackgroundPictureSize);
  if (BackgroundPictureSize > 0) {
    ReadEmbeddedFile(stream, BackgroundPictureSize, "background picture",
                     [&](Stream& file) { BackgroundPicture->LoadFromStream(file); });
  }
}

void TKinovalyScene::ReadPlaylist(Stream& stream) {
  Playlist.clear();
  const std::int32_t count = ReadCount(stream);
  CheckRecordCount(stream, count, MinAudioFileRecordSize, "playlist entries");
  for (std::int32_t i = 0; i < count; ++i) {
    TAudioFile& entry = *Playlist.emplace_back(std::make_unique<TAudioFile>());
    ReadInContext(RecordName("sound", Playlist.size() - 1), [&] { ReadAudioFile(entry, stream); });
  }
}

// Fields 15 to 38: from version 2, the texts of the settings and about boxes among fields
// the player skips; AboutOnExit follows from version 4.
void TKinovalyScene::ReadDialogTexts(Stream& stream, int version) {
  if (version > 1) {
    SkipInt32(stream);
    SkipStringList(stream);
    SkipByte(stream);
    SkipShortString(stream);
    SkipInt32(stream);
    ReadShortString(stream, SettingsCaption);
    ReadShortString(stream, SpeedLabel);
    ReadStringList(stream, SettingsLines);
    ReadShortString(stream, SupportLabel);
    ReadShortString(stream, SupportLink);
    ReadStringList(stream, SettingsNotes);
    ReadBool(stream, ShowGoButton);
    ReadBool(stream, ShowAboutButton);
    SkipByte(stream);
    ReadShortString(stream, SettingsFontName);
    ReadInt32(stream, SettingsFontSize);
    ReadShortString(stream, AboutCaption);
    ReadStringList(stream, AboutLines);
    ReadShortString(stream, AboutLabel);
    ReadShortString(stream, AboutLink);
    ReadStringList(stream, AboutNotes);
    ReadBool(stream, AboutShowGoButton);
    ReadShortString(stream, AboutFontName);
    ReadInt32(stream, AboutFontSize);
  }
  if (version > 3) {
    ReadBool(stream, AboutOnExit);
  }
}

// Fields 40 to 81: skipped fields of several versions, the repeat settings from version 11,
// the panel painting from version 14, and a skipped block of version 14 alone.
void TKinovalyScene::ReadSkippedAndPanelFields(Stream& stream, int version) {
  if (version > 1) {
    SkipShortString(stream);
    SkipStringList(stream);
    SkipShortString(stream);
    SkipShortString(stream);
    SkipStringList(stream);
    SkipByte(stream);
    SkipShortString(stream);
    SkipShortString(stream);
    SkipShortString(stream);
    SkipInt32(stream);
    SkipByte(stream);
    SkipByte(stream);
  }
  if (version > 4) {
    SkipShortString(stream);
  }
  if (version > 5) {
    SkipInt32(stream);
    SkipInt32(stream);
  }
  if (version > 9) {
    SkipByte(stream);
    SkipInt32(stream);
    SkipInt32(stream);
    SkipByte(stream);
    SkipInt32(stream);
  }
  if (version > 2) {
    SkipInt32(stream);
    SkipInt32(stream);
    for (int i = 0; i < 4; ++i) {
      SkipByte(stream);
    }
  }
  if (version > 10) {
    ReadInt32(stream, RepeatMode);
    ReadBool(stream, CloseAtEnd);
  }
  if (version > 13) {
    SkipByte(stream);
    SkipInt32(stream);
    ReadInt32(stream, FillKind);
    ReadColor(stream, BaseColor);
    ReadInt32(stream, FillAngle);
    ReadInt32(stream, BevelStyle);
    ReadInt32(stream, BevelWidth);
    ReadColor(stream, BevelColor1);
    ReadColor(stream, BevelColor2);
    ReadInt32(stream, BorderWidth);
    ReadColor(stream, BorderColor);
    ReadInt32(stream, CornerSize);
  }
  if (version == 14) {
    const std::int32_t length = ReadCount(stream);
    if (length < 0) {
      throw EReadError("the skipped block of the scene claims " + std::to_string(length) +
                       " bytes");
    }
    SkipBytes(stream, length);
  }
}

// The sprite records: read in full up to version 2; from version 3 the sprite list is
// emptied first and each sprite is read only while free system resources last.
void TKinovalyScene::ReadSprites(Stream& stream, bool whileResourcesLast) {
  if (whileResourcesLast) {
    SpriteList.clear();
  }
  const std::int32_t count = ReadCount(stream);
  CheckRecordCount(stream, count, MinSpriteRecordSize, "sprites");
  for (std::int32_t i = 0; i < count; ++i) {
    if (whileResourcesLast && FreeResourcesPercent() < SpriteResourcePercent) {
      return;
    }
    TSprite& sprite = *SpriteList.emplace_back(std::make_unique<TSprite>(*this));
    ReadInContext(RecordName("sprite", SpriteList.size() - 1),
                  [&] { sprite.ReadFromStream(stream); });
  }
}

} // namespace kinovaly
