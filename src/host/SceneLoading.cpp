#include "SceneLoading.h"

#include "ScrSaver.h"
#include "Settings.h"

#include "engine/SaverLoading.h"
#include "platform/win/MessageBox.h"

#include <exception>

namespace kinovaly {

void LoadScene() {
  HostState& host = Host();
  TKinovalyScene& scene = *host.Scene;
  TSaverLoadOptions options;
  options.Preview = host.RunMode == rmPreview;
  options.RemoveClassOneSprites = host.RunMode != rmFullScreenTest;
  options.AfterContainer = [](TKinovalyScene& loaded) {
    ReadSettings({loaded.TimerInterval, loaded.SoundOn});
  };
  TSaverLoadResult result = TSaverLoadResult::Loaded;
  try {
    result = LoadSaverScene(scene, host.OwnPath, options);
  } catch (const std::exception&) {
    MessageBox(0, "Cannot read data from file.", "Error", MB_OK);
  }
  if (result == TSaverLoadResult::ContainerFailed) {
    throw EEndProgram();
  }
  if (host.TimerIntervalOverride) {
    scene.TimerInterval = *host.TimerIntervalOverride;
  }
}

} // namespace kinovaly
