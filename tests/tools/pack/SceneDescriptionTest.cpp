/*
 * Tests ParseSceneDescription, which turns a JSON description into a SaverDescription, loading the
 * files it names relative to a directory. The fixture writes a BMP, a JPEG and a WAV into that
 * directory and keeps their bytes. Parsed scenes are checked by serialising the parsed record and
 * a record built by hand with WriteSceneBody and comparing the bytes at several versions. Further
 * tests cover the version and compression overrides, the media flags, frame sizes taken from
 * pictures, the extra keys that info output adds, warnings for sizes left without their files, and
 * error messages that start with the JSON path of the mistake.
 */
#include "tools/pack/SceneDescription.h"

#include "MediaFixtures.h"

#include "platform/core/MemoryStream.h"
#include "support/TestSupport.h"
#include "tools/ByteLayout.h"
#include "tools/scenewriter/RecordWriters.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kinovaly {
namespace {

// Serialises a scene at a chosen version. Equal bytes from two records show that they agree in
// every field that version's writer stores.
std::vector<std::uint8_t> Body(const SceneRecord& scene, int version) {
  MemoryStream out;
  WriteSceneBody(out, scene, version);
  return out.TakeBytes();
}

void Replace(std::string& text, std::string_view placeholder, const std::string& value) {
  // Only the first occurrence is replaced. If the placeholder is absent, find returns npos and
  // std::string::replace throws std::out_of_range.
  text.replace(text.find(placeholder), placeholder.size(), value);
}

// Gives two lowercase hex digits per byte, high nibble first; for example 0xA5 becomes "a5". It is
// a template so that it accepts std::array as well as vectors.
template <typename Bytes> std::string Hex(const Bytes& bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t byte : bytes) {
    hex += Digits[byte >> 4];
    hex += Digits[byte & 15];
  }
  return hex;
}

class SceneDescriptionTest : public ::testing::Test {
protected:
  // Each test gets newly written files. The paths used here ("pictures/fish.bmp", "fish.jpg",
  // "sounds/sea.wav") are the relative paths the JSON in the tests names. The returned bytes are
  // what the parser is expected to load.
  void SetUp() override {
    dir_ = test::MakeScratchSubdir("description");
    std::filesystem::create_directories(dir_ / "pictures");
    std::filesystem::create_directories(dir_ / "sounds");
    bmp_ = test::MakePicture(dir_ / "pictures" / "fish.bmp", 6, 4, "BMP3");
    jpeg_ = test::MakePicture(dir_ / "fish.jpg", 10, 3);
    wav_ = test::MakeSound(dir_ / "sounds" / "sea.wav");
  }

  // The default overrides force neither a version nor an uncompressed file, so the description
  // alone decides.
  SaverDescription Parse(std::string_view json, DescriptionOverrides overrides = {}) {
    return ParseSceneDescription(json, dir_, overrides);
  }

  std::filesystem::path dir_;
  std::vector<std::uint8_t> bmp_, jpeg_, wav_;
};

TEST_F(SceneDescriptionTest, AnEmptyDescriptionGivesTheDefaults) {
  const SaverDescription saver = Parse("{}");
  // These are the defaults for an empty description: version 16, compressed, no preview, ring
  // buffer 4096 and lookahead 60.
  EXPECT_EQ(saver.VersionIndex, 16);
  EXPECT_TRUE(saver.Compressed);
  EXPECT_FALSE(saver.Preview.has_value());
  EXPECT_EQ(saver.RingBufferSize, 4096);
  EXPECT_EQ(saver.LookaheadSize, 60);
  for (const int version : {1, 14, 16}) {
    // The scene must serialise exactly like a default SceneRecord at versions 1, 14 and 16.
    EXPECT_TRUE(test::SameBytes(Body(saver.Scene, version), Body(SceneRecord{}, version)));
  }
}

