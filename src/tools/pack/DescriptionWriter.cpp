#include "DescriptionWriter.h"

#include "platform/core/AnsiText.h"
#include "scenefile/SceneVersion.h"

#include <nlohmann/json.hpp>

namespace kinovaly {

namespace {

using Json = nlohmann::ordered_json;
using Place = DescribedMedia::Place;

constexpr std::int32_t ClipKind = 3;

Json Text(const std::string& ansi) { return AnsiToUtf8(ansi); }

Json TextList(const std::vector<std::string>& list) {
  Json array = Json::array();
  for (const std::string& text : list) {
    array.push_back(Text(text));
  }
  return array;
}

std::string Hex(std::span<const std::uint8_t> bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    text += Digits[byte >> 4];
    text += Digits[byte & 0x0F];
  }
  return text;
}

template <std::size_t N> bool AllZero(const std::array<std::uint8_t, N>& block) {
  return std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0; });
}

// Writes reserved fields under their numbers where they differ from the neutral values a
// description leaves out.
class ReservedFields {
public:
  template <typename T> void Add(const char* number, const T& value, const T& neutral) {
    if (value != neutral) {
      json_[number] = value;
    }
  }
  void AddText(const char* number, const std::string& value) {
    if (!value.empty()) {
      json_[number] = Text(value);
    }
  }
  void AddTextList(const char* number, const std::vector<std::string>& value) {
    if (!value.empty()) {
      json_[number] = TextList(value);
    }
  }
  void AddBlock(const char* number, std::span<const std::uint8_t> value, bool neutral) {
    if (!neutral) {
      json_[number] = Hex(value);
    }
  }
  void AddJson(const char* number, Json value) { json_[number] = std::move(value); }
  // Puts the fields into `owner` as "Reserved" when there are any.
  void PutInto(Json& owner) {
    if (!json_.empty()) {
      owner["Reserved"] = std::move(json_);
    }
  }

private:
  Json json_ = Json::object();
};

class Writer {
public:
  explicit Writer(const MediaFileNamer& nameFile) : nameFile_(nameFile) {}

  Json Saver(const SaverDescription& saver) {
    Json json;
    json["signature"] = std::string(SceneVersionSignatures.at(saver.VersionIndex - 1));
    json["version_index"] = saver.VersionIndex;
    json["compressed"] = saver.Compressed;
    if (saver.Preview) {
      json["preview"] = nameFile_({Place::Preview, 0, 0, 0, *saver.Preview, ""});
    }
    json["ring_buffer_size"] = saver.RingBufferSize;
    json["lookahead_size"] = saver.LookaheadSize;
    json["scene"] = Scene(saver.Scene);
    Json playlist = Json::array();
    for (std::size_t i = 0; i < saver.Scene.Playlist.size(); ++i) {
      playlist.push_back(Sound(saver.Scene.Playlist[i], i));
    }
    json["playlist"] = std::move(playlist);
    Json sprites = Json::array();
    for (std::size_t i = 0; i < saver.Scene.Sprites.size(); ++i) {
      sprites.push_back(Sprite(saver.Scene.Sprites[i], i));
    }
    json["sprites"] = std::move(sprites);
    return json;
  }

private:
  Json Scene(const SceneRecord& scene) {
    Json json;
    json["TimerInterval"] = scene.TimerInterval;
    if (!scene.BackgroundPicture.empty()) {
      json["BackgroundPicture"] = nameFile_({Place::BackgroundPicture, 0, 0, 0,
                                             scene.BackgroundPicture, scene.BackgroundPictureName});
    }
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
    SceneReserved(scene).PutInto(json);
    return json;
  }

