#pragma once
// The window driver over SDL2: real windows on X11 or Wayland.
//
// - A top-level window covering the screen becomes the full-screen, topmost window of the
//   primary display; with Windowed set, top-level windows are ordinary framed windows and the
//   screen measures that size (a demo on a desktop).
// - A WS_CHILD window whose parent is another program's X window (a preview) is made as an
//   X child of that window and handed to SDL, so that it dies with its parent.
// - With DrawInto set (a screen-saver hack's window, or the root window), the top-level
//   window draws straight into that X window, which gives the screen size.
// - A top-level window with a caption (WS_CAPTION, a dialog) is an ordinary framed window at
//   the position asked for, whatever the options; its frame, title bar and close box are the
//   window manager's.
// Windows of other programs exist only on X11; on Wayland asking for one is an error that
// says so. The driver watches them for destruction through SDL's X connection (SDL reports
// none itself) and destroys the windows of this process that were inside them; an X error
// about such a window is dropped instead of ending the process.
//
// A window's picture reaches the screen through its SDL window surface: only the rectangles
// presented are copied and updated. Window surfaces are SDL's own (no GL texture in between).
// Before the first own top-level window shows, X11 gives the desktop picture of the area it
// covers; elsewhere the desktop stays black.

#include "X11Windows.h"

#include "platform/win/WindowDriver.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct SDL_Window;
union SDL_Event;

namespace kinovaly {

namespace x11 {
class Connection;
} // namespace x11

// Another program's window to draw into: the root window, or a window by its X id.
struct ForeignWindowTarget {
  bool Root = false;
  std::uint32_t Id = 0;
};

struct SdlWindowOptions {
  std::optional<TSize> Windowed;
  std::optional<ForeignWindowTarget> DrawInto;
};

// A window id as people write it: decimal digits, or "0x" and hexadecimal digits; nothing
// else (no sign, blank or trailing text), not 0 and at most 32 bits.
std::optional<std::uint32_t> ParseWindowId(std::string_view text);

// The reason the window system cannot start: no display, a foreign window on a display that
// is not X11, a window id that names no window.
class WindowSystemError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class SdlWindowDriver final : public WindowDriver {
public:
  // Starts SDL's video; raises WindowSystemError when it cannot or when DrawInto names a
  // window that cannot be used.
  explicit SdlWindowDriver(SdlWindowOptions options = {});
  ~SdlWindowDriver() override;

  TSize ScreenSize() override;
  int ScreenBitsPerPixel() override;
  std::uint64_t Now() override;
  std::optional<TPoint> CursorPosition() override;
  int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                     unsigned style) override;

  // The name of SDL's video driver: "x11", "wayland", ...
  std::string VideoDriver() const;

protected:
  bool CreateNativeWindow(const WindowInfo& info, TSize& clientSize) override;
  void DestroyNativeWindow(WindowHandle window) override;
  void ShowNativeWindow(WindowHandle window, bool visible) override;
  void ActivateNativeWindow(WindowHandle window) override;
  void MoveNativeWindow(WindowHandle window, int x, int y) override;
  std::optional<TPoint> NativeWindowOrigin(WindowHandle window) override;
  void Present(WindowHandle window, const Bitmap& picture, std::span<const TRect> rects) override;
  void WaitForInput(std::optional<std::uint64_t> deadline) override;
  std::optional<TSize> ForeignWindowSize(WindowHandle window) override;
  void CursorVisibilityChanged(bool visible) override;

private:
  struct NativeWindow;
  bool OnX11() const;
  x11::Connection& OwnConnection();
  std::uintptr_t ForeignTargetId();
  SDL_Window* AdoptForeign(std::uintptr_t xWindow, NativeWindow& native);
  void Handle(const SDL_Event& event);
  WindowHandle HandleOfSdlWindow(std::uint32_t sdlWindowId) const;
  void ApplyCursor();

  SdlWindowOptions options_;
  std::unique_ptr<x11::Connection> connection_;
  x11::XDisplay* sdlDisplay_ = nullptr; // SDL's own X connection, once a window showed it
  std::map<WindowHandle, std::unique_ptr<NativeWindow>> natives_;
  bool desktopTaken_ = false;
  bool arrowCursor_ = true;
  bool targetUsed_ = false;
  std::uint32_t heldButtons_ = 0; // SDL button mask
};

} // namespace kinovaly