// Every key of the description, each with a value other than its default, against the
// record built by hand: the bodies are the same only when every key fills its own field.
TEST_F(SceneDescriptionTest, EveryKeyFillsItsField) {
  // Some values check a conversion. FillColor2 -2147483643 must become 0x80000005, and BaseColor
  // 4294967295 must become 0xFFFFFFFF, so colours accept both signed and unsigned 32-bit forms.
  // "Café.bmp" arrives as UTF-8 and is expected back as the single byte 0xE9. Reserved "81" is hex
  // with mixed case. The empty objects in Items and Steps must produce default entries.
  std::string json = R"json({
    "version_index": 12, "compressed": false, "preview": "fish.jpg",
    "ring_buffer_size": 100, "lookahead_size": 18,
    "scene": {
      "TimerInterval": 40, "BackgroundPicture": "pictures/fish.bmp", "CycleLength": 600,
      "BackgroundMode": 2, "BackgroundPictureName": "Café.bmp", "FillColor1": 1193046,
      "FillColor2": -2147483643, "PictureLayout": 3,
      "SettingsCaption": "sc", "SpeedLabel": "sl", "SettingsLines": ["a", "b"],
      "SupportLabel": "su", "SupportLink": "http://x", "SettingsNotes": ["n"],
      "ShowGoButton": true, "ShowAboutButton": true, "SettingsFontName": "Arial",
      "SettingsFontSize": 8, "AboutCaption": "ac", "AboutLines": ["l"], "AboutLabel": "al",
      "AboutLink": "ak", "AboutNotes": ["m", "o"], "AboutShowGoButton": true,
      "AboutFontName": "Tahoma", "AboutFontSize": 9, "AboutOnExit": true, "RepeatMode": 0,
      "CloseAtEnd": true, "FillKind": 1, "BaseColor": 4294967295, "FillAngle": 45,
      "BevelStyle": 1, "BevelWidth": 4, "BevelColor1": 66051, "BevelColor2": 263430,
      "BorderWidth": 2, "BorderColor": 460809, "CornerSize": 12,
      "Reserved": {"14": "t14", "15": 15, "16": ["x"], "17": 17, "18": "t18", "19": 19,
        "28": 28, "40": "t40", "41": ["y"], "42": "t42", "43": "t43", "44": ["z"], "45": 45,
        "46": "t46", "47": "t47", "48": "t48", "49": 49, "50": 50, "51": 51, "52": "t52",
        "53": 53, "54": 54, "55": 55, "56": 56, "57": 57, "58": 58, "59": 59, "60": 60,
        "61": 61, "62": 62, "63": 63, "64": 64, "65": 65, "68": 68, "69": 69, "81": "0a0B"}
    },
    "playlist": [
      {"Embedded": "sounds/sea.wav", "DeviceType": 0,
       "Items": [{"StartTick": 10, "StopTick": 50, "HasStop": true}, {}]},
      {"FileName": "C:\\music\\song.mid", "DeviceType": 5}
    ],
    "sprites": [{
      "Periods": [[1, 10], [-5, 2147483647]], "ContinueWhileHidden": true, "DisplayClass": 2,
      "SpriteName": "fish",
      "Frames": [{
        "Bitmap": "pictures/fish.bmp", "Media": {"Kind": 1, "File": "fish.jpg"},
        "PictureName": "p", "DisplayTicks": 6, "DrawTransparent": true, "FrameKind": 13,
        "FrameTitle": "ft", "TransparentX": -1, "TransparentY": 23, "Width": 320,
        "Height": 200,
        "Reserved": {"10": 10, "12": "010203", "15": 15, "16": 16, "17": 17, "18": "t18",
          "19": 19, "20": 20, "21": [1, 2, 3, 4, 5, 6, 7, 8], "24": "@BLOCK24@",
          "25": {"Texts": ["a", "b", "c"], "Data": "@DATA25@"}, "26": {"Texts": ["d", "", ""]},
          "27": 27, "28": 28, "29": 29, "30": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12],
          "31": "000102030405060708090a0b0c0d0e0f"}
      }, {"HasMedia": true, "MediaKind": 2, "Width": 1, "Height": 2}],
      "Moving": {
        "VisibleCycles": 3, "AbsoluteCoords": true, "AbsoluteSpeed": false,
        "AnchorInPercent": false, "AnchorX": 5, "AnchorY": -6, "FitToScreen": true,
        "KeepAspect": true,
        "Steps": [{"Kind": 1, "X1": 0.5, "Y1": 1.5, "X2": 41, "Y2": 100, "StartX": -1,
          "StartY": 2, "Angle": 45, "SpeedFrom": 2, "SpeedTo": 3, "ScaleXFrom": 1.5,
          "ScaleXTo": 0.5, "ScaleYFrom": 2, "ScaleYTo": 3, "Duration": -1, "CopyCount": 7,
          "AuxValue": 0.1, "Direction": 90, "HiddenWhileStaying": true, "MaxDelay": 11,
          "PercentFrom": 50, "PercentTo": 60, "AuxFlag": 9,
          "Extra": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]}, {}]
      }
    }]
  })json";
  // These sizes must match the fixed sizes the parser demands; the error test expects "expected
  // 1212 bytes" for Reserved 24. Each byte i * 7 wraps modulo 256.
  std::array<std::uint8_t, 1212> block24{};
  std::array<std::uint8_t, 428> data25{};
  for (std::size_t i = 0; i < block24.size(); ++i) {
    block24[i] = static_cast<std::uint8_t>(i * 7);
  }
  data25.fill(0xA5);
  // The placeholders are swapped for long hex strings: 2424 digits for the block and 856 for the
  // data.
  Replace(json, "@BLOCK24@", Hex(block24));
  Replace(json, "@DATA25@", Hex(data25));
  const SaverDescription saver = Parse(json);

  EXPECT_EQ(saver.VersionIndex, 12);
  EXPECT_FALSE(saver.Compressed);
  EXPECT_EQ(saver.Preview, jpeg_);
  EXPECT_EQ(saver.RingBufferSize, 100);
  EXPECT_EQ(saver.LookaheadSize, 18);

  SceneRecord scene;
  scene.TimerInterval = 40;
  scene.BackgroundPicture = bmp_;
  scene.CycleLength = 600;
  scene.BackgroundMode = 2;
  // The é from the JSON is expected as the single byte 0xE9, not its two UTF-8 bytes.
  scene.BackgroundPictureName = "Caf\xE9.bmp";
  scene.FillColor1 = 0x123456;
  // This is the unsigned value of the JSON's -2147483643 (2^32 - 2147483643 = 0x80000005).
  scene.FillColor2 = 0x80000005;
  scene.PictureLayout = 3;
  scene.SettingsCaption = "sc";
  scene.SpeedLabel = "sl";
  scene.SettingsLines = {"a", "b"};
  scene.SupportLabel = "su";
  scene.SupportLink = "http://x";
  scene.SettingsNotes = {"n"};
  scene.ShowGoButton = true;
  scene.ShowAboutButton = true;
  scene.SettingsFontName = "Arial";
  scene.SettingsFontSize = 8;
  scene.AboutCaption = "ac";
  scene.AboutLines = {"l"};
  scene.AboutLabel = "al";
  scene.AboutLink = "ak";
  scene.AboutNotes = {"m", "o"};
  scene.AboutShowGoButton = true;
  scene.AboutFontName = "Tahoma";
  scene.AboutFontSize = 9;
  scene.AboutOnExit = true;
  scene.RepeatMode = 0;
  scene.CloseAtEnd = true;
  scene.FillKind = 1;
  scene.BaseColor = 0xFFFFFFFF;
  scene.FillAngle = 45;
  scene.BevelStyle = 1;
  scene.BevelWidth = 4;
  scene.BevelColor1 = 0x010203;
  scene.BevelColor2 = 0x040506;
  scene.BorderWidth = 2;
  scene.BorderColor = 0x070809;
  scene.CornerSize = 12;
  scene.Text14 = "t14";
  scene.Int15 = 15;
  scene.List16 = {"x"};
  scene.Byte17 = 17;
  scene.Text18 = "t18";
  scene.Int19 = 19;
  scene.Byte28 = 28;
  scene.Text40 = "t40";
  scene.List41 = {"y"};
  scene.Text42 = "t42";
  scene.Text43 = "t43";
  scene.List44 = {"z"};
  scene.Byte45 = 45;
  scene.Text46 = "t46";
  scene.Text47 = "t47";
  scene.Text48 = "t48";
  scene.Int49 = 49;
  scene.Byte50 = 50;
  scene.Byte51 = 51;
  scene.Text52 = "t52";
  scene.Int53 = 53;
  scene.Int54 = 54;
  scene.Byte55 = 55;
  scene.Int56 = 56;
  scene.Int57 = 57;
  scene.Byte58 = 58;
  scene.Int59 = 59;
  scene.Int60 = 60;
  scene.Int61 = 61;
  scene.Byte62 = 62;
  scene.Byte63 = 63;
  scene.Byte64 = 64;
  scene.Byte65 = 65;
  scene.Byte68 = 68;
  scene.Int69 = 69;
  // The hex string "0a0B" gives these two bytes, so uppercase and lowercase digits both parse.
  scene.Block81 = {0x0A, 0x0B};
  // The embedded sound keeps only its bare file name, "sea.wav", not "sounds/sea.wav". The empty
  // item {} becomes {0, 0, false}, and a playlist entry without "Embedded" has no bytes.
  scene.Playlist = {{"sea.wav", 0, wav_, {{10, 50, true}, {0, 0, false}}},
                    {"C:\\music\\song.mid", 5, {}, {}}};

  SpriteRecord& sprite = scene.Sprites.emplace_back();
  sprite.Periods = {{1, 10}, {-5, 2147483647}};
  sprite.ContinueWhileHidden = true;
  sprite.DisplayClass = 2;
  sprite.SpriteName = "fish";
  FrameRecord& frame = sprite.Frames.emplace_back();
  // A Media object sets HasMedia and MediaKind itself. The media record holds the JPEG bytes and
  // an empty clip file name.
  frame.HasMedia = true;
  frame.MediaKind = 1;
  frame.Media = MediaRecord{jpeg_, ""};
  frame.Bitmap = bmp_;
  frame.PictureName = "p";
  frame.DisplayTicks = 6;
  frame.DrawTransparent = true;
  frame.FrameKind = 13;
  frame.FrameTitle = "ft";
  frame.TransparentX = -1;
  frame.TransparentY = 23;
  frame.Width = 320;
  frame.Height = 200;
  frame.Int10 = 10;
  frame.Block12 = {1, 2, 3};
  frame.Byte15 = 15;
  frame.Int16 = 16;
  frame.Int17 = 17;
  frame.Text18 = "t18";
  frame.Byte19 = 19;
  frame.Byte20 = 20;
  frame.Ints21 = {1, 2, 3, 4, 5, 6, 7, 8};
  frame.Block24 = block24;
  frame.Group25 = {{"a", "b", "c"}, data25};
  frame.Group26.Texts = {"d", "", ""};
  frame.Int27 = 27;
  frame.Byte28 = 28;
  frame.Byte29 = 29;
  frame.Ints30 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  for (std::uint8_t i = 0; i < 16; ++i) {
    frame.Block31[i] = i;
  }
  // This frame gives only the flags, so HasMedia and MediaKind are set but no media bytes are
  // loaded.
  FrameRecord& second = sprite.Frames.emplace_back();
  second.HasMedia = true;
  second.MediaKind = 2;
  second.Width = 1;
  second.Height = 2;

  MovingRecord& moving = sprite.Moving;
  moving.VisibleCycles = 3;
  moving.AbsoluteCoords = true;
  moving.AbsoluteSpeed = false;
  moving.AnchorInPercent = false;
  moving.AnchorX = 5;
  moving.AnchorY = -6;
  moving.FitToScreen = true;
  moving.KeepAspect = true;
  StepRecord& step = moving.Steps.emplace_back();
  step.Kind = 1;
  step.X1 = 0.5;
  step.Y1 = 1.5;
  step.X2 = 41;
  step.Y2 = 100;
  step.StartX = -1;
  step.StartY = 2;
  step.Angle = 45;
  step.SpeedFrom = 2;
  step.SpeedTo = 3;
  step.ScaleXFrom = 1.5;
  step.ScaleXTo = 0.5;
  step.ScaleYFrom = 2;
  step.ScaleYTo = 3;
  step.Duration = -1;
  step.CopyCount = 7;
  step.AuxValue = 0.1;
  step.Direction = 90;
  step.HiddenWhileStaying = true;
  step.MaxDelay = 11;
  step.PercentFrom = 50;
  step.PercentTo = 60;
  step.AuxFlag = 9;
  step.Extra = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // The empty JSON step {} must match a default StepRecord.
  moving.Steps.emplace_back();

  // Version 12 is the description's own version_index; 14 and 16 add further writer layouts to the
  // check.
  for (const int version : {12, 14, 16}) {
    SCOPED_TRACE("version " + std::to_string(version));
    EXPECT_TRUE(test::SameBytes(Body(saver.Scene, version), Body(scene, version)));
  }
}

