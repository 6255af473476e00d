/*
 * Turns a JSON description into a SaverDescription and loads every picture, sound and preview file
 * it names. ParseSceneDescription settles the version first. The DescriptionContext built from it
 * carries the version, the base directory for relative paths and the warnings list into every
 * reader below. Each reader wraps its object in a JsonObject, copies the keys it knows into the
 * record and ends with RefuseUnknownKeys, so a key must be read or passed to Ignore before that
 * call. Faults go through Fail with the JSON path of the value, while a size key whose file is
 * absent only adds a warning.
 */
#include "SceneDescription.h"

#include "DescriptionParts.h"

#include "platform/core/FileStream.h"
#include "scenefile/SceneVersion.h"

namespace kinovaly {

namespace description {

namespace {

// Reads one playlist entry. A null Embedded counts as absent. A given file has its bytes loaded
// and its name part made the FileName, and the FileName key is read afterwards, so a given
// FileName replaces that default.
AudioFileRecord ReadPlaylistEntry(const Json& value, const std::string& path,
                                  const DescriptionContext& context) {
  JsonObject object(value, path);
  AudioFileRecord entry;
  if (const Json* embedded = object.Find("Embedded"); embedded != nullptr && !embedded->is_null()) {
    entry.Embedded = LoadFile(*embedded, object.PathOf("Embedded"), context);
    entry.FileName = FileNamePart(*embedded, object.PathOf("Embedded"));
  }
  object.Text("FileName", entry.FileName);
  object.Byte("DeviceType", entry.DeviceType);
  // Each element of Items becomes one AudioItemRecord, appended in array order, and an unknown key
  // in any item fails the whole description.
  if (const Json* items = object.Find("Items")) {
    ForEachElement(*items, object.PathOf("Items"),
                   [&](const Json& itemValue, const std::string& itemPath) {
                     JsonObject item(itemValue, itemPath);
                     AudioItemRecord record;
                     item.Int32("StartTick", record.StartTick);
                     item.Int32("StopTick", record.StopTick);
                     item.Bool("HasStop", record.HasStop);
                     item.RefuseUnknownKeys();
                     entry.Items.push_back(record);
                   });
  }
  // EmbeddedSize only matters when Embedded gave no bytes; a positive size then becomes a warning,
  // not an error.
  WarnOfBytesLeftBehind(object, "EmbeddedSize", "Embedded", !entry.Embedded.empty(), context);
  object.RefuseUnknownKeys();
  return entry;
}

// Copies the optional Reserved object's numbered keys into the scene fields of the same number. An
// absent Reserved leaves those fields as they were, and any other key inside it fails.
void ReadSceneReserved(JsonObject& sceneObject, SceneRecord& scene) {
  const Json* value = sceneObject.Find("Reserved");
  if (value == nullptr) {
    return;
  }
  JsonObject reserved(*value, sceneObject.PathOf("Reserved"));
  reserved.Text("14", scene.Text14);
  reserved.Int32("15", scene.Int15);
  reserved.TextList("16", scene.List16);
  reserved.Byte("17", scene.Byte17);
  reserved.Text("18", scene.Text18);
  reserved.Int32("19", scene.Int19);
  reserved.Byte("28", scene.Byte28);
  reserved.Text("40", scene.Text40);
  reserved.TextList("41", scene.List41);
  reserved.Text("42", scene.Text42);
  reserved.Text("43", scene.Text43);
  reserved.TextList("44", scene.List44);
  reserved.Byte("45", scene.Byte45);
  reserved.Text("46", scene.Text46);
  reserved.Text("47", scene.Text47);
  reserved.Text("48", scene.Text48);
  reserved.Int32("49", scene.Int49);
  reserved.Byte("50", scene.Byte50);
  reserved.Byte("51", scene.Byte51);
  reserved.Text("52", scene.Text52);
  reserved.Int32("53", scene.Int53);
  reserved.Int32("54", scene.Int54);
  reserved.Byte("55", scene.Byte55);
  reserved.Int32("56", scene.Int56);
  reserved.Int32("57", scene.Int57);
  reserved.Byte("58", scene.Byte58);
  reserved.Int32("59", scene.Int59);
  reserved.Int32("60", scene.Int60);
  reserved.Int32("61", scene.Int61);
  reserved.Byte("62", scene.Byte62);
  reserved.Byte("63", scene.Byte63);
  reserved.Byte("64", scene.Byte64);
  reserved.Byte("65", scene.Byte65);
  reserved.Byte("68", scene.Byte68);
  reserved.Int32("69", scene.Int69);
  reserved.Block("81", scene.Block81);
  reserved.RefuseUnknownKeys();
}

// Reads the top-level scene object, reported under the path "scene". BackgroundPicture, unless
// null, must be a file that starts as a BMP; the other keys are optional and copied field by
// field.
void ReadScene(const Json& value, SceneRecord& scene, const DescriptionContext& context) {
  JsonObject object(value, "scene");
  object.Int32("TimerInterval", scene.TimerInterval);
  if (const Json* picture = object.Find("BackgroundPicture");
      picture != nullptr && !picture->is_null()) {
    scene.BackgroundPicture =
        LoadPicture(*picture, object.PathOf("BackgroundPicture"), PictureFormat::Bmp, context);
  }
  object.Int32("CycleLength", scene.CycleLength);
  object.Int32("BackgroundMode", scene.BackgroundMode);
  object.Text("BackgroundPictureName", scene.BackgroundPictureName);
  object.Color("FillColor1", scene.FillColor1);
  object.Color("FillColor2", scene.FillColor2);
  object.Int32("PictureLayout", scene.PictureLayout);
  object.Text("SettingsCaption", scene.SettingsCaption);
  object.Text("SpeedLabel", scene.SpeedLabel);
  object.TextList("SettingsLines", scene.SettingsLines);
  object.Text("SupportLabel", scene.SupportLabel);
  object.Text("SupportLink", scene.SupportLink);
  object.TextList("SettingsNotes", scene.SettingsNotes);
  object.Bool("ShowGoButton", scene.ShowGoButton);
  object.Bool("ShowAboutButton", scene.ShowAboutButton);
  object.Text("SettingsFontName", scene.SettingsFontName);
  object.Int32("SettingsFontSize", scene.SettingsFontSize);
  object.Text("AboutCaption", scene.AboutCaption);
  object.TextList("AboutLines", scene.AboutLines);
  object.Text("AboutLabel", scene.AboutLabel);
  object.Text("AboutLink", scene.AboutLink);
  object.TextList("AboutNotes", scene.AboutNotes);
  object.Bool("AboutShowGoButton", scene.AboutShowGoButton);
  object.Text("AboutFontName", scene.AboutFontName);
  object.Int32("AboutFontSize", scene.AboutFontSize);
  object.Bool("AboutOnExit", scene.AboutOnExit);
  object.Int32("RepeatMode", scene.RepeatMode);
  object.Bool("CloseAtEnd", scene.CloseAtEnd);
  object.Int32("FillKind", scene.FillKind);
  object.Color("BaseColor", scene.BaseColor);
  object.Int32("FillAngle", scene.FillAngle);
  object.Int32("BevelStyle", scene.BevelStyle);
  object.Int32("BevelWidth", scene.BevelWidth);
  object.Color("BevelColor1", scene.BevelColor1);
  object.Color("BevelColor2", scene.BevelColor2);
  object.Int32("BorderWidth", scene.BorderWidth);
  object.Color("BorderColor", scene.BorderColor);
  object.Int32("CornerSize", scene.CornerSize);
  ReadSceneReserved(object, scene);
  WarnOfBytesLeftBehind(object, "BackgroundPictureSize", "BackgroundPicture",
                        !scene.BackgroundPicture.empty(), context);
  object.RefuseUnknownKeys();
}

// The version from --signature-index, else from "version_index" or "signature".
int ReadVersion(JsonObject& root, const DescriptionOverrides& overrides) {
  // Without either key the newest version is used. A version_index must lie in 1 to
  // NewestSceneVersion, and a signature must name a known version and, beside a version_index, the
  // same one: e.g. version_index 3 with a signature naming 5 fails at "signature".
  int version = NewestSceneVersion;
  const Json* index = root.Find("version_index");
  if (index != nullptr) {
    version = static_cast<int>(IntegerIn(*index, "version_index", 1, NewestSceneVersion));
  }
  if (const Json* signature = root.Find("signature")) {
    const int named = FindSceneVersion(TextValue(*signature, "signature"));
    // FindSceneVersion gives 0 for a text it does not know.
    if (named == 0) {
      Fail("signature", "\"" + signature->get<std::string>() + "\" is not a known signature");
    }
    if (index != nullptr && named != version) {
      Fail("signature",
           "names version " + std::to_string(named) + ", version_index " + std::to_string(version));
    }
    version = named;
  }
  // The command-line value replaces whatever the description said, without being compared with it,
  // but is held to the same range. It has no JSON path, so a bad one raises EDescriptionError
  // directly.
  if (overrides.VersionIndex) {
    version = *overrides.VersionIndex;
    if (version < 1 || version > NewestSceneVersion) {
      throw EDescriptionError("the version index " + std::to_string(version) +
                              " is not one of 1 to " + std::to_string(NewestSceneVersion));
    }
  }
  return version;
}

} // namespace

// Loads the file as LoadFile does, then requires its first bytes to match the expected format, so
// a misnamed file fails here with the path of its key.
ByteBlock LoadPicture(const Json& value, const std::string& path, PictureFormat format,
                      const DescriptionContext& context) {
  ByteBlock bytes = LoadFile(value, path, context);
  if (!HasPictureSignature(format, bytes)) {
    Fail(path,
         "\"" + value.get<std::string>() + "\" is not a " + PictureFormatName(format) + " file");
  }
  return bytes;
}

// Keeps only the last component of the given path, e.g. "media/intro.avi" gives "intro.avi", and
// passes it through TextValue with the original JSON path so a refused name is reported there.
std::string FileNamePart(const Json& value, const std::string& path) {
  return TextValue(Json(std::filesystem::path(value.get<std::string>()).filename().string()), path);
}

// The value must be a non-empty string. It is joined to BaseDirectory, so a relative name is taken
// from the description's folder while an absolute one replaces the base, as std::filesystem joins
// paths.
ByteBlock LoadFile(const Json& value, const std::string& path, const DescriptionContext& context) {
  if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
    Fail(path, "expected the path of a file");
  }
  const auto& name = value.get_ref<const std::string&>();
  const std::filesystem::path file = context.BaseDirectory / std::filesystem::path(name);
  std::error_code error;
  // Checked before reading so a directory or a missing file is reported with both the given name
  // and the full path.
  if (!std::filesystem::is_regular_file(file, error)) {
    Fail(path, "\"" + name + "\" (" + file.string() + ") is not a readable file");
  }
  // Sizes above INT32_MAX are refused because the scene file cannot hold them.
  if (std::filesystem::file_size(file, error) > static_cast<std::uintmax_t>(INT32_MAX)) {
    Fail(path, "\"" + name + "\" is larger than a scene file can hold");
  }
  try {
    return ReadWholeFile(file);
  } catch (const Exception& e) {
    Fail(path, e.what());
  }
}

// Adds a warning only when fileGiven is false and sizeKey holds a positive integer: e.g.
// "BitmapSize": 5000 without Bitmap adds "…BitmapSize: the saver file held 5000 bytes here;
// without "Bitmap" the new file has none". A missing, zero, negative or non-integer size adds
// nothing.
void WarnOfBytesLeftBehind(JsonObject& object, std::string_view sizeKey, std::string_view fileKey,
                           bool fileGiven, const DescriptionContext& context) {
  const Json* size = object.Find(sizeKey);
  if (fileGiven || size == nullptr || !size->is_number_integer() ||
      size->get<std::int64_t>() <= 0) {
    return;
  }
  context.Warnings.push_back(object.PathOf(sizeKey) + ": the saver file held " +
                             std::to_string(size->get<std::int64_t>()) + " bytes here; without \"" +
                             std::string(fileKey) + "\" the new file has none");
}

} // namespace description

