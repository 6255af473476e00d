/*
 * The window procedure of the saver window and the animation it drives. WM_CREATE starts the
 * animation and grace timers. Each animation tick goes through AnimationTick: on the first tick it
 * loads the scene and points it at the window or at the preview picture; then it realizes the
 * palette when the background must be redrawn, advances the scene and, in preview, stretches the
 * picture over the window. Keys, clicks and loss of activation close the window by the rules of
 * the run mode; in saver mode they first go through the input grace and the password check.
 * WM_DESTROY posts the quit message that ends the flow's message loop.
 */
#include "SaverWindow.h"

#include "Password.h"
#include "SceneLoading.h"
#include "ScrSaver.h"
#include "SettingsDialog.h"

#include "engine/Scene.h"
#include "platform/core/ResourceGuard.h"
#include "platform/gdi/PaletteMode.h"
#include "platform/win/MessageBox.h"

#include <exception>

namespace kinovaly {

namespace {

void Close(WindowHandle window) { PostMessage(window, WM_CLOSE, 0, 0); }

bool ClosesOnAnyKey(TRunMode mode) {
  return mode == rmDemo || mode == rmConfigNoSave || mode == rmFullScreenTest;
}

bool ClosesOnAnyClick(TRunMode mode) { return mode == rmDemo || mode == rmFullScreenTest; }

// The saver's own input rules; a hack leaves input to xscreensaver.
bool SaverHandlesInput() { return Host().RunMode == rmSaver && !Host().Hack; }

void RealizeIgnoringFailures(WindowHandle window) {
  try {
    RealizeScenePalette(window);
  } catch (const std::exception&) {
  }
}

// The first tick: the scene is read now, retargeted and paced by its own period.
void LoadOnFirstTick(WindowHandle window, TKinovalyScene& scene) {
  HostState& host = Host();
  // Stopped during the load and set again below, so that the timer runs at the loaded scene's
  // TimerInterval.
  KillTimer(window, AnimationTimer);
  LoadScene();
  if (host.RunMode == rmPreview) {
    // The off-screen picture takes the scene's screen size, and StretchPreview scales it over
    // PreviewRect; the preview plays no sound.
    host.PreviewBitmap->SetSize(scene.ScreenWidth, scene.ScreenHeight);
    scene.TargetBitmap = host.PreviewBitmap.get();
    scene.SoundOn = false;
  } else {
    scene.TargetWindow = window;
  }
  SetTimer(window, AnimationTimer, static_cast<unsigned>(scene.TimerInterval));
  if (ClosesOnAnyKey(host.RunMode) && FreeResourcesPercent() < ResourceWarningPercent) {
    MessageBox(window,
               "Out of system resources. Please close one or more unused applications or run "
               "the program under Windows NT.",
               "Error", MB_ICONERROR);
  }
  if (host.RunMode == rmSaver) {
    ShowCursor(false);
  }
  host.Initialised = true;
}

void StretchPreview(WindowHandle window) {
  const HostState& host = Host();
  WindowDC dc(window);
  if (dc && host.PreviewBitmap && !host.PreviewBitmap->Empty()) {
    dc->StretchDraw(host.PreviewRect, *host.PreviewBitmap);
  }
}

void AnimationTick(WindowHandle window) {
  HostState& host = Host();
  if (host.Scene == nullptr) {
    return;
  }
  TKinovalyScene& scene = *host.Scene;
  if (!host.Initialised) {
    LoadOnFirstTick(window, scene);
  }
  // BackgroundShown turns false after a palette change or a password check, and then the palette
  // is realized again before the tick redraws.
  if (!scene.BackgroundShown) {
    RealizeIgnoringFailures(window);
  }
  scene.Tick();
  if (host.RunMode == rmPreview) {
    StretchPreview(window);
  }
  if (host.RunMode == rmDemo && scene.RunsLeft == 0 && scene.CloseAtEnd) {
    Close(window);
  }
}

// Input that asks the saver to close: the password decides.
void CloseIfPasswordPasses(WindowHandle window) {
  if (VerifyPassword(window)) {
    Close(window);
  }
}

// A key or a mouse movement in saver mode: one of them is forgiven while grace is left.
void SaverInput(WindowHandle window, bool key) {
  std::int32_t& grace = Host().InputGrace;
  if (grace > 0) {
    // A key ends the grace at once; a mouse movement uses up one unit. With grace 4, four
    // movements bring it to 0 and the fifth asks for the password, unless GraceTimer has refilled
    // it in the meantime.
    grace = key ? 0 : grace - 1;
  } else {
    CloseIfPasswordPasses(window);
  }
}

} // namespace

void RealizeScenePalette(WindowHandle window) {
  HostState& host = Host();
  if (!PaletteMode() || host.Scene == nullptr || !host.Scene->Background) {
    return;
  }
  // A positive result means the palette's entries changed, so the next tick redraws the whole
  // background.
  if (RealizePalette(window, host.Scene->Background->GetPalette()) > 0) {
    host.Scene->BackgroundShown = false;
  }
}

LResult SaverWndProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
  HostState& host = Host();
  // While the info box is open, every message, timers included, returns 0 without default
  // processing, so the animation stands still.
  if (host.InfoBoxWindow != 0) {
    return 0;
  }
  const TRunMode mode = host.RunMode;
  switch (message) {
  case WM_CREATE:
    SetTimer(window, AnimationTimer,
             static_cast<unsigned>(host.Scene != nullptr ? host.Scene->TimerInterval : 0));
    SetTimer(window, GraceTimer, GracePeriod);
    if (mode == rmSaver && HasToolhelp()) {
      SystemParametersInfo(SPI_SCREENSAVERRUNNING, true);
    }
    break;
  case WM_DESTROY:
    KillTimer(window, GraceTimer);
    if (mode == rmSaver && HasToolhelp()) {
      SystemParametersInfo(SPI_SCREENSAVERRUNNING, false);
    }
    if (mode == rmDemo && host.Scene != nullptr && host.Scene->AboutOnExit) {
      ShowAboutBox(window, *host.Scene);
    }
    // Ends the flow's RunMessageLoop.
    PostQuitMessage(0);
    break;
  case WM_ACTIVATE:
  case WM_ACTIVATEAPP:
    // Losing activation (wParam 0) counts as input that asks the saver to close.
    if (SaverHandlesInput() && wParam == 0) {
      CloseIfPasswordPasses(window);
      return 0;
    }
    break;
  case WM_ERASEBKGND: return 0;
  case WM_NCACTIVATE:
    if (SaverHandlesInput() && wParam == 0 && !host.PasswordBusy) {
      return 0; // the saver keeps the activation unless the password dialog takes it
    }
    break;
  case WM_KEYDOWN:
  case WM_CHAR:
  case WM_SYSKEYDOWN:
    if (SaverHandlesInput()) {
      SaverInput(window, true);
    } else if (ClosesOnAnyKey(mode)) {
      Close(window);
    }
    break;
  case WM_SYSCOMMAND:
    // Returning 1 without calling DefWindowProc keeps these two commands from reaching the system
    // in saver mode.
    if (mode == rmSaver && (wParam == SC_CLOSE || wParam == SC_SCREENSAVE)) {
      return 1;
    }
    break;
  case WM_TIMER:
    if (wParam == AnimationTimer) {
      AnimationTick(window);
    } else if (wParam == GraceTimer) {
      host.InputGrace = GraceEvents;
    }
    break;
  case WM_MOUSEMOVE:
    if (SaverHandlesInput()) {
      SaverInput(window, false);
    }
    break;
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
  case WM_MBUTTONDOWN:
    if (SaverHandlesInput()) {
      CloseIfPasswordPasses(window);
    } else if (ClosesOnAnyClick(mode)) {
      Close(window);
    }
    break;
  case WM_QUERYNEWPALETTE: RealizeIgnoringFailures(window); return 0;
  case WM_PALETTECHANGED:
    // Skipped when this window itself caused the palette change.
    if (static_cast<WindowHandle>(wParam) != window) {
      RealizeIgnoringFailures(window);
    }
    return 0;
  default: break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

} // namespace kinovaly
