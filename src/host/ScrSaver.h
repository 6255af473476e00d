#pragma once
// The process-wide state of the player, set up at start-up and read by every flow.
//
// The temporary-file tag is platform/core's TempTag(), the palette mode lives with the
// bitmaps (platform/gdi) and HasToolhelp with the resource guard, because code below the host
// reads them. The flows add the scene object, the preview bitmap and the preview rectangle
// here when they come.

#include "platform/win/Window.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kinovaly {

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

struct HostState {
  TRunMode RunMode = rmDemo;
  // Full path of the saver file the player plays: the file given with --saver, else the
  // running executable itself.
  std::string OwnPath;
  // The command-line arguments after the program's name, with "--saver FILE" taken out.
  std::vector<std::string> Arguments;
  // The last "Play Sound" value read or computed: a countdown of saver runs in which sound
  // failed.
  std::int32_t PlaySoundCount = 10;
  // The animation window; the settings dialog keeps its own handle here while it runs.
  WindowHandle SaverWindow = 0;
  // The About box while it runs: the saver window then ignores every message.
  WindowHandle InfoBoxWindow = 0;
};

// The one instance of the process.
HostState& Host();

} // namespace kinovaly