using namespace description;

// The version is read first because the context needs it. "compressed" is read before the override
// is applied, so --uncompressed wins over the description.
SaverDescription ParseSceneDescription(std::string_view json,
                                       const std::filesystem::path& baseDirectory,
                                       const DescriptionOverrides& overrides) {
  const Json document = ParseJson(json);
  JsonObject root(document, "");
  SaverDescription saver;
  saver.VersionIndex = ReadVersion(root, overrides);
  root.Bool("compressed", saver.Compressed);
  if (overrides.Uncompressed) {
    saver.Compressed = false;
  }
  // The context is built with saver.Warnings, so warnings raised while reading media end up in the
  // returned description.
  const DescriptionContext context{baseDirectory, saver.VersionIndex, saver.Warnings};
  if (const Json* preview = root.Find("preview"); preview != nullptr && !preview->is_null()) {
    saver.Preview = LoadFile(*preview, "preview", context);
  }
  root.Int32("ring_buffer_size", saver.RingBufferSize);
  root.Int32("lookahead_size", saver.LookaheadSize);
  // The scene, playlist and sprites are each optional. Playlist entries and sprites are appended
  // to the scene in array order, after the scene's own keys have been read.
  if (const Json* scene = root.Find("scene")) {
    ReadScene(*scene, saver.Scene, context);
  }
  if (const Json* playlist = root.Find("playlist")) {
    ForEachElement(*playlist, "playlist", [&](const Json& entry, const std::string& path) {
      saver.Scene.Playlist.push_back(ReadPlaylistEntry(entry, path, context));
    });
  }
  if (const Json* sprites = root.Find("sprites")) {
    ForEachElement(*sprites, "sprites", [&](const Json& sprite, const std::string& path) {
      saver.Scene.Sprites.push_back(ReadSprite(sprite, path, context));
    });
  }
  WarnOfBytesLeftBehind(root, "preview_size", "preview", saver.Preview.has_value(), context);
  // checksum_ok is accepted and dropped so RefuseUnknownKeys does not reject it.
  root.Ignore({"checksum_ok"});
  root.RefuseUnknownKeys();
  return saver;
}

SaverDescription ReadSceneDescription(const std::filesystem::path& file,
                                      const DescriptionOverrides& overrides) {
  // The file is read whole and viewed as text. The vector lives until ParseSceneDescription
  // returns, which the view needs, and relative paths start from the file's own folder.
  const std::vector<std::uint8_t> bytes = ReadWholeFile(file);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return ParseSceneDescription(text, file.parent_path(), overrides);
}

} // namespace kinovaly