// The version comes from one of three places. A signature string maps to an index: "Kinovaly Scene
// v.3.1" gives 10. version_index gives it directly, and when both appear they must agree. A
// version from the command line beats both.
TEST_F(SceneDescriptionTest, TheVersionComesFromTheCommandLineOrTheDescription) {
  struct Case {
    const char* name;
    const char* json;
    std::optional<int> override;
    int version;
  };
  const Case cases[] = {
      {"default", "{}", std::nullopt, 16},
      {"version_index", R"({"version_index": 3})", std::nullopt, 3},
      {"signature", R"({"signature": "Kinovaly Scene v.3.1"})", std::nullopt, 10},
      {"both, agreeing", R"({"signature": "Kinovaly Scene v.3.10", "version_index": 9})",
       std::nullopt, 9},
      {"the command line wins", R"({"version_index": 3})", 14, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The overrides are {command-line version, uncompressed flag}.
    EXPECT_EQ(Parse(c.json, {c.override, false}).VersionIndex, c.version);
  }
  // The uncompressed flag forces Compressed to false even though the description asks for
  // compression.
  EXPECT_FALSE(Parse(R"({"compressed": true})", {std::nullopt, true}).Compressed)
      << "--uncompressed wins";
}

// Kind 1 loads the JPEG. Kind 3 clips store the file's bare name unless a FileName is given. Kind
// 7 stores any file's bytes as they are. Flags given without a Media object set no bytes.
// MediaKind alone leaves HasMedia false.
TEST_F(SceneDescriptionTest, MediaFlagsFollowTheMediaObject) {
  std::filesystem::create_directories(dir_ / "clips");
  test::MakeClip(dir_ / "clips" / "sea.avi", 16, 6);
  const SaverDescription saver = Parse(R"json({"sprites": [{"Frames": [
    {"Media": {"Kind": 1, "File": "fish.jpg"}},
    {"Media": {"Kind": 3, "File": "clips/sea.avi"}},
    {"Media": {"Kind": 3, "File": "clips/sea.avi", "FileName": "C:\\x\\y.avi"}},
    {"Media": {"Kind": 7, "File": "sounds/sea.wav"}, "Width": 0, "Height": 0},
    {"HasMedia": true, "MediaKind": 3},
    {"MediaKind": 2}
  ]}]})json");
  // at(0) throws if no sprite was parsed. The size is asserted before the frames are indexed.
  const auto& frames = saver.Scene.Sprites.at(0).Frames;
  ASSERT_EQ(frames.size(), 6u);
  EXPECT_TRUE(frames[0].HasMedia);
  EXPECT_EQ(frames[0].MediaKind, 1);
  EXPECT_EQ(frames[0].Media->Bytes, jpeg_);
  EXPECT_EQ(frames[1].MediaKind, 3);
  EXPECT_EQ(frames[1].Media->ClipFileName, "sea.avi") << "a clip keeps its bare file name";
  EXPECT_EQ(frames[2].Media->ClipFileName, "C:\\x\\y.avi");
  EXPECT_EQ(frames[3].MediaKind, 7);
  EXPECT_EQ(frames[3].Media->Bytes, wav_) << "another kind stores any file as it is";
  EXPECT_TRUE(frames[4].HasMedia);
  EXPECT_FALSE(frames[4].Media.has_value()) << "flags from info without a file: no bytes";
  EXPECT_FALSE(frames[5].HasMedia);
  EXPECT_EQ(frames[5].MediaKind, 2);
}