  static ReservedFields SceneReserved(const SceneRecord& scene) {
    const SceneRecord neutral;
    ReservedFields reserved;
    reserved.AddText("14", scene.Text14);
    reserved.Add("15", scene.Int15, neutral.Int15);
    reserved.AddTextList("16", scene.List16);
    reserved.Add("17", scene.Byte17, neutral.Byte17);
    reserved.AddText("18", scene.Text18);
    reserved.Add("19", scene.Int19, neutral.Int19);
    reserved.Add("28", scene.Byte28, neutral.Byte28);
    reserved.AddText("40", scene.Text40);
    reserved.AddTextList("41", scene.List41);
    reserved.AddText("42", scene.Text42);
    reserved.AddText("43", scene.Text43);
    reserved.AddTextList("44", scene.List44);
    reserved.Add("45", scene.Byte45, neutral.Byte45);
    reserved.AddText("46", scene.Text46);
    reserved.AddText("47", scene.Text47);
    reserved.AddText("48", scene.Text48);
    reserved.Add("49", scene.Int49, neutral.Int49);
    reserved.Add("50", scene.Byte50, neutral.Byte50);
    reserved.Add("51", scene.Byte51, neutral.Byte51);
    reserved.AddText("52", scene.Text52);
    reserved.Add("53", scene.Int53, neutral.Int53);
    reserved.Add("54", scene.Int54, neutral.Int54);
    reserved.Add("55", scene.Byte55, neutral.Byte55);
    reserved.Add("56", scene.Int56, neutral.Int56);
    reserved.Add("57", scene.Int57, neutral.Int57);
    reserved.Add("58", scene.Byte58, neutral.Byte58);
    reserved.Add("59", scene.Int59, neutral.Int59);
    reserved.Add("60", scene.Int60, neutral.Int60);
    reserved.Add("61", scene.Int61, neutral.Int61);
    reserved.Add("62", scene.Byte62, neutral.Byte62);
    reserved.Add("63", scene.Byte63, neutral.Byte63);
    reserved.Add("64", scene.Byte64, neutral.Byte64);
    reserved.Add("65", scene.Byte65, neutral.Byte65);
    reserved.Add("68", scene.Byte68, neutral.Byte68);
    reserved.Add("69", scene.Int69, neutral.Int69);
    reserved.AddBlock("81", scene.Block81, scene.Block81.empty());
    return reserved;
  }

  Json Sound(const AudioFileRecord& entry, std::size_t index) {
    Json json;
    json["FileName"] = Text(entry.FileName);
    json["DeviceType"] = entry.DeviceType;
    if (!entry.Embedded.empty()) {
      json["Embedded"] = nameFile_({Place::Sound, index, 0, 0, entry.Embedded, entry.FileName});
    }
    Json items = Json::array();
    for (const AudioItemRecord& item : entry.Items) {
      items.push_back(
          {{"StartTick", item.StartTick}, {"StopTick", item.StopTick}, {"HasStop", item.HasStop}});
    }
    json["Items"] = std::move(items);
    return json;
  }

  Json Sprite(const SpriteRecord& sprite, std::size_t index) {
    Json json;
    Json periods = Json::array();
    for (const PeriodRecord& period : sprite.Periods) {
      periods.push_back({period.StartTick, period.FinishTick});
    }
    json["Periods"] = std::move(periods);
    Json frames = Json::array();
    for (std::size_t i = 0; i < sprite.Frames.size(); ++i) {
      frames.push_back(Frame(sprite.Frames[i], index, i));
    }
    json["Frames"] = std::move(frames);
    json["Moving"] = Moving(sprite.Moving);
    json["ContinueWhileHidden"] = sprite.ContinueWhileHidden;
    json["DisplayClass"] = sprite.DisplayClass;
    json["SpriteName"] = Text(sprite.SpriteName);
    return json;
  }

