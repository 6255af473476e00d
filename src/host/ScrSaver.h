#pragma once
// The process-wide state of the player, set up at start-up and read by every flow.
//
// The temporary-file tag is platform/core's TempTag(), the palette mode lives with the
// bitmaps (platform/gdi) and HasToolhelp with the resource guard, because code below the host
// reads them.

#include "platform/gdi/Bitmap.h"
#include "platform/win/Window.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kinovaly {

class SceneContainer;
class TKinovalyScene;

enum TRunMode : std::uint8_t {
  rmDemo = 0,
  rmPreview = 1,
  rmSaver = 2,
  rmConfig = 3,
  rmChangePassword = 4,
  rmConfigNoSave = 5,
  rmFullScreenTest = 6,
};

// Caption of the preview window.
inline constexpr std::string_view ProductName = "Kinovaly Screen";

// The class of the animation window.
inline constexpr std::string_view SaverWindowClass = "WindowsScreenSaverClass";

// Input events a saver ignores before it closes, until the first grace period has passed.
inline constexpr std::int32_t InitialInputGrace = 10000;

struct HostState {
  TRunMode RunMode = rmDemo;
  // Full path of the saver file the player plays: the file given with --saver, else the
  // running executable itself.
  std::string OwnPath;
  // The command-line arguments after the program's name, with the Linux options taken out.
  std::vector<std::string> Arguments;
  // The player draws into a window that xscreensaver (or --root, --window-id) gave it: the
  // saver runs there without handling input, since xscreensaver ends it.
  bool Hack = false;
  // The animation period that --fps asks for, which replaces the scene's and the settings'.
  std::optional<std::int32_t> TimerIntervalOverride;
  // The last "Play Sound" value read or computed: a countdown of saver runs in which sound
  // failed.
  std::int32_t PlaySoundCount = 10;

  // The scene of the flow that runs; the flow owns it.
  TKinovalyScene* Scene = nullptr;
  // The full-screen flow: the container its header pass read and decoded, which the first
  // animation tick reads the shown scene from; nothing when the file's container holds no
  // decoded body (an uncompressed one) and after that load.
  std::shared_ptr<SceneContainer> HeaderContainer;
  // The animation window; the settings dialog keeps its own handle here while it runs.
  WindowHandle SaverWindow = 0;
  // The About box while it runs: the saver window then ignores every message.
  WindowHandle InfoBoxWindow = 0;
  // The preview's off-screen picture and the client rectangle of the preview's parent, which
  // each tick stretches the picture over.
  std::unique_ptr<Bitmap> PreviewBitmap;
  TRect PreviewRect;

  // The first animation tick has loaded the scene.
  bool Initialised = false;
  // Input events still ignored before the saver closes (saver mode only).
  std::int32_t InputGrace = InitialInputGrace;
  // The password dialog shows; input that arrives meanwhile does not start a second one.
  bool PasswordBusy = false;
  // The password was accepted in this run: later checks pass at once.
  bool PasswordOk = false;
};

// The one instance of the process.
HostState& Host();

} // namespace kinovaly