// When Width and Height are absent, they are read from the frame's picture. The bitmap takes
// precedence over a media picture, and a given value replaces only its own dimension: Width 100
// with the bitmap's height 4. With no picture the size stays 0 × 0. At version 14 the media is not
// stored, so its size is not used either.
TEST_F(SceneDescriptionTest, FrameSizeDefaultsToThePictureSize) {
  test::MakeClip(dir_ / "sea.avi", 16, 6);
  struct Case {
    const char* name;
    const char* frame;
    std::int32_t width, height;
    int version = 16;
  };
  const Case cases[] = {
      {"bitmap", R"({"Bitmap": "pictures/fish.bmp"})", 6, 4},
      {"JPEG media", R"({"Media": {"Kind": 1, "File": "fish.jpg"}})", 10, 3},
      {"AVI media", R"({"Media": {"Kind": 3, "File": "sea.avi"}})", 16, 6},
      {"the bitmap replaces the media picture",
       R"({"Bitmap": "pictures/fish.bmp", "Media": {"Kind": 1, "File": "fish.jpg"}})", 6, 4},
      {"given values win", R"({"Bitmap": "pictures/fish.bmp", "Width": 100})", 100, 4},
      {"no picture", R"({"HasMedia": true, "MediaKind": 1})", 0, 0},
      {"media is not stored at version 14", R"({"Media": {"Kind": 1, "File": "fish.jpg"}})", 0, 0,
       14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The frame's JSON is wrapped as the only frame of the only sprite.
    const std::string json = std::string(R"({"sprites": [{"Frames": [)") + c.frame + "]}]}";
    const FrameRecord frame = Parse(json, {c.version, false}).Scene.Sprites[0].Frames[0];
    EXPECT_EQ(frame.Width, c.width);
    EXPECT_EQ(frame.Height, c.height);
  }
  const char* unknownSize = R"({"sprites": [{"Frames": [
      {"Media": {"Kind": 5, "File": "fish.jpg"}}]}]})";
  // Kind 5 has no readable size, so at the default version 16 the missing Width and Height are an
  // error. At version 13 the same frame parses.
  EXPECT_THROW(Parse(unknownSize), EDescriptionError)
      << "a picture of unknown size needs Width and Height where the version stores them";
  EXPECT_NO_THROW(Parse(unknownSize, {13, false})) << "version 13 stores no size";
}

