/*
 * Writes the scene record body: the top-level fields, the playlist, the settings and about texts,
 * the unnamed numbered fields, the panel and the sprites. Each group is gated by its own version
 * test. The tests appear in file order, not in version order, so the blocks must keep their order.
 * The sprite list goes at the front for versions 1 and 2 and at the end from version 3.
 */
#include "RecordWriters.h"
#include "WriterHelpers.h"

namespace kinovaly {

using namespace writer;

namespace {

// Used at both sprite positions: a count, then each sprite.
void WriteSprites(Stream& out, const std::vector<SpriteRecord>& sprites, int versionIndex) {
  WriteCount(out, sprites.size(), "sprite count");
  for (const SpriteRecord& sprite : sprites) {
    WriteSpriteRecord(out, sprite, versionIndex);
  }
}

void WriteSettingsTexts(Stream& out, const SceneRecord& scene) {
  WriteShortString(out, scene.SettingsCaption);
  WriteShortString(out, scene.SpeedLabel);
  WriteStringList(out, scene.SettingsLines);
  WriteShortString(out, scene.SupportLabel);
  WriteShortString(out, scene.SupportLink);
  WriteStringList(out, scene.SettingsNotes);
  WriteBool(out, scene.ShowGoButton);
  WriteBool(out, scene.ShowAboutButton);
  // Byte28 sits between the button flags and the font name, in its place as the 28th field.
  WriteByte(out, scene.Byte28);
  WriteShortString(out, scene.SettingsFontName);
  WriteInt32(out, scene.SettingsFontSize);
}

void WriteAboutTexts(Stream& out, const SceneRecord& scene) {
  WriteShortString(out, scene.AboutCaption);
  WriteStringList(out, scene.AboutLines);
  WriteShortString(out, scene.AboutLabel);
  WriteShortString(out, scene.AboutLink);
  WriteStringList(out, scene.AboutNotes);
  WriteBool(out, scene.AboutShowGoButton);
  WriteShortString(out, scene.AboutFontName);
  WriteInt32(out, scene.AboutFontSize);
}

// Written only from version 14: the panel's fill, bevel, border and corner values, with colours
// through WriteColor.
void WritePanel(Stream& out, const SceneRecord& scene) {
  WriteInt32(out, scene.FillKind);
  WriteColor(out, scene.BaseColor);
  WriteInt32(out, scene.FillAngle);
  WriteInt32(out, scene.BevelStyle);
  WriteInt32(out, scene.BevelWidth);
  WriteColor(out, scene.BevelColor1);
  WriteColor(out, scene.BevelColor2);
  WriteInt32(out, scene.BorderWidth);
  WriteColor(out, scene.BorderColor);
  WriteInt32(out, scene.CornerSize);
}

} // namespace

void WriteSceneBody(Stream& out, const SceneRecord& scene, int versionIndex) {
  // Checked before any byte, so a bad version writes nothing.
  CheckVersion(versionIndex);
  // The oldest versions store the sprites first; later ones last.
  if (versionIndex <= 2) {
    WriteSprites(out, scene.Sprites, versionIndex);
  }
  WriteInt32(out, scene.TimerInterval);
  WriteSizedBytes(out, scene.BackgroundPicture, "background picture");
  WriteInt32(out, scene.CycleLength);
  WriteInt32(out, scene.BackgroundMode);
  WriteShortString(out, scene.BackgroundPictureName);
  WriteColor(out, scene.FillColor1);
  WriteColor(out, scene.FillColor2);
  WriteInt32(out, scene.PictureLayout);
  WriteCount(out, scene.Playlist.size(), "playlist count");
  for (const AudioFileRecord& entry : scene.Playlist) {
    WriteAudioFileRecord(out, entry);
  }

  WriteShortString(out, scene.Text14);
  // Version 2 on adds five numbered fields and then the settings and about texts.
  if (versionIndex > 1) {
    WriteInt32(out, scene.Int15);
    WriteStringList(out, scene.List16);
    WriteByte(out, scene.Byte17);
    WriteShortString(out, scene.Text18);
    WriteInt32(out, scene.Int19);
    WriteSettingsTexts(out, scene);
    WriteAboutTexts(out, scene);
  }
  // AboutOnExit exists from version 4 but sits between two version-2 blocks, so these tests cannot
  // be sorted or merged.
  if (versionIndex > 3) {
    WriteBool(out, scene.AboutOnExit);
  }
  if (versionIndex > 1) {
    WriteShortString(out, scene.Text40);
    WriteStringList(out, scene.List41);
    WriteShortString(out, scene.Text42);
    WriteShortString(out, scene.Text43);
    WriteStringList(out, scene.List44);
    WriteByte(out, scene.Byte45);
    WriteShortString(out, scene.Text46);
    WriteShortString(out, scene.Text47);
    WriteShortString(out, scene.Text48);
    WriteInt32(out, scene.Int49);
    WriteByte(out, scene.Byte50);
    WriteByte(out, scene.Byte51);
  }
  if (versionIndex > 4) {
    WriteShortString(out, scene.Text52);
  }
  if (versionIndex > 5) {
    WriteInt32(out, scene.Int53);
    WriteInt32(out, scene.Int54);
  }
  if (versionIndex > 9) {
    WriteByte(out, scene.Byte55);
    WriteInt32(out, scene.Int56);
    WriteInt32(out, scene.Int57);
    WriteByte(out, scene.Byte58);
    WriteInt32(out, scene.Int59);
  }
  // From version 3 on, placed after the version-10 block in the file.
  if (versionIndex > 2) {
    WriteInt32(out, scene.Int60);
    WriteInt32(out, scene.Int61);
    WriteByte(out, scene.Byte62);
    WriteByte(out, scene.Byte63);
    WriteByte(out, scene.Byte64);
    WriteByte(out, scene.Byte65);
  }
  // Version 11 on stores RepeatMode and CloseAtEnd; the panel only comes from version 14.
  if (versionIndex > 10) {
    WriteInt32(out, scene.RepeatMode);
    WriteBool(out, scene.CloseAtEnd);
  }
  if (versionIndex > 13) {
    WriteByte(out, scene.Byte68);
    WriteInt32(out, scene.Int69);
    WritePanel(out, scene);
  }
  // Only version 14 has this block; versions 15 and 16 do not.
  if (versionIndex == 14) {
    WriteSizedBytes(out, scene.Block81, "skipped block");
  }
  // Together with the test at the top, every version writes the sprites exactly once.
  if (versionIndex > 2) {
    WriteSprites(out, scene.Sprites, versionIndex);
  }
}

} // namespace kinovaly
