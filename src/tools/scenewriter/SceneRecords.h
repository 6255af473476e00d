#pragma once
// A scene as the record writers store it: plain records with every field of the scene file,
// named as the player's objects name them and holding the defaults those objects start with,
// so a field that is not set reads back the same whether or not a version stores it.
//
// Texts are already in the ANSI code page. Pictures, clips and sounds are the bytes of their
// files. Fields the player reads and does not use are kept by their number in the record
// (Text14 is the 14th field of the scene record) and default to neutral values.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kinovaly {

using ByteBlock = std::vector<std::uint8_t>;

struct StepRecord {
  std::int32_t Kind = 3;
  double X1 = 0, Y1 = 0, X2 = 40, Y2 = 40;
  double StartX = 0, StartY = 0;
  std::int32_t Angle = 30;
  double SpeedFrom = 1, SpeedTo = 1;
  double ScaleXFrom = 1, ScaleXTo = 1;
  double ScaleYFrom = 1, ScaleYTo = 1;
  std::int32_t Duration = 9;
  std::int32_t CopyCount = 1;
  double AuxValue = 100;
  std::int32_t Direction = 270;
  bool HiddenWhileStaying = false;
  std::int32_t MaxDelay = 10;
  std::int32_t PercentFrom = 100, PercentTo = 100;
  std::uint8_t AuxFlag = 0;
  std::array<std::int32_t, 10> Extra = {8, 8, 50, 50, 6, 6, 6, 6, 0, 0};

  bool operator==(const StepRecord&) const = default;
};

struct MovingRecord {
  std::vector<StepRecord> Steps;
  std::int32_t VisibleCycles = -1;
  bool AbsoluteCoords = false;
  bool AbsoluteSpeed = true;
  bool AnchorInPercent = true;
  std::int32_t AnchorX = 0, AnchorY = 0;
  bool FitToScreen = false;
  bool KeepAspect = false;

  bool operator==(const MovingRecord&) const = default;
};

// Three texts and 428 opaque bytes, twice in every frame from version 13 on.
struct SettingsGroupRecord {
  std::array<std::string, 3> Texts;
  std::array<std::uint8_t, 428> Data{};

  bool operator==(const SettingsGroupRecord&) const = default;
};

// The bytes of a frame's embedded picture or clip.
struct MediaRecord {
  ByteBlock Bytes;          // the file: JPEG, GIF, AVI, or anything for other kinds
  std::string ClipFileName; // kind 3: the name stored with the clip

  bool operator==(const MediaRecord&) const = default;
};

struct FrameRecord {
  bool HasMedia = false;
  std::int32_t MediaKind = 0;
  // Written only with HasMedia; without it a media length of 0 is stored.
  std::optional<MediaRecord> Media;
  ByteBlock Bitmap; // a BMP file; empty for none
  std::string PictureName;
  std::int32_t DisplayTicks = 4;
  bool DrawTransparent = false;
  std::int32_t FrameKind = 0;
  std::string FrameTitle;
  std::int32_t TransparentX = 0, TransparentY = 0;
  std::int32_t Width = 0, Height = 0;

  std::int32_t Int10 = 0;
  ByteBlock Block12;
  std::uint8_t Byte15 = 0;
  std::int32_t Int16 = 0, Int17 = 0;
  std::string Text18;
  std::uint8_t Byte19 = 0, Byte20 = 0;
  std::array<std::int32_t, 8> Ints21{};
  std::array<std::uint8_t, 1212> Block24{};
  SettingsGroupRecord Group25, Group26;
  std::int32_t Int27 = 0;
  std::uint8_t Byte28 = 0, Byte29 = 0;
  std::array<std::int32_t, 12> Ints30{};
  std::array<std::uint8_t, 16> Block31{};

  bool operator==(const FrameRecord&) const = default;
};

struct PeriodRecord {
  std::int32_t StartTick = 1;
  std::int32_t FinishTick = 3;

  bool operator==(const PeriodRecord&) const = default;
};

struct SpriteRecord {
  std::vector<PeriodRecord> Periods;
  std::vector<FrameRecord> Frames;
  MovingRecord Moving;
  bool ContinueWhileHidden = false;
  std::uint8_t DisplayClass = 0;
  std::string SpriteName;

  bool operator==(const SpriteRecord&) const = default;
};

struct AudioItemRecord {
  std::int32_t StartTick = 0;
  std::int32_t StopTick = 0;
  bool HasStop = false;

  bool operator==(const AudioItemRecord&) const = default;
};

struct AudioFileRecord {
  std::string FileName;
  std::uint8_t DeviceType = 12;
  ByteBlock Embedded; // the sound file stored in the scene; empty for none
  std::vector<AudioItemRecord> Items;

  bool operator==(const AudioFileRecord&) const = default;
};

struct SceneRecord {
  std::int32_t TimerInterval = 50;
  ByteBlock BackgroundPicture; // a BMP file; empty for none
  std::int32_t CycleLength = 1000;
  std::int32_t BackgroundMode = 0;
  std::string BackgroundPictureName;
  std::uint32_t FillColor1 = 0, FillColor2 = 0;
  std::int32_t PictureLayout = 0;
  std::vector<AudioFileRecord> Playlist;
  std::string SettingsCaption, SpeedLabel;
  std::vector<std::string> SettingsLines;
  std::string SupportLabel, SupportLink;
  std::vector<std::string> SettingsNotes;
  bool ShowGoButton = false, ShowAboutButton = false;
  std::string SettingsFontName;
  std::int32_t SettingsFontSize = 0;
  std::string AboutCaption;
  std::vector<std::string> AboutLines;
  std::string AboutLabel, AboutLink;
  std::vector<std::string> AboutNotes;
  bool AboutShowGoButton = false;
  std::string AboutFontName;
  std::int32_t AboutFontSize = 0;
  bool AboutOnExit = false;
  std::int32_t RepeatMode = -1;
  bool CloseAtEnd = false;
  std::int32_t FillKind = 0;
  std::uint32_t BaseColor = 0xFFFFFF;
  std::int32_t FillAngle = 90;
  std::int32_t BevelStyle = 0, BevelWidth = 0;
  std::uint32_t BevelColor1 = 0xC0C0C0, BevelColor2 = 0x808080;
  std::int32_t BorderWidth = 0;
  std::uint32_t BorderColor = 0;
  std::int32_t CornerSize = 0;
  std::vector<SpriteRecord> Sprites;

  std::string Text14;
  std::int32_t Int15 = 0;
  std::vector<std::string> List16;
  std::uint8_t Byte17 = 0;
  std::string Text18;
  std::int32_t Int19 = 0;
  std::uint8_t Byte28 = 0;
  std::string Text40;
  std::vector<std::string> List41;
  std::string Text42, Text43;
  std::vector<std::string> List44;
  std::uint8_t Byte45 = 0;
  std::string Text46, Text47, Text48;
  std::int32_t Int49 = 0;
  std::uint8_t Byte50 = 0, Byte51 = 0;
  std::string Text52;
  std::int32_t Int53 = 0, Int54 = 0;
  std::uint8_t Byte55 = 0;
  std::int32_t Int56 = 0, Int57 = 0;
  std::uint8_t Byte58 = 0;
  std::int32_t Int59 = 0, Int60 = 0, Int61 = 0;
  std::uint8_t Byte62 = 0, Byte63 = 0, Byte64 = 0, Byte65 = 0;
  std::uint8_t Byte68 = 0;
  std::int32_t Int69 = 0;
  ByteBlock Block81;

  bool operator==(const SceneRecord&) const = default;
};

} // namespace kinovaly