TEST_F(SceneDescriptionTest, TheKeysInfoAddsAreAccepted) {
  EXPECT_NO_THROW(Parse(R"json({
    "signature": "Kinovaly Scene v.5.2", "version_index": 16, "compressed": true,
    "checksum_ok": true, "preview_size": 0,
    "scene": {"BackgroundPictureSize": 0},
    "playlist": [{"FileName": "a.wav", "EmbeddedSize": 10}],
    "sprites": [{"Frames": [{"BitmapSize": 0, "MediaSize": 0, "Width": 1, "Height": 1}],
      "Moving": {"PosX": 1, "PosY": 2, "Steps": [{"OriginX": 1, "OriginY": 2, "DirX": 1,
      "DirY": -1}]}}]
  })json"));
}

// The sizes info prints: where the description names no file for them, packing would drop
// what the saver file held, and the user is told where.
TEST_F(SceneDescriptionTest, SizesWithoutTheirFilesAreReported) {
  // Each size key has its file beside it, so no warning is raised.
  const SaverDescription withFiles = Parse(R"({
    "preview": "fish.jpg", "preview_size": 30,
    "scene": {"BackgroundPicture": "pictures/fish.bmp", "BackgroundPictureSize": 5},
    "playlist": [{"Embedded": "sounds/sea.wav", "EmbeddedSize": 7}],
    "sprites": [{"Frames": [{"Bitmap": "pictures/fish.bmp", "BitmapSize": 9,
                             "Media": {"Kind": 1, "File": "fish.jpg"}, "MediaSize": 11}]}]})");
  EXPECT_EQ(withFiles.Warnings, std::vector<std::string>{});

  // An EmbeddedSize of 0 gives no warning, which is why playlist[0] is missing from the expected
  // list. Every nonzero size without its file gives one warning. The expected list puts
  // preview_size last even though it comes first in the JSON.
  const SaverDescription withoutFiles = Parse(R"({
    "preview_size": 30, "checksum_ok": true,
    "scene": {"BackgroundPictureSize": 5},
    "playlist": [{"EmbeddedSize": 0}, {"EmbeddedSize": 7}],
    "sprites": [{"Frames": [{"BitmapSize": 9, "MediaSize": 11, "Width": 1, "Height": 1}]}]})");
  const std::vector<std::string> expected = {
      "scene.BackgroundPictureSize: the saver file held 5 bytes here; without "
      "\"BackgroundPicture\" "
      "the new file has none",
      "playlist[1].EmbeddedSize: the saver file held 7 bytes here; without \"Embedded\" the new "
      "file has none",
      "sprites[0].Frames[0].BitmapSize: the saver file held 9 bytes here; without \"Bitmap\" the "
      "new file has none",
      "sprites[0].Frames[0].MediaSize: the saver file held 11 bytes here; without \"Media\" the "
      "new file has none",
      "preview_size: the saver file held 30 bytes here; without \"preview\" the new file has none"};
  EXPECT_EQ(withoutFiles.Warnings, expected);
}

