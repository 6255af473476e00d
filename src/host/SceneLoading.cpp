/*
 * Reads the scene appended to the saver file into Host().Scene, with load options chosen from the
 * run mode. The settings are read as soon as the container is read. Afterwards the --fps period is
 * applied on top.
 */
#include "SceneLoading.h"

#include "ScrSaver.h"
#include "Settings.h"

#include "engine/SaverLoading.h"
#include "platform/win/MessageBox.h"
#include "scenefile/SceneContainer.h"

#include <exception>
#include <memory>

namespace kinovaly {

void LoadScene(bool keepContainer) {
  HostState& host = Host();
  TKinovalyScene& scene = *host.Scene;
  TSaverLoadOptions options;
  options.Preview = host.RunMode == rmPreview;
  options.RemoveClassOneSprites = host.RunMode != rmFullScreenTest;
  // The stored period and sound switch replace the scene's own values right after the container is
  // read.
  options.AfterContainer = [](TKinovalyScene& loaded) {
    ReadSettings({loaded.TimerInterval, loaded.SoundOn});
  };
  std::unique_ptr<SceneContainer> kept;
  // The shared header container is always taken out of HostState, so after this call
  // HeaderContainer holds only what this load kept.
  const std::shared_ptr<SceneContainer> header = std::move(host.HeaderContainer);
  if (keepContainer) {
    options.KeepContainer = &kept;
  } else {
    options.KeptContainer = header.get();
  }
  // Starts as Loaded, so a load that throws, after the box is shown, counts as success and the run
  // goes on.
  TSaverLoadResult result = TSaverLoadResult::Loaded;
  try {
    result = LoadSaverScene(scene, host.OwnPath, options);
  } catch (const std::exception&) {
    MessageBox(0, "Cannot read data from file.", "Error", MB_OK);
  }
  // Without keepContainer, kept stays empty and the header container is dropped here.
  host.HeaderContainer = std::move(kept);
  if (result == TSaverLoadResult::ContainerFailed) {
    throw EEndProgram();
  }
  // The override is applied last, so it wins over both the scene and the settings.
  if (host.TimerIntervalOverride) {
    scene.TimerInterval = *host.TimerIntervalOverride;
  }
}

} // namespace kinovaly
