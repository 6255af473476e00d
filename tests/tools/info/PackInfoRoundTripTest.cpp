// A scene description packed at every version of the format and described again by info:
// every field the version stores comes back with the value that was packed, every other one
// with the default the player's objects have. pack writes the records with the authoring
// side's writers and info reads them with the player's readers, two implementations of the
// same layouts, so a field that one of them misplaces shows here. info's own output packs
// again to the same description.

#include "tools/info/InfoCommand.h"
#include "tools/pack/PackCommand.h"

#include "GifFiles.h"
#include "platform/core/MemoryStream.h"
#include "platform/gdi/Bitmap.h"
#include "scenefile/SceneVersion.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace kinovaly {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Every key differs from its default; reals are exact 6-byte reals.
const char* const Description = R"json({
  "scene": {
    "TimerInterval": 40, "BackgroundPicture": "sea.bmp", "CycleLength": 600,
    "BackgroundMode": 2, "BackgroundPictureName": "sea.bmp", "FillColor1": 1193046,
    "FillColor2": 2147483653, "PictureLayout": 3,
    "SettingsCaption": "Aquarium", "SpeedLabel": "Speed", "SettingsLines": ["one", "", "caf\u00e9"],
    "SupportLabel": "Support", "SupportLink": "www.example.org", "SettingsNotes": ["note"],
    "ShowGoButton": true, "ShowAboutButton": true, "SettingsFontName": "Arial",
    "SettingsFontSize": 9, "AboutCaption": "About", "AboutLines": ["An aquarium"],
    "AboutLabel": "Mail", "AboutLink": "mailto:a@example.org", "AboutNotes": ["n1", "n2"],
    "AboutShowGoButton": true, "AboutFontName": "Tahoma", "AboutFontSize": 11,
    "AboutOnExit": true, "RepeatMode": 0, "CloseAtEnd": true, "FillKind": 1, "BaseColor": 255,
    "FillAngle": 45, "BevelStyle": 1, "BevelWidth": 3, "BevelColor1": 1118481,
    "BevelColor2": 2236962, "BorderWidth": 2, "BorderColor": 3355443, "CornerSize": 7,
    "Reserved": {"14": "fourteen", "53": 53, "81": "0102"}
  },
  "playlist": [
    {"FileName": "C:\\Sounds\\sea.wav", "DeviceType": 0, "Embedded": "sea.wav"},
    {"FileName": "cue.mid", "DeviceType": 9,
     "Items": [{"StartTick": 100, "StopTick": 160, "HasStop": true}, {"StartTick": 200}]}
  ],
  "sprites": [
    {
      "Periods": [[1, 300], [400, 600]],
      "Frames": [
        {"Bitmap": "fish.bmp", "PictureName": "fish.bmp", "DisplayTicks": 6,
         "DrawTransparent": true, "FrameKind": 1, "FrameTitle": "still", "TransparentX": 2,
         "TransparentY": 1, "Width": 30, "Height": 20,
         "Reserved": {"12": "090909", "18": "eighteen"}},
        {"Bitmap": "fish.bmp", "Media": {"Kind": 2, "File": "fish.gif"}, "DisplayTicks": 2,
         "Width": 50, "Height": 40}
      ],
      "Moving": {
        "Steps": [
          {"Kind": 2, "X1": 0, "Y1": 50, "X2": 100, "Y2": 50.5, "StartX": -10, "StartY": 50,
           "Angle": 10, "SpeedFrom": 2, "SpeedTo": 3.25, "ScaleXFrom": 0.5, "ScaleXTo": 1.5,
           "ScaleYFrom": 0.75, "ScaleYTo": 1.25, "Duration": 12, "CopyCount": 4,
           "AuxValue": 55.5, "Direction": 90, "HiddenWhileStaying": true, "MaxDelay": 20,
           "PercentFrom": 80, "PercentTo": 90, "AuxFlag": 1, "Extra": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]},
          {"Kind": 1, "X1": 10, "Y1": 10, "X2": 90, "Y2": 90, "StartX": 90, "StartY": 30}
        ],
        "VisibleCycles": 2, "AbsoluteCoords": true, "AbsoluteSpeed": false,
        "AnchorInPercent": false, "AnchorX": 5, "AnchorY": 6, "FitToScreen": true,
        "KeepAspect": true
      },
      "ContinueWhileHidden": true, "DisplayClass": 2, "SpriteName": "fish"
    },
    {"DisplayClass": 1}
  ]
})json";

