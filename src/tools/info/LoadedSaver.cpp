#include "LoadedSaver.h"

#include "platform/core/FileStream.h"
#include "platform/win/MessageBox.h"
#include "scenefile/SaverChecksum.h"
#include "scenefile/SaverTrailer.h"

namespace kinovaly {

namespace {

constexpr const char* LoadFailureText = "Cannot read data from file.";

} // namespace

LoadedSaver LoadSaver(const std::filesystem::path& path) {
  LoadedSaver loaded;
  loaded.Scene = std::make_unique<TKinovalyScene>();
  std::string shown = LoadFailureText;
  {
    // The scene's box becomes the tool's message on standard error.
    ScopedMessageBoxHandler quiet(
        [&](WindowHandle, const std::string& text, const std::string&, unsigned) {
          shown = text;
          return IDOK;
        });
    try {
      FileStream file = FileStream::OpenRead(path);
      const auto stored = StoredSaverChecksum(file);
      const auto computed = ComputeSaverChecksum(file);
      loaded.ChecksumOk = stored && computed && *stored == *computed;
      LocateScene(file);
      loaded.Scene->LoadContainer(file);
    } catch (const std::exception& e) {
      throw ESaverLoadError(shown, e.what());
    }
  }
  if (loaded.Scene->LoadFailed) {
    throw ESaverLoadError(shown, loaded.Scene->LoadFailureReason);
  }
  return loaded;
}

} // namespace kinovaly
