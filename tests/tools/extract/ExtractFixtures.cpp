/*
 * Builds saver descriptions that hold media of every kind and writes them to disk for the extract
 * and reader tests. EveryMediaSaver starts from the rich scene, sets the container options and
 * reserved fields, and appends five media frames to the first sprite. WriteSaver turns any
 * description into file bytes together with the stub player. The JPEG comes from outside tools,
 * which MissingMediaTools reports on.
 */
#include "ExtractFixtures.h"

#include "engine/SceneFixtures.h"

#include "GifFiles.h"
#include "scenefile/JpegFixtures.h"
#include "support/TestSupport.h"
#include "support/clips/RleAviWriter.h"
#include "tools/pack/SaverFile.h"

namespace kinovaly::test {

namespace {

// Every media frame gets the same 12 by 9 size. The clip name is empty except for the clip.
FrameRecord MediaFrame(std::int32_t kind, ByteBlock bytes, std::string clipName = "") {
  FrameRecord frame;
  frame.HasMedia = true;
  frame.MediaKind = kind;
  frame.Media = MediaRecord{std::move(bytes), std::move(clipName)};
  frame.Width = 12;
  frame.Height = 9;
  return frame;
}

// Two images, each of two 4-pixel rows, that differ only in their first row.
ByteBlock GifFile() {
  GifLayout gif;
  for (const char* row : {"1230", "0231"}) {
    GifImageLayout image;
    image.Rows = {row, "4444"};
    gif.Images.push_back(image);
  }
  return WriteGif(gif);
}

} // namespace

std::string MissingMediaTools() { return MissingJpegTools(); }

SaverDescription EveryMediaSaver(int version, bool compressed) {
  // Made once on first call and reused for every version and case.
  static const ByteBlock jpeg = ReadFileBytes(MakeJpeg("every-media", {}));
  SaverDescription saver;
  saver.VersionIndex = version;
  saver.Compressed = compressed;
  saver.Preview = jpeg;
  saver.RingBufferSize = 2048;
  saver.LookaheadSize = 18;
  saver.Scene = RichScene();
  SceneRecord& scene = saver.Scene;
  // Holds bytes 0x81 and 0xE9, which the extract test expects back as the code points with the
  // same numbers.
  scene.SettingsCaption = "Aqua\x81rium \xE9";
  scene.Int49 = 49;
  scene.Text47 = "forty-seven";

  std::vector<FrameRecord>& frames = scene.Sprites[0].Frames;
  frames[0].Ints21 = {1, 2, 3, 4, 5, 6, 7, 8};
  frames[0].Ints30[11] = 30;
  frames[0].Block31[0] = 31;
  frames[0].Int27 = 27;
  frames[0].Byte20 = 20;

  FrameRecord photo = MediaFrame(1, jpeg);
  photo.PictureName = "C:\\Pictures\\fish.jpg";
  FrameRecord gif = MediaFrame(2, GifFile());
  gif.Bitmap = BmpFile(4, 2, 7);
  gif.PictureName = "fish.gif";
  FrameRecord clip = MediaFrame(3, WriteRleAvi(MovingSquareClip(3)).Bytes, "..\\clips\\swim.avi");
  FrameRecord unknown = MediaFrame(7, {1, 2, 3, 4});
  // The frame is marked as having media of kind 2, but its media record is then removed.
  FrameRecord empty = MediaFrame(2, {});
  empty.Media.reset();
  // Appended after the scene's own frames; the extract test relies on this order for indices 2 to
  // 6.
  for (FrameRecord* frame : {&photo, &gif, &clip, &unknown, &empty}) {
    frames.push_back(*frame);
  }
  return saver;
}

std::filesystem::path WriteSaver(const SaverDescription& saver, const std::filesystem::path& path) {
  const ByteBlock file =
      BuildSaverFile(saver, std::span(reinterpret_cast<const std::uint8_t*>(PlayerStub.data()),
                                      PlayerStub.size()));
  WriteFileBytes(path, file);
  return path;
}

} // namespace kinovaly::test