  Json Frame(const FrameRecord& frame, std::size_t sprite, std::size_t index) {
    Json json;
    if (!frame.Bitmap.empty()) {
      json["Bitmap"] =
          nameFile_({Place::FrameBitmap, sprite, index, 0, frame.Bitmap, frame.PictureName});
    }
    if (frame.HasMedia && frame.Media) {
      const bool clip = frame.MediaKind == ClipKind;
      Json media;
      media["Kind"] = frame.MediaKind;
      media["File"] =
          nameFile_({Place::FrameMedia, sprite, index, frame.MediaKind, frame.Media->Bytes,
                     clip ? frame.Media->ClipFileName : frame.PictureName});
      if (clip) {
        media["FileName"] = Text(frame.Media->ClipFileName);
      }
      json["Media"] = std::move(media);
    }
    json["HasMedia"] = frame.HasMedia;
    json["MediaKind"] = frame.MediaKind;
    json["PictureName"] = Text(frame.PictureName);
    json["DisplayTicks"] = frame.DisplayTicks;
    json["DrawTransparent"] = frame.DrawTransparent;
    json["FrameKind"] = frame.FrameKind;
    json["FrameTitle"] = Text(frame.FrameTitle);
    json["TransparentX"] = frame.TransparentX;
    json["TransparentY"] = frame.TransparentY;
    json["Width"] = frame.Width;
    json["Height"] = frame.Height;
    FrameReserved(frame).PutInto(json);
    return json;
  }

  static Json SettingsGroup(const SettingsGroupRecord& group) {
    return {{"Texts", {Text(group.Texts[0]), Text(group.Texts[1]), Text(group.Texts[2])}},
            {"Data", Hex(group.Data)}};
  }

  static ReservedFields FrameReserved(const FrameRecord& frame) {
    const FrameRecord neutral;
    ReservedFields reserved;
    reserved.Add("10", frame.Int10, neutral.Int10);
    reserved.AddBlock("12", frame.Block12, frame.Block12.empty());
    reserved.Add("15", frame.Byte15, neutral.Byte15);
    reserved.Add("16", frame.Int16, neutral.Int16);
    reserved.Add("17", frame.Int17, neutral.Int17);
    reserved.AddText("18", frame.Text18);
    reserved.Add("19", frame.Byte19, neutral.Byte19);
    reserved.Add("20", frame.Byte20, neutral.Byte20);
    reserved.Add("21", frame.Ints21, neutral.Ints21);
    reserved.AddBlock("24", frame.Block24, AllZero(frame.Block24));
    if (frame.Group25 != neutral.Group25) {
      reserved.AddJson("25", SettingsGroup(frame.Group25));
    }
    if (frame.Group26 != neutral.Group26) {
      reserved.AddJson("26", SettingsGroup(frame.Group26));
    }
    reserved.Add("27", frame.Int27, neutral.Int27);
    reserved.Add("28", frame.Byte28, neutral.Byte28);
    reserved.Add("29", frame.Byte29, neutral.Byte29);
    reserved.Add("30", frame.Ints30, neutral.Ints30);
    reserved.AddBlock("31", frame.Block31, AllZero(frame.Block31));
    return reserved;
  }

  static Json Step(const StepRecord& step) {
    Json json;
    json["Kind"] = step.Kind;
    json["X1"] = step.X1;
    json["Y1"] = step.Y1;
    json["X2"] = step.X2;
    json["Y2"] = step.Y2;
    json["StartX"] = step.StartX;
    json["StartY"] = step.StartY;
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
    return json;
  }

  static Json Moving(const MovingRecord& moving) {
    Json json;
    Json steps = Json::array();
    for (const StepRecord& step : moving.Steps) {
      steps.push_back(Step(step));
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
    return json;
  }

  const MediaFileNamer& nameFile_;
};

} // namespace

std::string WriteSceneDescription(const SaverDescription& saver, const MediaFileNamer& nameFile) {
  if (saver.VersionIndex < 1 || saver.VersionIndex > NewestSceneVersion) {
    throw EDescriptionError("the version index " + std::to_string(saver.VersionIndex) +
                            " is not one of 1 to " + std::to_string(NewestSceneVersion));
  }
  return Writer(nameFile).Saver(saver).dump(2) + "\n";
}

} // namespace kinovaly
