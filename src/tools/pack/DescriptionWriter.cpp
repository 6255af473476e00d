/*
 * Turns a SaverDescription into a JSON scene description. It hands the shared scenejson::SaverJson
 * writer a RecordSource, which reads the scene records and adds what only the description holds.
 * That means the media bytes named through the caller's MediaFileNamer, the container's ring
 * buffer and lookahead sizes, and the reserved fields. Reserved fields go into a "Reserved" object
 * under their numbers, and only where they differ from a default-constructed record, so a scene
 * with default values gets no such object. WriteSceneDescription checks the version index before
 * anything is written.
 */
#include "DescriptionWriter.h"

#include "scenefile/SceneVersion.h"
#include "tools/scenejson/SceneJsonWriter.h"

#include <algorithm>

namespace kinovaly {

namespace {

using scenejson::Json;
using scenejson::Text;
using scenejson::TextList;
using Place = DescribedMedia::Place;

// Frames whose MediaKind equals this value are written as clips. Their file is named from
// ClipFileName, and their JSON gets a FileName key.
constexpr std::int32_t ClipKind = 3;

// Each byte becomes two lowercase hex digits, high half first. For example, {0x0A, 0xFF} gives
// "0aff", and an empty span gives "".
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

// True when every byte is zero, and so also when N is 0. Fixed-size blocks use it to decide
// whether they can be left out.
template <std::size_t N> bool AllZero(const std::array<std::uint8_t, N>& block) {
  return std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0; });
}

// Writes reserved fields under their numbers where they differ from the neutral values a
// description leaves out.
class ReservedFields {
public:
  // A value equal to the neutral one is left out, so only fields that differ from a default record
  // appear.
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
  // The caller decides what counts as neutral: emptiness for variable blocks, all zero bytes for
  // fixed arrays.
  void AddBlock(const char* number, std::span<const std::uint8_t> value, bool neutral) {
    if (!neutral) {
      json_[number] = Hex(value);
    }
  }
  // Adds the value unconditionally, so callers compare with the neutral value before calling it.
  void AddJson(const char* number, Json value) { json_[number] = std::move(value); }
  // Puts the fields into `owner` as "Reserved" when there are any.
  void PutInto(Json& owner) {
    // json_ is moved into the owner, so the fields can be put in only once.
    if (!json_.empty()) {
      owner["Reserved"] = std::move(json_);
    }
  }

private:
  Json json_ = Json::object();
};

// The records as the shared writer reads them, with what only the description holds: each
// picture, clip, sound and preview named by its file, the container's compression parameters
// and the reserved fields, so that pack gives back the same file.
class RecordSource {
public:
  RecordSource(const SaverDescription& saver, const MediaFileNamer& nameFile)
      : saver_(saver), nameFile_(nameFile) {}

  // These accessors have the same shape as LoadedSceneSource in SceneJson.cpp. Here the starts
  // come straight from the records.
  static const auto& Sprites(const SceneRecord& scene) { return scene.Sprites; }
  static const auto& Periods(const SpriteRecord& sprite) { return sprite.Periods; }
  static const auto& Frames(const SpriteRecord& sprite) { return sprite.Frames; }
  static const MovingRecord& Moving(const SpriteRecord& sprite) { return sprite.Moving; }
  static const std::string& FileName(const AudioFileRecord& sound) { return sound.FileName; }
  static double StartX(const StepRecord& step) { return step.StartX; }
  static double StartY(const StepRecord& step) { return step.StartY; }

  void AddContainerKeys(Json& json) const {
    if (saver_.Preview) {
      // The preview is named with Place::Preview, zero indexes and no original name, and only when
      // the description has one.
      json["preview"] = nameFile_({Place::Preview, 0, 0, 0, *saver_.Preview, ""});
    }
    // Unlike the preview, the two compression sizes are always written.
    json["ring_buffer_size"] = saver_.RingBufferSize;
    json["lookahead_size"] = saver_.LookaheadSize;
  }

  void AddBackgroundKeys(Json& json, const SceneRecord& scene) const {
    // The key is written only when picture bytes exist. The picture's name is passed so the namer
    // can use it.
    if (!scene.BackgroundPicture.empty()) {
      json["BackgroundPicture"] = nameFile_({Place::BackgroundPicture, 0, 0, 0,
                                             scene.BackgroundPicture, scene.BackgroundPictureName});
    }
  }

  static void AddSceneKeys(Json& json, const SceneRecord& scene) {
    SceneReserved(scene).PutInto(json);
  }

  void AddSoundKeys(Json& json, const AudioFileRecord& sound, std::size_t index) const {
    if (!sound.Embedded.empty()) {
      // The sound's index is passed so the namer can tell sounds with the same name apart.
      json["Embedded"] = nameFile_({Place::Sound, index, 0, 0, sound.Embedded, sound.FileName});
    }
  }

  void AddFrameMediaKeys(Json& json, const FrameRecord& frame, std::size_t sprite,
                         std::size_t index) const {
    if (!frame.Bitmap.empty()) {
      json["Bitmap"] =
          nameFile_({Place::FrameBitmap, sprite, index, 0, frame.Bitmap, frame.PictureName});
    }
    // A media key needs both HasMedia and actual media bytes. For example, a kind equal to
    // ClipKind is named from ClipFileName and also gets "FileName", while any other kind is named
    // from PictureName.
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
  }

  // The description writes no stored sizes, no moving keys and no step keys, so these hooks add
  // nothing.
  static void AddFrameSizeKeys(Json&, const FrameRecord&) {}
  static void AddFrameKeys(Json& json, const FrameRecord& frame) {
    FrameReserved(frame).PutInto(json);
  }
  static void AddMovingKeys(Json&, const MovingRecord&) {}
  static void AddStepKeys(Json&, const StepRecord&) {}

private:
  // The neutral values come from a default-constructed SceneRecord. Texts and lists are left out
  // when empty, and Block81 is left out when it is empty.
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

  // Writes exactly three texts, Texts[0] to Texts[2], and writes Data as a hex string.
  static Json SettingsGroup(const SettingsGroupRecord& group) {
    return {{"Texts", {Text(group.Texts[0]), Text(group.Texts[1]), Text(group.Texts[2])}},
            {"Data", Hex(group.Data)}};
  }

  // The fixed arrays Block24 and Block31 are left out when all their bytes are zero. Groups 25 and
  // 26 are compared whole with the neutral group and written only when they differ.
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

  const SaverDescription& saver_;
  const MediaFileNamer& nameFile_;
};

} // namespace

std::string WriteSceneDescription(const SaverDescription& saver, const MediaFileNamer& nameFile) {
  // Only versions 1 to NewestSceneVersion are accepted, so an index of 0 raises before any JSON is
  // built.
  if (saver.VersionIndex < 1 || saver.VersionIndex > NewestSceneVersion) {
    throw EDescriptionError("the version index " + std::to_string(saver.VersionIndex) +
                            " is not one of 1 to " + std::to_string(NewestSceneVersion));
  }
  RecordSource source(saver, nameFile);
  return scenejson::SaverJson(saver.VersionIndex, saver.Compressed, saver.Scene, source);
}

} // namespace kinovaly