// Keys that name media files in the description; info gives the sizes of what was stored.
bool IsMediaPath(const std::string& key) {
  // These keys hold file names in the description, while info prints stored sizes under other
  // keys, so ExpectFields cannot compare them by value.
  return key == "BackgroundPicture" || key == "Embedded" || key == "Bitmap" || key == "Media" ||
         key == "Reserved";
}

// The first version that stores a field, and the value the player's object has without it.
struct Gate {
  // Looked up by name alone, so a gated name is gated in whichever object it appears.
  const char* Key;
  // First version that stores the key; below it info must report Default or the caller's fallback.
  int Since;
  Json Default;
};

// Keys not listed here are compared with the packed value at every version. For example,
// RepeatMode is packed as 0, but at versions 1 to 10 info must give -1, and from 11 on it must
// give 0.
const Gate Gates[] = {
    {"SettingsCaption", 2, ""},
    {"SpeedLabel", 2, ""},
    {"SettingsLines", 2, Json::array()},
    {"SupportLabel", 2, ""},
    {"SupportLink", 2, ""},
    {"SettingsNotes", 2, Json::array()},
    {"ShowGoButton", 2, false},
    {"ShowAboutButton", 2, false},
    {"SettingsFontName", 2, ""},
    {"SettingsFontSize", 2, 0},
    {"AboutCaption", 2, ""},
    {"AboutLines", 2, Json::array()},
    {"AboutLabel", 2, ""},
    {"AboutLink", 2, ""},
    {"AboutNotes", 2, Json::array()},
    {"AboutShowGoButton", 2, false},
    {"AboutFontName", 2, ""},
    {"AboutFontSize", 2, 0},
    {"AboutOnExit", 4, false},
    {"RepeatMode", 11, -1},
    {"CloseAtEnd", 11, false},
    {"FillKind", 14, 0},
    {"BaseColor", 14, 0xFFFFFF},
    {"FillAngle", 14, 90},
    {"BevelStyle", 14, 0},
    {"BevelWidth", 14, 0},
    {"BevelColor1", 14, 0xC0C0C0},
    {"BevelColor2", 14, 0x808080},
    {"BorderWidth", 14, 0},
    {"BorderColor", 14, 0},
    {"CornerSize", 14, 0},
    {"ContinueWhileHidden", 3, false},
    {"DisplayClass", 4, 0},
    {"SpriteName", 14, ""},
    {"TransparentX", 9, 0},
    {"TransparentY", 9, 0},
    {"Width", 14, 0},
    {"Height", 14, 0},
    {"ScaleYFrom", 13, 1},
    {"ScaleYTo", 13, 1},
    {"HasMedia", 15, false},
    {"MediaKind", 15, 0},
    {"AbsoluteCoords", 2, false},
    {"AbsoluteSpeed", 2, true},
    {"AnchorInPercent", 6, true},
    {"AnchorX", 6, 0},
    {"AnchorY", 6, 0},
    {"FitToScreen", 6, false},
    {"KeepAspect", 7, false},
    {"Direction", 10, 270},
    {"PercentFrom", 13, 100},
    {"PercentTo", 13, 100},
    {"AuxFlag", 13, 0},
    {"Extra", 13, {8, 8, 50, 50, 6, 6, 6, 6, 0, 0}},
};

// Linear search over Gates; nullptr means the key is stored at every version.
const Gate* FindGate(const std::string& key) {
  for (const Gate& gate : Gates) {
    if (key == gate.Key) {
      return &gate;
    }
  }
  return nullptr;
}

