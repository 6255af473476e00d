#pragma once
// A saver file's scene as JSON with the names of docs/scene-json.md, written once for the two
// commands that print it: `info --json` from the scene the player loaded, and `extract` from
// the records as the file stores them. What they share (every field of the scene, its sounds,
// sprites, frames and steps) comes out with the same keys in the same order; what only one of
// them prints its Source adds where those keys belong.
//
// A Source gives what differs between the two kinds of objects:
//
//   where the parts are (a part may be the object itself or a pointer to it):
//     Sprites(scene), Periods(sprite), Frames(sprite), Moving(sprite)
//     FileName(sound)                the sound's file name as stored
//     StartX(step), StartY(step)     the step's start as stored
//
//   its own keys, each called where they go:
//     AddContainerKeys(json)                          after "compressed"
//     AddBackgroundKeys(json, scene)                  after "TimerInterval"
//     AddSceneKeys(json, scene)                       last in "scene"
//     AddSoundKeys(json, sound, soundIndex)           after "DeviceType"
//     AddFrameMediaKeys(json, frame, spriteIndex, frameIndex)   first in a frame
//     AddFrameSizeKeys(json, frame)                   after "MediaKind"
//     AddFrameKeys(json, frame)                       last in a frame
//     AddMovingKeys(json, moving)                     last in "Moving"
//     AddStepKeys(json, step)                         last in a step
//
// The hooks are called in the order of the keys, so a Source that names files as it goes
// names them in file order: preview, background, sounds, then each sprite's frames.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace kinovaly::scenejson {

using Json = nlohmann::ordered_json;

// A text of the scene file (ANSI code page) as UTF-8.
Json Text(const std::string& ansi);
Json TextList(const std::vector<std::string>& list);

namespace detail {

// "signature", "version_index" and "compressed".
Json SaverHead(int versionIndex, bool compressed);

template <typename T> const T& Ref(const T& part) { return part; }
template <typename T> const T& Ref(const std::unique_ptr<T>& part) { return *part; }

template <typename Source> class Writer {
public:
  explicit Writer(Source& source) : source_(source) {}

  template <typename Scene> Json Saver(int versionIndex, bool compressed, const Scene& scene) {
    Json json = SaverHead(versionIndex, compressed);
    source_.AddContainerKeys(json);
    json["scene"] = SceneObject(scene);
    Json playlist = Json::array();
    for (std::size_t i = 0; i < scene.Playlist.size(); ++i) {
      playlist.push_back(SoundObject(Ref(scene.Playlist[i]), i));
    }
    json["playlist"] = std::move(playlist);
    Json sprites = Json::array();
    const auto& sceneSprites = source_.Sprites(scene);
    for (std::size_t i = 0; i < sceneSprites.size(); ++i) {
      sprites.push_back(SpriteObject(Ref(sceneSprites[i]), i));
    }
    json["sprites"] = std::move(sprites);
    return json;
  }

private:
  template <typename Scene> Json SceneObject(const Scene& scene) {
    Json json;
    json["TimerInterval"] = scene.TimerInterval;
    source_.AddBackgroundKeys(json, scene);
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
    source_.AddSceneKeys(json, scene);
    return json;
  }

  template <typename Sound> Json SoundObject(const Sound& sound, std::size_t index) {
    Json json;
    json["FileName"] = Text(source_.FileName(sound));
    json["DeviceType"] = sound.DeviceType;
    source_.AddSoundKeys(json, sound, index);
    Json items = Json::array();
    for (const auto& part : sound.Items) {
      const auto& item = Ref(part);
      items.push_back(
          {{"StartTick", item.StartTick}, {"StopTick", item.StopTick}, {"HasStop", item.HasStop}});
    }
    json["Items"] = std::move(items);
    return json;
  }

  template <typename Sprite> Json SpriteObject(const Sprite& sprite, std::size_t index) {
    Json json;
    Json periods = Json::array();
    for (const auto& period : source_.Periods(sprite)) {
      periods.push_back({Ref(period).StartTick, Ref(period).FinishTick});
    }
    json["Periods"] = std::move(periods);
    Json frames = Json::array();
    const auto& spriteFrames = source_.Frames(sprite);
    for (std::size_t i = 0; i < spriteFrames.size(); ++i) {
      frames.push_back(FrameObject(Ref(spriteFrames[i]), index, i));
    }
    json["Frames"] = std::move(frames);
    json["Moving"] = MovingObject(Ref(source_.Moving(sprite)));
    json["ContinueWhileHidden"] = sprite.ContinueWhileHidden;
    json["DisplayClass"] = sprite.DisplayClass;
    json["SpriteName"] = Text(sprite.SpriteName);
    return json;
  }

  template <typename Frame>
  Json FrameObject(const Frame& frame, std::size_t sprite, std::size_t index) {
    Json json;
    source_.AddFrameMediaKeys(json, frame, sprite, index);
    json["HasMedia"] = frame.HasMedia;
    json["MediaKind"] = frame.MediaKind;
    source_.AddFrameSizeKeys(json, frame);
    json["PictureName"] = Text(frame.PictureName);
    json["DisplayTicks"] = frame.DisplayTicks;
    json["DrawTransparent"] = frame.DrawTransparent;
    json["FrameKind"] = frame.FrameKind;
    json["FrameTitle"] = Text(frame.FrameTitle);
    json["TransparentX"] = frame.TransparentX;
    json["TransparentY"] = frame.TransparentY;
    json["Width"] = frame.Width;
    json["Height"] = frame.Height;
    source_.AddFrameKeys(json, frame);
    return json;
  }

  template <typename Moving> Json MovingObject(const Moving& moving) {
    Json json;
    Json steps = Json::array();
    for (const auto& step : moving.Steps) {
      steps.push_back(StepObject(Ref(step)));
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
    source_.AddMovingKeys(json, moving);
    return json;
  }

  template <typename Step> Json StepObject(const Step& step) {
    Json json;
    json["Kind"] = step.Kind;
    json["X1"] = step.X1;
    json["Y1"] = step.Y1;
    json["X2"] = step.X2;
    json["Y2"] = step.Y2;
    json["StartX"] = source_.StartX(step);
    json["StartY"] = source_.StartY(step);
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
    source_.AddStepKeys(json, step);
    return json;
  }

  Source& source_;
};

} // namespace detail

// The whole saver file as JSON text, indented by two, with a line break at the end.
template <typename Scene, typename Source>
std::string SaverJson(int versionIndex, bool compressed, const Scene& scene, Source& source) {
  return detail::Writer<Source>(source).Saver(versionIndex, compressed, scene).dump(2) + "\n";
}

} // namespace kinovaly::scenejson
