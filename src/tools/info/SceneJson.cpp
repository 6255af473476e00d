// The JSON form. Texts are converted from the ANSI code page; reals print so that they read
// back exactly. Keys beyond those a scene description has (sizes of what is stored,
// positions as prepared, the copies effect steps made) are the informational keys that pack
// accepts and ignores.

#include "SceneDescription.h"

#include "tools/scenejson/SceneJsonWriter.h"

#include <algorithm>
#include <cstddef>
#include <ostream>

namespace kinovaly {

namespace {

using scenejson::Json;

// The loaded scene as the shared writer reads it, with what only info prints: the checksum,
// the sizes of what the file stores (not its bytes) and the paths as the player prepared them.
class LoadedSceneSource {
public:
  explicit LoadedSceneSource(const LoadedSaver& saver) : saver_(saver) {}

  static const auto& Sprites(const TKinovalyScene& scene) { return scene.SpriteList; }
  static const auto& Periods(const TSprite& sprite) { return sprite.Periods(); }
  static const auto& Frames(const TSprite& sprite) { return sprite.Frames(); }
  static const TMoving& Moving(const TSprite& sprite) { return *sprite.Moving; }
  static const std::string& FileName(const TAudioFile& sound) { return sound.StoredFileName; }
  // The start as stored: a Bounce step's -1 stays -1 rather than the random start drawn.
  static double StartX(const TMovingStep& step) { return step.StoredStartX; }
  static double StartY(const TMovingStep& step) { return step.StoredStartY; }

  void AddContainerKeys(Json& json) const {
    json["checksum_ok"] = saver_.ChecksumOk;
    if (const auto& previewSize = saver_.Scene->Source.PreviewSize) {
      json["preview_size"] = *previewSize;
    }
  }
  static void AddBackgroundKeys(Json& json, const TKinovalyScene& scene) {
    json["BackgroundPictureSize"] = std::max(scene.BackgroundPictureSize, 0);
  }
  static void AddSceneKeys(Json&, const TKinovalyScene&) {}
  static void AddSoundKeys(Json& json, const TAudioFile& sound, std::size_t) {
    json["EmbeddedSize"] = sound.EmbeddedSize;
  }
  static void AddFrameMediaKeys(Json&, const TFrame&, std::size_t, std::size_t) {}
  static void AddFrameSizeKeys(Json& json, const TFrame& frame) {
    json["MediaSize"] = std::max(frame.MediaSize, 0);
    json["BitmapSize"] = std::max(frame.BitmapSize, 0);
  }
  static void AddFrameKeys(Json&, const TFrame&) {}
  static void AddMovingKeys(Json& json, const TMoving& moving) {
    json["PosX"] = moving.PosX;
    json["PosY"] = moving.PosY;
  }
  static void AddStepKeys(Json& json, const TMovingStep& step) {
    json["OriginX"] = step.OriginX;
    json["OriginY"] = step.OriginY;
    json["DirX"] = step.DirX;
    json["DirY"] = step.DirY;
    json["EffectSprites"] = step.EffectSprites.size();
  }

private:
  const LoadedSaver& saver_;
};

} // namespace

void WriteSceneJson(const LoadedSaver& saver, std::ostream& out) {
  const TKinovalyScene& scene = *saver.Scene;
  LoadedSceneSource source(saver);
  out << scenejson::SaverJson(scene.Source.VersionIndex, scene.Source.Compressed, scene, source);
}

} // namespace kinovaly