// Compares the plain fields of one object of the description with info's object at `version`.
// `fallback` gives the value of a gated field that the version's default does not give.
void ExpectFields(const Json& packed, const Json& described, int version, const std::string& where,
                  const Json& fallback = Json::object()) {
  // Walks the description's keys only, so keys that info adds, such as sizes, are not checked
  // here. Nested records are left for separate calls.
  for (const auto& [key, value] : packed.items()) {
    // Arrays of objects, such as Frames, Steps and Items, are records. Arrays of scalars, and
    // Periods whose elements are arrays, are compared as values, empty ones included.
    if (IsMediaPath(key) || value.is_object() ||
        (value.is_array() && !value.empty() && value[0].is_object())) {
      continue; // media, and nested records compared on their own
    }
    SCOPED_TRACE(where + "." + key);
    // ASSERT returns from ExpectFields, so a missing key stops the comparison of this object only.
    ASSERT_TRUE(described.contains(key)) << described.dump();
    Json expected = value;
    // The fallback wins over the gate's default: before version 14 a frame's Width is expected to
    // be 3, the width of fish.bmp, not 0.
    if (const Gate* gate = FindGate(key); gate != nullptr && version < gate->Since) {
      expected = fallback.contains(key) ? fallback[key] : gate->Default;
    }
    EXPECT_EQ(described[key], expected);
  }
}

