#pragma once
// A large saver file of photographs for the benchmarks, about 40 MB: one sprite whose frames are
// 1024 x 768 photographs, 19 as bitmaps and 20 as JPEG pictures, packed with pack's library.

#include "jpeg_file.h"
#include "lzh_samples.h"

#include "platform/core/FileReplacing.h"
#include "platform/core/MemoryStream.h"
#include "tools/pack/SaverFile.h"
#include "tools/scenewriter/RecordWriters.h"

#include <filesystem>
#include <span>
#include <utility>
#include <vector>

namespace kinovaly::bench {

inline constexpr int Width = 1024;
inline constexpr int Height = 768;
inline constexpr int BitmapFrames = 19;
inline constexpr int JpegFrames = 20;

// A photograph as a JPEG file of quality 90.
inline std::vector<std::uint8_t> PhotographJpeg(std::uint32_t seed) {
  std::vector<std::uint8_t> rgb = samples::PhotographPixels(Width, Height, seed);
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    std::swap(rgb[i], rgb[i + 2]); // the samples are blue-green-red
  }
  return JpegFile(rgb, Width, Height, 90);
}

// The saver file: one sprite whose frames are the photographs.
struct PhotoSaver {
  std::filesystem::path File;
  std::size_t FileSize = 0;
  std::size_t BodySize = 0;
};

inline PhotoSaver MakePhotoSaver(const std::filesystem::path& folder) {
  SaverDescription saver;
  SpriteRecord sprite;
  sprite.Periods.push_back({1, 100});
  for (int i = 0; i < BitmapFrames + JpegFrames; ++i) {
    FrameRecord frame;
    frame.Width = Width;
    frame.Height = Height;
    const auto seed = static_cast<std::uint32_t>(100 + i);
    if (i < BitmapFrames) {
      frame.Bitmap = samples::PhotographBitmapFile(Width, Height, seed);
    } else {
      frame.HasMedia = true;
      frame.MediaKind = 1;
      frame.Media = MediaRecord{PhotographJpeg(seed), ""};
    }
    sprite.Frames.push_back(std::move(frame));
  }
  saver.Scene.Sprites.push_back(std::move(sprite));

  PhotoSaver made;
  MemoryStream body;
  WriteSceneBody(body, saver.Scene, saver.VersionIndex);
  made.BodySize = static_cast<std::size_t>(body.Size());
  const std::vector<std::uint8_t> file =
      BuildSaverFile(saver, std::span(reinterpret_cast<const std::uint8_t*>(PlayerStub.data()),
                                      PlayerStub.size()));
  made.FileSize = file.size();
  made.File = folder / "Photographs.scr";
  WriteFileReplacing(made.File, file);
  return made;
}

} // namespace kinovaly::bench
