/*
 * Builds one small scene in memory and writes it as whole saver files, one per version, into the
 * directories of the scene-load and record-reader harnesses. SeedScene fills the records, and
 * WriteSceneBody lays them out for a given version. WriteSaverFile then wraps that body in a
 * container with a one-byte player part.
 */
#include "scene_seeds.h"

#include "platform/core/FileStream.h"
#include "platform/core/MemoryStream.h"
#include "platform/gdi/Bitmap.h"
#include "tools/authoring/SaverFileWriter.h"
#include "tools/scenewriter/RecordWriters.h"

#include <string>

namespace {

using namespace kinovaly;

// Gives the bytes of a 24-bit BMP file of the given size, as the raster layer's writer makes it.
std::vector<std::uint8_t> SmallBitmap(int width, int height) {
  Bitmap picture(width, height, pf24bit);
  MemoryStream file;
  picture.SaveToStream(file);
  return file.TakeBytes();
}

SceneRecord SeedScene() {
  SceneRecord scene;
  scene.BackgroundPicture = SmallBitmap(4, 3);
  scene.SettingsLines = {"a", "b"};
  AudioFileRecord sound;
  sound.FileName = "sea.wav";
  sound.Embedded = {'R', 'I', 'F', 'F'};
  sound.Items = {{10, 20, true}};
  scene.Playlist = {sound};
  SpriteRecord sprite;
  sprite.Periods = {{1, 100}};
  FrameRecord frame;
  frame.Bitmap = SmallBitmap(3, 2);
  sprite.Frames = {frame, frame};
  StepRecord bounce;
  bounce.Kind = 1;
  bounce.StartX = -1;
  StepRecord line;
  line.Kind = 2;
  StepRecord scatter;
  scatter.Kind = 4;
  sprite.Moving.Steps = {bounce, line, scatter};
  scene.Sprites = {sprite};
  return scene;
}

} // namespace

void WriteSceneSeeds(const std::filesystem::path& root) {
  // Whole saver files, for the player's load and for the tools' record reader alike.
  const std::filesystem::path dir = root / "fuzz_scene_load";
  const std::filesystem::path records = root / "fuzz_scene_records";
  std::filesystem::create_directories(dir);
  std::filesystem::create_directories(records);
  const SceneRecord scene = SeedScene();
  for (const int version : {1, 3, 9, 12, 14, 16}) {
    MemoryStream body;
    WriteSceneBody(body, scene, version);
    ContainerOptions options;
    options.VersionIndex = version;
    // The even versions, 12, 14 and 16, are compressed; versions 1, 3 and 9 are stored plain.
    options.Compressed = version % 2 == 0;
    MemoryStream file;
    const std::vector<std::uint8_t> player = {'P'};
    WriteSaverFile(file, player, body.View(), options);
    // Both harnesses get the same bytes under the same name, such as v14.
    for (const auto& folder : {dir, records}) {
      FileStream seed = FileStream::CreateOrTruncate(folder / ("v" + std::to_string(version)));
      seed.WriteBuffer(file.Bytes().data(), file.Bytes().size());
    }
  }
}
