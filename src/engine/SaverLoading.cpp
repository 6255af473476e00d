/*
 * Opens the saver file, checks that it can hold a trailer, locates the scene through LocateScene
 * and then has the scene read its container by one of three routes chosen by the options. The file
 * closes at the end of the inner block, so AfterContainer and the class-1 sprite removal run on a
 * closed file.
 */
#include "SaverLoading.h"

#include "platform/core/Errors.h"
#include "platform/core/FileStream.h"
#include "scenefile/SaverTrailer.h"

#include <algorithm>
#include <exception>
#include <string>

namespace kinovaly {

TSaverLoadResult LoadSaverScene(TKinovalyScene& scene, const std::filesystem::path& path,
                                const TSaverLoadOptions& options) {
  {
    FileStream file = FileStream::OpenRead(path);
    const std::int64_t size = file.Size();
    if (size < SaverTrailerSize) {
      throw EReadError("A saver file ends with an 8-byte trailer; this one has " +
                       std::to_string(size) + " bytes");
    }
    // The trailer begins at size minus the trailer size; for example, a 10,000,009-byte file puts
    // it at 10,000,001, above the limit, so its sprites are skipped.
    if (options.Preview && size - SaverTrailerSize > PreviewSpriteLimit) {
      scene.LoadSprites = false;
    }
    try {
      LocateScene(file);
    } catch (const std::exception& e) {
      // Reading the container at an offset outside the file fails.
      scene.ReportLoadFailure(e.what());
      return TSaverLoadResult::ContainerFailed;
    }
    if (options.KeptContainer != nullptr) {
      scene.LoadKeptContainer(*options.KeptContainer);
    } else if (options.KeepContainer != nullptr) {
      scene.LoadContainerKeeping(file, *options.KeepContainer);
    } else {
      scene.LoadContainer(file);
    }
    // The container loads report failure through this flag instead of raising.
    if (scene.LoadFailed) {
      return TSaverLoadResult::ContainerFailed;
    }
  }
  if (options.AfterContainer) {
    options.AfterContainer(scene);
  }
  if (options.RemoveClassOneSprites) {
    RemoveClassOneSprites(scene);
  }
  return TSaverLoadResult::Loaded;
}

void RemoveClassOneSprites(TKinovalyScene& scene) {
  std::erase_if(scene.SpriteList,
                [](const std::unique_ptr<TSprite>& sprite) { return sprite->DisplayClass == 1; });
}

} // namespace kinovaly
