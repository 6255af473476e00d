// Writes a few valid inputs for each harness into <dir>/<harness>/.

#include "avi_seeds.h"
#include "lzh_samples.h"
#include "picture_seeds.h"
#include "platform/core/FileStream.h"
#include "platform/core/MemoryStream.h"
#include "scene_seeds.h"
#include "tools/authoring/ContainerWriter.h"
#include "tools/authoring/LzhEncoder.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace kinovaly;

// Truncates any file already at the path, so running the tool again over the same directory
// replaces each seed instead of appending to it.
void Save(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  FileStream file = FileStream::CreateOrTruncate(path);
  file.WriteBuffer(bytes.data(), bytes.size());
}

} // namespace

int main(int argc, char** argv) {
  // Exactly one argument, the root directory, is accepted; anything else prints the usage and
  // exits with 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::filesystem::path root = argv[1];
  // This is plain data for the decoder harness, and each sample is stored only after LzhEncode, so
  // every LZH seed is a chunk the encoder produced.
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> samples = {
      {"text", samples::TextLike(600)},
      {"image", samples::ImageLike(600)},
      {"runs", samples::Runs(600)},
      {"random", samples::Random(100)}};

  std::filesystem::create_directories(root / "fuzz_lzh_decode");
  for (const auto& [name, data] : samples) {
    Save(root / "fuzz_lzh_decode" / name, LzhEncode(data));
  }

  std::filesystem::create_directories(root / "fuzz_scene_container");
  // Five versions, each compressed and plain, give ten containers with names such as v16-chunks or
  // v1-plain; only version 16 carries a preview, here 20 random bytes.
  for (const int version : {1, 5, 7, 8, 16}) {
    for (const bool compressed : {true, false}) {
      ContainerOptions options;
      options.VersionIndex = version;
      options.Compressed = compressed;
      if (version == 16) {
        options.Preview = samples::Random(20);
      }
      MemoryStream container;
      WriteSceneContainer(container, samples::TextLike(300), options);
      Save(root / "fuzz_scene_container" /
               ("v" + std::to_string(version) + (compressed ? "-chunks" : "-plain")),
           container.Bytes());
    }
  }
  std::filesystem::create_directories(root / "fuzz_scene_description");
  // One description touches the scene, the playlist, and a sprite with periods, a frame and a
  // moving step; it is saved as its raw characters, with no terminating zero.
  const std::string description = R"({"version_index": 14, "scene": {"TimerInterval": 40,
    "AboutLines": ["a"], "Reserved": {"81": "00ff"}}, "playlist": [{"FileName": "a.wav",
    "Items": [{"StartTick": 1, "StopTick": 9, "HasStop": true}]}], "sprites": [{"Periods":
    [[1, 9]], "Frames": [{"HasMedia": true, "MediaKind": 2, "Width": 3, "Height": 4,
    "Reserved": {"25": {"Texts": ["a", "b", "c"]}}}], "Moving": {"Steps": [{"Kind": 1,
    "X1": 0.5, "Extra": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]}]}}]})";
  Save(root / "fuzz_scene_description" / "scene.json",
       std::vector<std::uint8_t>(description.begin(), description.end()));
  // These calls must run before the copy below, which reads the BMP, JPEG, GIF and AVI files they
  // write; std::filesystem::copy_file throws if one of those files is absent.
  WritePictureSeeds(root);
  WriteAviSeeds(root);
  WriteSceneSeeds(root);
  // The header readers of pack take the same files as the decoders.
  std::filesystem::create_directories(root / "fuzz_picture_headers");
  for (const char* picture :
       {"fuzz_bmp_file/8-bit.bmp", "fuzz_bmp_file/rle4.bmp", "fuzz_jpeg_image/progressive.jpg",
        "fuzz_gif_file/animation.gif", "fuzz_avifile/rle-pcm.avi"}) {
    const std::filesystem::path from = root / picture;
    // Overwriting stops a second run over the same directory from failing on the copies left by
    // the first run.
    std::filesystem::copy_file(from, root / "fuzz_picture_headers" / from.filename(),
                               std::filesystem::copy_options::overwrite_existing);
  }
  return 0;
}
