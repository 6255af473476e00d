#include "Flows.h"

#include "CommandLine.h"
#include "Password.h"
#include "SaverWindow.h"
#include "SceneLoading.h"
#include "ScrSaver.h"
#include "SelfCheck.h"
#include "Settings.h"
#include "SettingsDialog.h"
#include "TempCleanup.h"
#include "utils.h"

#include "engine/Scene.h"
#include "platform/core/ResourceGuard.h"
#include "platform/gdi/PaletteMode.h"
#include "platform/win/ScreenMetrics.h"

#include <future>
#include <memory>
#include <system_error>

namespace kinovaly {

namespace {

// The deepest display that still works with palettes.
constexpr int DeepestPaletteDisplay = 8;

// Makes a scene the flow's current one (Host().Scene) for the guard's life.
class CurrentScene {
public:
  explicit CurrentScene(TKinovalyScene& scene) { Host().Scene = &scene; }
  ~CurrentScene() { Host().Scene = nullptr; }
  CurrentScene(const CurrentScene&) = delete;
  CurrentScene& operator=(const CurrentScene&) = delete;
};

void RegisterSaverClass(bool arrowCursor) {
  WindowClass windowClass;
  windowClass.ClassName = SaverWindowClass;
  windowClass.Proc = SaverWndProc;
  windowClass.Style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS;
  windowClass.ArrowCursor = arrowCursor;
  RegisterClass(windowClass);
}

void RunMessageLoop() {
  Msg msg;
  while (GetMessage(msg)) {
    TranslateMessage(msg);
    DispatchMessage(msg);
  }
}

void SaveSceneSettings(TKinovalyScene& scene) {
  SaveSettings({scene.TimerInterval, scene.SoundOn,
                scene.MediaPlayer != nullptr && scene.MediaPlayer->Failed});
}

// Builds the background of the header scene on a thread of its own, so that the window is made
// meanwhile; nothing when the background needs more than the header or no thread can be had
// (the load then builds it).
std::future<std::unique_ptr<Bitmap>> StartBuildingBackground(TKinovalyScene& header) {
  if (!header.CanBuildBackgroundAhead()) {
    return {};
  }
  try {
    return std::async(std::launch::async, [&header] { return header.BuildBackgroundAhead(); });
  } catch (const std::system_error&) {
    return {};
  }
}

void RunFlowOfRunMode() {
  switch (Host().RunMode) {
  case rmDemo:
  case rmSaver:
  case rmFullScreenTest: RunFullScreenFlow(); return;
  case rmPreview: RunPreviewFlow(); return;
  case rmConfig:
  case rmConfigNoSave: RunSettingsFlow(); return;
  case rmChangePassword: ChangePassword(); return;
  }
}

} // namespace

void RunPlayer() {
  InitResourceGuard();
  if (!SelfCheck()) {
    return;
  }
  SetPaletteMode(ScreenBitsPerPixel() <= DeepestPaletteDisplay);
  ClassifyCommandLine();
  CleanTempFiles();
  try {
    RunFlowOfRunMode();
  } catch (const EEndProgram&) {
    // The scene could not be read; everything the flow held has been freed on the way here.
  }
}

void RunFullScreenFlow() {
  HostState& host = Host();
  // The header pass: a scene that cannot be read ends the program here, before any window.
  auto header = std::make_unique<TKinovalyScene>();
  header->LoadSprites = false;
  header->BuildsBackground = false;
  {
    CurrentScene current(*header);
    LoadScene(true);
  }
  // Only a background that copies the screen looks at what the window will cover.
  SetDesktopPictureWanted(header->CopiesDesktop());
  // Declared after the header scene, so that it waits for the build before the scene goes.
  std::future<std::unique_ptr<Bitmap>> background = StartBuildingBackground(*header);
  auto scene = std::make_unique<TKinovalyScene>();
  CurrentScene current(*scene);
  RegisterSaverClass(host.RunMode != rmSaver);
  host.SaverWindow =
      CreateWindowEx(WS_EX_TOPMOST, std::string(SaverWindowClass), "", WS_POPUP | WS_VISIBLE, 0, 0,
                     GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 0);
  if (host.SaverWindow != 0) {
    UpdateWindow(host.SaverWindow);
    scene->Restart();
    ShowWindow(host.SaverWindow, SW_SHOW);
    // The header scene goes before the first tick loads the scene: the temporary files of its
    // sounds have the names that the load gives its own.
    if (background.valid()) {
      background.wait();
      scene->UseBackgroundBuiltAhead(std::move(background));
    }
    header.reset();
    RunMessageLoop();
  }
  host.HeaderContainer.reset(); // the window went before its first tick
  SaveSceneSettings(*scene);
}

void RunPreviewFlow() {
  HostState& host = Host();
  auto scene = std::make_unique<TKinovalyScene>();
  CurrentScene current(*scene);
  scene->ScreenWidth = 640;
  scene->ScreenHeight = 480;
  host.PreviewBitmap = std::make_unique<Bitmap>();
  RegisterSaverClass(false);
  const auto parent = static_cast<std::uint32_t>(
      host.Arguments.size() > 1 ? ShortStringToInt(host.Arguments[1]) : 0);
  if (parent == 0) {
    return;
  }
  GetClientRect(parent, host.PreviewRect);
  host.SaverWindow =
      CreateWindowEx(0, std::string(SaverWindowClass), std::string(ProductName),
                     WS_CHILD | WS_VISIBLE, host.PreviewRect.Left, host.PreviewRect.Top,
                     host.PreviewRect.Width(), host.PreviewRect.Height(), parent);
  if (host.SaverWindow != 0) {
    UpdateWindow(host.SaverWindow);
    ShowWindow(host.SaverWindow, SW_SHOW);
    RunMessageLoop();
    SaveSceneSettings(*scene);
    host.PreviewBitmap.reset();
  }
}

void RunSettingsFlow() {
  auto scene = std::make_unique<TKinovalyScene>();
  CurrentScene current(*scene);
  scene->LoadSprites = false;
  LoadScene();
  ShowSettingsDialog(*scene);
}

} // namespace kinovaly