TEST_F(SceneDescriptionTest, MistakesNameTheirPlace) {
  struct Case {
    const char* json;
    const char* message; // the start of the error's text
  };
  // A 256-byte text is rejected, and the message gives its length.
  const std::string longText = "\"" + std::string(256, 'x') + "\"";
  const std::string longTextJson = R"({"scene": {"AboutCaption": )" + longText + "}}";
  // 100000 nested brackets must produce an ordinary error rather than a crash. The expected
  // message shows the array's first element being rejected for not being an object.
  const std::string deeplyNested =
      R"({"sprites": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
  // The cases also show these rules. Keys are case-sensitive and may not repeat. 1e999 is not
  // accepted as JSON. Integers must fit their field's range. Booleans must be true or false, not
  // 1. Reserved 81 needs an even number of hex digits. A directory is not a picture. version_index
  // must lie between 1 and 16. The signature is matched with its exact case and must agree with
  // version_index. Media needs both Kind and File, and its file must match the kind. 1e39 is valid
  // JSON but out of range for X1.
  const Case cases[] = {
      {"{", "not valid JSON"},
      {R"({"scene": {"TimerInterval": 1e999}})", "not valid JSON"},
      {deeplyNested.c_str(), "sprites[0]: expected an object"},
      {"[]", "expected an object"},
      {R"({"a": 1, "a": 2})", "the key \"a\" is given twice"},
      {R"({"scenes": {}})", "scenes: unknown key"},
      {R"({"scene": []})", "scene: expected an object"},
      {R"({"scene": {"timerInterval": 5}})", "scene.timerInterval: unknown key"},
      {R"({"scene": {"TimerInterval": "50"}})", "scene.TimerInterval: expected an integer"},
      {R"({"scene": {"TimerInterval": 1.5}})", "scene.TimerInterval: expected an integer"},
      {R"({"scene": {"TimerInterval": 2147483648}})", "scene.TimerInterval: 2147483648 is not"},
      {R"({"scene": {"CycleLength": -2147483649}})", "scene.CycleLength: -2147483649 is not"},
      {R"({"scene": {"BaseColor": 4294967296}})", "scene.BaseColor: 4294967296 is not"},
      {R"({"scene": {"ShowGoButton": 1}})", "scene.ShowGoButton: expected true or false"},
      {longTextJson.c_str(), "scene.AboutCaption: is 256 bytes long"},
      {R"({"scene": {"AboutCaption": "日本"}})", "scene.AboutCaption: has characters"},
      {R"({"scene": {"AboutLines": ["a", 2]}})", "scene.AboutLines[1]: expected a string"},
      {R"({"scene": {"AboutLines": "a"}})", "scene.AboutLines: expected an array"},
      {R"({"scene": {"Reserved": {"13": 1}}})", "scene.Reserved.13: unknown key"},
      {R"({"scene": {"Reserved": {"81": "abc"}}})", "scene.Reserved.81: expected two"},
      {R"({"scene": {"Reserved": {"81": "zz"}}})", "scene.Reserved.81: 'z' is not"},
      {R"({"scene": {"BackgroundPicture": "nothing.bmp"}})",
       "scene.BackgroundPicture: \"nothing.bmp\""},
      {R"({"scene": {"BackgroundPicture": "fish.jpg"}})",
       "scene.BackgroundPicture: \"fish.jpg\" is not a BMP file"},
      {R"({"scene": {"BackgroundPicture": "pictures"}})", "scene.BackgroundPicture: \"pictures\""},
      {R"({"scene": {"BackgroundPicture": 5}})", "scene.BackgroundPicture: expected the path"},
      {R"({"version_index": 17})", "version_index: 17 is not"},
      {R"({"version_index": 0})", "version_index: 0 is not"},
      {R"({"signature": "Kinovaly Scene v.5.3"})", "signature: \"Kinovaly Scene v.5.3\" is not"},
      {R"({"signature": "kinovaly scene v.5.2"})", "signature: \"kinovaly scene v.5.2\" is not"},
      {R"({"signature": "Kinovaly Scene v.5.2", "version_index": 3})",
       "signature: names version 16"},
      {R"({"preview": "none.jpg"})", "preview: \"none.jpg\""},
      {R"({"playlist": [{"Embedded": "sounds/none.wav"}]})", "playlist[0].Embedded:"},
      {R"({"playlist": [{"Items": [{"Start": 1}]}]})", "playlist[0].Items[0].Start: unknown key"},
      {R"({"playlist": [{"DeviceType": 256}]})", "playlist[0].DeviceType: 256 is not"},
      {R"({"sprites": {}})", "sprites: expected an array"},
      {R"({"sprites": [{"Periods": [[1, 2, 3]]}]})",
       "sprites[0].Periods[0]: expected a [start, finish] pair"},
      {R"({"sprites": [{"Periods": [[1, "2"]]}]})",
       "sprites[0].Periods[0][1]: expected an integer"},
      {R"({"sprites": [{"DisplayClass": -1}]})", "sprites[0].DisplayClass: -1 is not"},
      {R"({"sprites": [{"Frames": [{"Bitmap": "fish.jpg"}]}]})",
       "sprites[0].Frames[0].Bitmap: \"fish.jpg\" is not a BMP file"},
      {R"({"sprites": [{"Frames": [{"Media": {"File": "fish.jpg"}}]}]})",
       "sprites[0].Frames[0].Media.Kind: missing"},
      {R"({"sprites": [{"Frames": [{"Media": {"Kind": 1}}]}]})",
       "sprites[0].Frames[0].Media.File: missing"},
      {R"({"sprites": [{"Frames": [{"Media": {"Kind": 1, "File": null}}]}]})",
       "sprites[0].Frames[0].Media.File: expected the path"},
      {R"({"sprites": [{"Frames": [{"Media": {"Kind": 2, "File": "fish.jpg"}}]}]})",
       "sprites[0].Frames[0].Media.File: \"fish.jpg\" is not a GIF file"},
      {R"({"sprites": [{"Frames": [{"Media": {"Kind": 1, "File": "fish.jpg", "Name": "x"}}]}]})",
       "sprites[0].Frames[0].Media.Name: unknown key"},
      {R"({"sprites": [{"Frames": [{"Media": {"Kind": 1, "File": "fish.jpg"}, "HasMedia": false}]}]})",
       "sprites[0].Frames[0].HasMedia: is false beside Media"},
      {R"({"sprites": [{"Frames": [{"Media": {"Kind": 1, "File": "fish.jpg"}, "MediaKind": 2}]}]})",
       "sprites[0].Frames[0].MediaKind: differs"},
      {R"({"sprites": [{"Frames": [{"Reserved": {"24": "00"}}]}]})",
       "sprites[0].Frames[0].Reserved.24: expected 1212 bytes, got 1"},
      {R"({"sprites": [{"Frames": [{"Reserved": {"21": [1, 2]}}]}]})",
       "sprites[0].Frames[0].Reserved.21: expected an array of 8"},
      {R"({"sprites": [{"Frames": [{"Reserved": {"25": {"Texts": ["a"]}}}]}]})",
       "sprites[0].Frames[0].Reserved.25.Texts: expected an array of 3"},
      {R"({"sprites": [{"Frames": [{"Reserved": {"26": {"data": ""}}}]}]})",
       "sprites[0].Frames[0].Reserved.26.data: unknown key"},
      {R"({"sprites": [{"Moving": {"Steps": [{}, {"X1": 1e39}]}}]})",
       "sprites[0].Moving.Steps[1].X1: is beyond the range"},
      {R"({"sprites": [{"Moving": {"Steps": [{"Extra": [1, 2, 3, 4, 5, 6, 7, 8, 9]}]}}]})",
       "sprites[0].Moving.Steps[0].Extra: expected an array of 10"},
      {R"({"sprites": [{"Moving": {"Steps": [{"Kind": 1, "kind": 2}]}}]})",
       "sprites[0].Moving.Steps[0].kind: unknown key"},
  };
  for (const Case& c : cases) {
    // The trace is cut to 200 characters because the nested-array case is 200000 characters long.
    SCOPED_TRACE(std::string(c.json).substr(0, 200));
    try {
      // Each case must throw EDescriptionError. Returning normally is a failure, and any other
      // exception type escapes the catch and fails the test.
      Parse(c.json);
      ADD_FAILURE() << "no error";
    } catch (const EDescriptionError& e) {
      // Only the start of the message is compared. substr clamps to what() when the message is
      // shorter than the expected prefix, and the comparison then fails.
      EXPECT_EQ(std::string_view(e.what()).substr(0, std::strlen(c.message)), c.message)
          << "the message is: " << e.what();
    }
  }
}

} // namespace
} // namespace kinovaly
