/*
 * Loads a saver file into a fresh TKinovalyScene with the engine's LoadSaverScene, after comparing
 * the file's stored and computed checksums. While it runs, a scoped message box handler catches
 * the text of any box the engine shows and answers it instead of showing it. An exception from
 * either step, or a ContainerFailed result, becomes an ESaverLoadError that carries the last box
 * text and a reason.
 */
#include "LoadedSaver.h"

#include "platform/core/FileStream.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Window.h"
#include "scenefile/SaverChecksum.h"

#include <algorithm>

namespace kinovaly {

namespace {

constexpr const char* LoadFailureText = "Cannot read data from file.";

// Both checksums are read from one open stream. The result is false when either of them is missing
// or when they differ.
bool ChecksumMatches(const std::filesystem::path& path) {
  FileStream file = FileStream::OpenRead(path);
  const auto stored = StoredSaverChecksum(file);
  const auto computed = ComputeSaverChecksum(file);
  return stored && computed && *stored == *computed;
}

} // namespace

TSaverLoadOptions AllSprites() {
  TSaverLoadOptions options;
  options.RemoveClassOneSprites = false;
  return options;
}

LoadedSaver LoadSaver(const std::filesystem::path& path, const TSaverLoadOptions& options,
                      const std::function<void(TKinovalyScene&)>& prepare) {
  LoadedSaver loaded;
  loaded.Scene = std::make_unique<TKinovalyScene>();
  if (prepare) {
    prepare(*loaded.Scene);
  }
  // Starts as the default text, so a failure that shows no box still has a message. The handler
  // replaces it with the latest box text and answers IDOK.
  std::string shown = LoadFailureText;
  // The scene's box becomes the tool's message on standard error.
  ScopedMessageBoxHandler quiet(
      [&](WindowHandle, const std::string& text, const std::string&, unsigned) {
        shown = text;
        return IDOK;
      });
  TSaverLoadResult result = TSaverLoadResult::Loaded;
  try {
    // The checksum runs inside the try, so a file that cannot be opened or read also ends as
    // ESaverLoadError.
    loaded.ChecksumOk = ChecksumMatches(path);
    result = LoadSaverScene(*loaded.Scene, path, options);
  } catch (const std::exception& e) {
    throw ESaverLoadError(shown, e.what());
  }
  // ContainerFailed comes back as a result, not an exception, so its reason is taken from the
  // scene's LoadFailureReason. Every other result returns the loaded scene.
  if (result == TSaverLoadResult::ContainerFailed) {
    throw ESaverLoadError(shown, loaded.Scene->LoadFailureReason);
  }
  return loaded;
}

// For example, an interval of 5 ms becomes 10, because USER_TIMER_MINIMUM is 10. An interval of 40
// stays 40.
std::int32_t TickIntervalOf(const TKinovalyScene& scene) {
  return std::max(scene.TimerInterval, static_cast<std::int32_t>(USER_TIMER_MINIMUM));
}

} // namespace kinovaly
