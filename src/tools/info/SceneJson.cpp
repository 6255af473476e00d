// The JSON form. Texts are converted from the ANSI code page; reals print so that they read
// back exactly. Keys beyond those a scene description has (sizes of what is stored,
// positions as prepared, the copies effect steps made) are the informational keys that pack
// accepts and ignores.

#include "SceneDescription.h"

#include "platform/core/AnsiText.h"
#include "scenefile/SceneVersion.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include <ostream>

namespace kinovaly {

namespace {

using Json = nlohmann::ordered_json;

Json Text(const std::string& ansi) { return AnsiToUtf8(ansi); }

Json TextList(const std::vector<std::string>& list) {
  Json array = Json::array();
  for (const std::string& text : list) {
    array.push_back(Text(text));
  }
  return array;
}

Json SceneObject(const TKinovalyScene& scene) {
  Json json;
  json["TimerInterval"] = scene.TimerInterval;
  json["BackgroundPictureSize"] = std::max(scene.BackgroundPictureSize, 0);
  json["CycleLength"] = scene.CycleLength;
  json["BackgroundMode"] = scene.BackgroundMode;
  json["BackgroundPictureName"] = Text(scene.BackgroundPictureName);
  json["FillColor1"] = scene.FillColor1;
  json["FillColor2"] = scene.FillColor2;
  json["PictureLayout"] = scene.PictureLayout;
  json["SettingsCaption"] = Text(scene.SettingsCaption);
  json["SpeedLabel"] = Text(scene.SpeedLabel);
  json["SettingsLines"] = TextList(scene.SettingsLines);
  json["SupportLabel"] = Text(scene.SupportLabel);
  json["SupportLink"] = Text(scene.SupportLink);
  json["SettingsNotes"] = TextList(scene.SettingsNotes);
  json["ShowGoButton"] = scene.ShowGoButton;
  json["ShowAboutButton"] = scene.ShowAboutButton;
  json["SettingsFontName"] = Text(scene.SettingsFontName);
  json["SettingsFontSize"] = scene.SettingsFontSize;
  json["AboutCaption"] = Text(scene.AboutCaption);
  json["AboutLines"] = TextList(scene.AboutLines);
  json["AboutLabel"] = Text(scene.AboutLabel);
  json["AboutLink"] = Text(scene.AboutLink);
  json["AboutNotes"] = TextList(scene.AboutNotes);
  json["AboutShowGoButton"] = scene.AboutShowGoButton;
  json["AboutFontName"] = Text(scene.AboutFontName);
  json["AboutFontSize"] = scene.AboutFontSize;
  json["AboutOnExit"] = scene.AboutOnExit;
  json["RepeatMode"] = scene.RepeatMode;
  json["CloseAtEnd"] = scene.CloseAtEnd;
  json["FillKind"] = scene.FillKind;
  json["BaseColor"] = scene.BaseColor;
  json["FillAngle"] = scene.FillAngle;
  json["BevelStyle"] = scene.BevelStyle;
  json["BevelWidth"] = scene.BevelWidth;
  json["BevelColor1"] = scene.BevelColor1;
  json["BevelColor2"] = scene.BevelColor2;
  json["BorderWidth"] = scene.BorderWidth;
  json["BorderColor"] = scene.BorderColor;
  json["CornerSize"] = scene.CornerSize;
  return json;
}

Json PlaylistEntry(const TAudioFile& entry) {
  Json json;
  json["FileName"] = Text(entry.StoredFileName);
  json["DeviceType"] = entry.DeviceType;
  json["EmbeddedSize"] = entry.EmbeddedSize;
  Json items = Json::array();
  for (const auto& item : entry.Items) {
    items.push_back(
        {{"StartTick", item->StartTick}, {"StopTick", item->StopTick}, {"HasStop", item->HasStop}});
  }
  json["Items"] = std::move(items);
  return json;
}

Json FrameObject(const TFrame& frame) {
  Json json;
  json["HasMedia"] = frame.HasMedia;
  json["MediaKind"] = frame.MediaKind;
  json["MediaSize"] = std::max(frame.MediaSize, 0);
  json["BitmapSize"] = std::max(frame.BitmapSize, 0);
  json["PictureName"] = Text(frame.PictureName);
  json["DisplayTicks"] = frame.DisplayTicks;
  json["DrawTransparent"] = frame.DrawTransparent;
  json["FrameKind"] = frame.FrameKind;
  json["FrameTitle"] = Text(frame.FrameTitle);
  json["TransparentX"] = frame.TransparentX;
  json["TransparentY"] = frame.TransparentY;
  json["Width"] = frame.Width;
  json["Height"] = frame.Height;
  return json;
}

Json StepObject(const TMovingStep& step) {
  Json json;
  json["Kind"] = step.Kind;
  json["X1"] = step.X1;
  json["Y1"] = step.Y1;
  json["X2"] = step.X2;
  json["Y2"] = step.Y2;
  json["StartX"] = step.StoredStartX;
  json["StartY"] = step.StoredStartY;
  json["Angle"] = step.Angle;
  json["SpeedFrom"] = step.SpeedFrom;
  json["SpeedTo"] = step.SpeedTo;
  json["ScaleXFrom"] = step.ScaleXFrom;
  json["ScaleXTo"] = step.ScaleXTo;
  json["ScaleYFrom"] = step.ScaleYFrom;
  json["ScaleYTo"] = step.ScaleYTo;
  json["Duration"] = step.Duration;
  json["CopyCount"] = step.CopyCount;
  json["AuxValue"] = step.AuxValue;
  json["Direction"] = step.Direction;
  json["HiddenWhileStaying"] = step.HiddenWhileStaying;
  json["MaxDelay"] = step.MaxDelay;
  json["PercentFrom"] = step.PercentFrom;
  json["PercentTo"] = step.PercentTo;
  json["AuxFlag"] = step.AuxFlag;
  json["Extra"] = step.Extra;
  json["OriginX"] = step.OriginX;
  json["OriginY"] = step.OriginY;
  json["DirX"] = step.DirX;
  json["DirY"] = step.DirY;
  json["EffectSprites"] = step.EffectSprites.size();
  return json;
}

Json MovingObject(const TMoving& moving) {
  Json json;
  Json steps = Json::array();
  for (const auto& step : moving.Steps) {
    steps.push_back(StepObject(*step));
  }
  json["Steps"] = std::move(steps);
  json["VisibleCycles"] = moving.VisibleCycles;
  json["AbsoluteCoords"] = moving.AbsoluteCoords;
  json["AbsoluteSpeed"] = moving.AbsoluteSpeed;
  json["AnchorInPercent"] = moving.AnchorInPercent;
  json["AnchorX"] = moving.AnchorX;
  json["AnchorY"] = moving.AnchorY;
  json["FitToScreen"] = moving.FitToScreen;
  json["KeepAspect"] = moving.KeepAspect;
  json["PosX"] = moving.PosX;
  json["PosY"] = moving.PosY;
  return json;
}

Json SpriteObject(const TSprite& sprite) {
  Json json;
  Json periods = Json::array();
  for (const TStartAndFinish& period : sprite.Periods()) {
    periods.push_back({period.StartTick, period.FinishTick});
  }
  json["Periods"] = std::move(periods);
  Json frames = Json::array();
  for (const auto& frame : sprite.Frames()) {
    frames.push_back(FrameObject(*frame));
  }
  json["Frames"] = std::move(frames);
  json["Moving"] = MovingObject(*sprite.Moving);
  json["ContinueWhileHidden"] = sprite.ContinueWhileHidden;
  json["DisplayClass"] = sprite.DisplayClass;
  json["SpriteName"] = Text(sprite.SpriteName);
  return json;
}

} // namespace

void WriteSceneJson(const LoadedSaver& saver, std::ostream& out) {
  const TKinovalyScene& scene = *saver.Scene;
  const int version = scene.Source.VersionIndex;
  Json json;
  json["signature"] = std::string(SceneVersionSignatures.at(version - 1));
  json["version_index"] = version;
  json["compressed"] = scene.Source.Compressed;
  json["checksum_ok"] = saver.ChecksumOk;
  if (scene.Source.PreviewSize) {
    json["preview_size"] = *scene.Source.PreviewSize;
  }
  json["scene"] = SceneObject(scene);
  Json playlist = Json::array();
  for (const auto& entry : scene.Playlist) {
    playlist.push_back(PlaylistEntry(*entry));
  }
  json["playlist"] = std::move(playlist);
  Json sprites = Json::array();
  for (const auto& sprite : scene.SpriteList) {
    sprites.push_back(SpriteObject(*sprite));
  }
  json["sprites"] = std::move(sprites);
  out << json.dump(2) << "\n";
}

} // namespace kinovaly
