#pragma once
// What the SDL driver needs of X11 that SDL does not offer: windows of other programs (their
// size, a child inside one, noticing their destruction), a picture of the screen, and an
// error handler that keeps an X error about a window another program destroyed from ending
// the process (Xlib's own handler exits).
//
// The driver keeps one connection of its own for the windows it makes inside other programs'
// windows (they live as long as that connection) and for reading the screen; destruction is
// watched through SDL's connection, so that the notice arrives among SDL's events.

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Region.h"

#include <cstdint>
#include <optional>

struct _XDisplay;

namespace kinovaly::x11 {

using XDisplay = _XDisplay;
using XWindow = unsigned long;

struct Size {
  int Width = 0;
  int Height = 0;
};

// Installs the error handler for the life of the object: errors about the windows named with
// IgnoreErrorsFor are dropped, and once any window is named, every error about a window that
// does not exist; all others go to the handler that was there before.
class ErrorHandlerScope {
public:
  ErrorHandlerScope();
  ~ErrorHandlerScope();
  ErrorHandlerScope(const ErrorHandlerScope&) = delete;
  ErrorHandlerScope& operator=(const ErrorHandlerScope&) = delete;
};

// Errors about this window (another program's, or one inside it) are never fatal.
void IgnoreErrorsFor(XWindow window);
void StopIgnoringErrorsFor(XWindow window);

// A connection of our own to the display named by DISPLAY.
class Connection {
public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool Open() const { return display_ != nullptr; }
  XDisplay* Display() const { return display_; }
  XWindow Root() const;

  // The size of a window, or nothing when it does not exist.
  std::optional<Size> WindowSize(XWindow window) const;
  // A mapped child window at rect inside parent (0 when it cannot be made).
  XWindow CreateChild(XWindow parent, const TRect& rect) const;
  void DestroyWindow(XWindow window) const;
  // Copies the screen's rect (clipped to the screen) into picture, which keeps the rect's
  // size; false when the screen cannot be read.
  bool GrabScreen(const TRect& rect, Bitmap& picture) const;

private:
  XDisplay* display_ = nullptr;
};

// Adds structure and exposure events to those this connection takes from the window, keeping
// the rest of its event mask, so that its destruction is noticed and an uncovered part is
// shown again; false when the window does not exist.
bool WatchWindow(XDisplay* display, XWindow window);
// Adds the full-screen state to the states a window manager reads from a window as it maps it
// (_NET_WM_STATE); for a window that is not mapped yet.
void MarkFullScreen(XDisplay* display, XWindow window);
// Waits until the display has answered every request, so that errors arrive now.
void Sync(XDisplay* display);
// The window that a DestroyNotify event names, or 0 for any other event.
XWindow DestroyedWindow(const void* xEvent);

} // namespace kinovaly::x11