class PackInfoRoundTrip : public testing::Test {
protected:
  // The sizes checked below come from here: sea.wav is 12 bytes, so EmbeddedSize is 12, and
  // fish.bmp is 3 × 2, which the frames report before version 14.
  void SetUp() override {
    dir_ = test::MakeScratchSubdir("round-trip");
    WriteBitmap(dir_ / "sea.bmp", 6, 5);
    WriteBitmap(dir_ / "fish.bmp", 3, 2);
    test::WriteFileBytes(dir_ / "sea.wav", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
    test::GifLayout gif;
    // Two images of two rows each; gifSize_ keeps the length WriteGif gives for this layout, for
    // the MediaSize check.
    for (const char* row : {"1230", "0231"}) {
      test::GifImageLayout image;
      image.Rows = {row, "4444"};
      gif.Images.push_back(image);
    }
    gifSize_ = test::WriteGif(gif).size();
    test::WriteFileBytes(dir_ / "fish.gif", test::WriteGif(gif));
    test::WriteFileText(dir_ / "scene.json", Description);
  }

  static void WriteBitmap(const fs::path& path, int width, int height) {
    Bitmap picture(width, height, pf24bit);
    MemoryStream file;
    picture.SaveToStream(file);
    test::WriteFileBytes(path, file.Bytes());
  }

  // pack, then info --json on the saver file.
  Json PackAndDescribe(const fs::path& description, int version, bool compressed) {
    // One saver per version; repeated calls at the same version overwrite it.
    const fs::path saver = dir_ / ("v" + std::to_string(version) + ".scr");
    std::vector<std::string> pack = {description.string(), "-o", saver.string(),
                                     "--signature-index", std::to_string(version)};
    if (!compressed) {
      pack.push_back("--uncompressed");
    }
    std::ostringstream out, err;
    EXPECT_EQ(RunPackCommand(pack, out, err), 0) << err.str();
    // Pack's standard error is kept before `err` is reused for info, which appends to it.
    packErrors_ = err.str();
    // Clears pack's standard output so only info's JSON is parsed.
    out.str("");
    const std::vector<std::string> info = {"--json", saver.string()};
    EXPECT_EQ(RunInfoCommand(info, out, err), 0) << err.str();
    return Json::parse(out.str());
  }

  fs::path dir_;
  std::size_t gifSize_ = 0;
  std::string packErrors_; // what the last pack wrote on its standard error
};

TEST_F(PackInfoRoundTrip, EveryFieldComesBackAtEveryVersion) {
  const Json packed = Json::parse(Description);
  for (int version = 1; version <= NewestSceneVersion; ++version) {
    // Even versions are packed compressed and odd ones not, so both body forms are read back
    // across the loop.
    const bool compressed = version % 2 == 0;
    SCOPED_TRACE("version " + std::to_string(version));
    const Json info = PackAndDescribe(dir_ / "scene.json", version, compressed);

    // SceneVersionSignatures is indexed from 0, hence version - 1.
    EXPECT_EQ(info["signature"], SceneVersionSignatures[version - 1]);
    EXPECT_EQ(info["version_index"], version);
    EXPECT_EQ(info["compressed"], compressed);
    EXPECT_EQ(info["checksum_ok"], true);

    ExpectFields(packed["scene"], info["scene"], version, "scene");

    ASSERT_EQ(info["playlist"].size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      ExpectFields(packed["playlist"][i], info["playlist"][i], version, "playlist");
    }
    EXPECT_EQ(info["playlist"][0]["EmbeddedSize"], 12);
    // The second cue was packed with StartTick only; StopTick and HasStop read back as 0 and
    // false.
    EXPECT_EQ(info["playlist"][1]["Items"],
              Json::parse(R"([{"StartTick": 100, "StopTick": 160, "HasStop": true},
                              {"StartTick": 200, "StopTick": 0, "HasStop": false}])"));

    ASSERT_EQ(info["sprites"].size(), 2u);
    const Json& fish = info["sprites"][0];
    ExpectFields(packed["sprites"][0], fish, version, "sprite");
    EXPECT_EQ(fish["Periods"], packed["sprites"][0]["Periods"]);
    ASSERT_EQ(fish["Frames"].size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      // Before version 14 the size is the bitmap's.
      ExpectFields(packed["sprites"][0]["Frames"][i], fish["Frames"][i], version, "frame",
                   {{"Width", 3}, {"Height", 2}});
    }
    // Frame media is stored from version 15 on. Before that the second frame has no media, kind 0
    // and size 0; from 15 its size is the GIF's.
    EXPECT_EQ(fish["Frames"][1]["HasMedia"], version >= 15);
    EXPECT_EQ(fish["Frames"][1]["MediaKind"], version >= 15 ? 2 : 0);
    EXPECT_EQ(fish["Frames"][1]["MediaSize"], version >= 15 ? gifSize_ : 0);

    const Json& packedMoving = packed["sprites"][0]["Moving"];
    ExpectFields(packedMoving, fish["Moving"], version, "moving");
    ASSERT_EQ(fish["Moving"]["Steps"].size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      // For versions before 13, the fallback takes the step's packed horizontal scale, or 1.0
      // where the step has none, as in the second step. At version 12 the first step's ScaleYFrom
      // is expected to be 0.5 and its ScaleYTo 1.5.
      const Json& step = packedMoving["Steps"][i];
      // Before version 13 the vertical scales are the horizontal ones.
      ExpectFields(step, fish["Moving"]["Steps"][i], version, "step",
                   {{"ScaleYFrom", step.value("ScaleXFrom", 1.0)},
                    {"ScaleYTo", step.value("ScaleXTo", 1.0)}});
    }
    // The second sprite sets only DisplayClass 1, which reads back as 0 before version 4.
    ExpectFields(packed["sprites"][1], info["sprites"][1], version, "second sprite");
    // A sprite packed without frames is described without frames.
    EXPECT_TRUE(info["sprites"][1]["Frames"].empty());
  }
}

// What info prints packs again and describes the same, but for the media that info does not
// print, whose loss pack reports.
TEST_F(PackInfoRoundTrip, InfoOutputPacksAgain) {
  const Json first = PackAndDescribe(dir_ / "scene.json", NewestSceneVersion, true);
  // The first pack must write no warnings, since every media path in Description exists.
  EXPECT_EQ(packErrors_, "");
  // Info's output is packed as it stands. Its size keys name no files, so pack drops each one with
  // a warning.
  test::WriteFileText(dir_ / "again.json", first.dump());
  Json second = PackAndDescribe(dir_ / "again.json", NewestSceneVersion, true);
  for (const char* dropped :
       {"scene.BackgroundPictureSize: ", "playlist[0].EmbeddedSize: ",
        "sprites[0].Frames[0].BitmapSize: ", "sprites[0].Frames[1].BitmapSize: ",
        "sprites[0].Frames[1].MediaSize: "}) {
    EXPECT_NE(packErrors_.find(std::string("kinovaly-tool pack: warning: ") + dropped),
              std::string::npos)
        << dropped << " is not reported in:\n"
        << packErrors_;
  }

  // The second description must equal the first with every media size set to 0, as the second
  // saver stores no media.
  Json expected = first;
  expected["scene"]["BackgroundPictureSize"] = 0;
  expected["playlist"][0]["EmbeddedSize"] = 0;
  for (Json& frame : expected["sprites"][0]["Frames"]) {
    frame["BitmapSize"] = 0;
    frame["MediaSize"] = 0;
  }
  EXPECT_EQ(second, expected) << "packed again:\n"
                              << second.dump(2) << "\nfirst:\n"
                              << first.dump(2);
}

} // namespace
} // namespace kinovaly
