/*
 * Routes Xlib errors through one process-wide handler and wraps the few X11 requests the SDL
 * driver makes itself. A counted ErrorHandlerScope keeps HandleError installed while any scope
 * lives, IgnoreErrorsFor fills the set of windows whose errors it drops, and an ErrorTrap briefly
 * diverts every error into a recorded code. Each Connection request that can fail runs inside a
 * trap and turns an X error into an empty or false result.
 */
#include "X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace kinovaly::x11 {

namespace {

// The program has one thread; Xlib calls the handler on it.
struct ErrorState {
  // The handler found when the first scope was made, restored when the last one ends; installed
  // counts the scopes alive.
  XErrorHandler previous = nullptr;
  int installed = 0;
  std::set<XWindow> ignored;
  bool trapping = false;
  int trappedCode = 0;
};

ErrorState& State() {
  static ErrorState state;
  return state;
}

// Trapping comes before the ignored set, so a trapped request about an ignored window still
// reports failure. With nothing ignored, every other error goes to the previous handler, or is
// dropped when there was none.
int HandleError(Display* display, XErrorEvent* error) {
  ErrorState& state = State();
  if (state.trapping) {
    state.trappedCode = error->error_code;
    return 0;
  }
  if (state.ignored.contains(error->resourceid)) {
    return 0;
  }
  // Once another program's window is gone, SDL's own requests about it fail too, some naming
  // a parent that SDL could no longer read and so a window id that never existed. In a run
  // inside such a window none of that may end the process: its destruction ends the run.
  if (!state.ignored.empty() &&
      (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    return 0;
  }
  return state.previous != nullptr ? state.previous(display, error) : 0;
}

// Catches the errors of the requests made while it lives; Failed() waits for their answers.
class ErrorTrap {
public:
  // Syncs before diverting errors, so that errors of earlier requests reach the normal handler and
  // not this trap.
  explicit ErrorTrap(Display* display) : display_(display) {
    XSync(display_, False);
    previous_ = XSetErrorHandler(HandleError);
    State().trapping = true;
    State().trappedCode = 0;
  }
  // Syncs again so that the answers to the trapped requests, errors included, arrive before the
  // previous handler returns.
  ~ErrorTrap() {
    XSync(display_, False);
    State().trapping = false;
    XSetErrorHandler(previous_);
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  bool Failed() {
    XSync(display_, False);
    return State().trappedCode != 0;
  }

private:
  Display* display_;
  XErrorHandler previous_;
};

// Scales a masked channel to 0..255. Example: mask 0xF800 gives shift 11 and maximum 31, so a
// field of 16 becomes 16 * 255 / 31 = 131 and a full field 255. A zero mask returns 0 at once,
// since the loop would find no set bit.
std::uint32_t ChannelOf(unsigned long pixel, unsigned long mask) {
  if (mask == 0) {
    return 0;
  }
  int shift = 0;
  while (((mask >> shift) & 1) == 0) {
    ++shift;
  }
  const unsigned long maximum = mask >> shift;
  return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255 / maximum);
}

} // namespace

ErrorHandlerScope::ErrorHandlerScope() {
  ErrorState& state = State();
  if (state.installed++ == 0) {
    state.previous = XSetErrorHandler(HandleError);
  }
}

ErrorHandlerScope::~ErrorHandlerScope() {
  ErrorState& state = State();
  if (--state.installed == 0) {
    XSetErrorHandler(state.previous);
    state.previous = nullptr;
  }
}

void IgnoreErrorsFor(XWindow window) { State().ignored.insert(window); }
void StopIgnoringErrorsFor(XWindow window) { State().ignored.erase(window); }

Connection::Connection() : display_(XOpenDisplay(nullptr)) {}

Connection::~Connection() {
  if (display_ != nullptr) {
    XCloseDisplay(display_);
  }
}

XWindow Connection::Root() const { return DefaultRootWindow(display_); }

std::optional<Size> Connection::WindowSize(XWindow window) const {
  if (display_ == nullptr || window == 0) {
    return std::nullopt;
  }
  XWindowAttributes attributes{};
  ErrorTrap trap(display_);
  const Status status = XGetWindowAttributes(display_, window, &attributes);
  if (trap.Failed() || status == 0) {
    return std::nullopt;
  }
  return Size{attributes.width, attributes.height};
}

XWindow Connection::CreateChild(XWindow parent, const TRect& rect) const {
  if (display_ == nullptr) {
    return 0;
  }
  ErrorTrap trap(display_);
  // X refuses a window with a zero side, so each side is at least 1; the child has no border and a
  // black background.
  const XWindow child = XCreateSimpleWindow(display_, parent, rect.Left, rect.Top,
                                            static_cast<unsigned>(std::max(rect.Width(), 1)),
                                            static_cast<unsigned>(std::max(rect.Height(), 1)), 0, 0,
                                            BlackPixel(display_, DefaultScreen(display_)));
  // Mapping inside the same trap lets Failed report an error of either request, such as a parent
  // that no longer exists.
  XMapWindow(display_, child);
  if (trap.Failed()) {
    return 0;
  }
  return child;
}

void Connection::DestroyWindow(XWindow window) const {
  ErrorTrap trap(display_);
  XDestroyWindow(display_, window);
}

bool Connection::GrabScreen(const TRect& rect, Bitmap& picture) const {
  if (display_ == nullptr) {
    return false;
  }
  const int screen = DefaultScreen(display_);
  // Example: on a 1920x1080 screen, rect (-10, 0)-(100, 50) gives area (0, 0)-(100, 50); the
  // picture is 110 wide and each copied row starts at its column 10.
  const TRect area =
      IntersectRect(rect, {0, 0, DisplayWidth(display_, screen), DisplayHeight(display_, screen)});
  // The picture is cleared first, so any part of rect off the screen stays black and an area
  // wholly off it still succeeds.
  picture.SetSize(rect.Width(), rect.Height());
  for (int y = 0; y < picture.Height(); ++y) {
    std::memset(picture.ScanLine(y), 0, static_cast<std::size_t>(picture.Stride()));
  }
  if (area.IsEmpty()) {
    return true;
  }
  ErrorTrap trap(display_);
  XImage* image =
      XGetImage(display_, Root(), area.Left, area.Top, static_cast<unsigned>(area.Width()),
                static_cast<unsigned>(area.Height()), AllPlanes, ZPixmap);
  if (trap.Failed() || image == nullptr) {
    if (image != nullptr) {
      XDestroyImage(image);
    }
    return false;
  }
  // The 32-bit little-endian 0xRRGGBB layout is copied word by word with its top byte cleared; any
  // other layout goes pixel by pixel through the channel masks.
  const bool plain = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
                     image->green_mask == 0xFF00 && image->blue_mask == 0xFF &&
                     image->byte_order == LSBFirst;
  for (int y = 0; y < area.Height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(picture.ScanLine(y + area.Top - rect.Top)) +
                (area.Left - rect.Left);
    if (plain) {
      const auto* from = reinterpret_cast<const std::uint32_t*>(
          image->data + std::ptrdiff_t{y} * image->bytes_per_line);
      for (int x = 0; x < area.Width(); ++x) {
        row[x] = from[x] & 0x00FFFFFF;
      }
      continue;
    }
    for (int x = 0; x < area.Width(); ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      row[x] = (ChannelOf(pixel, image->red_mask) << 16) |
               (ChannelOf(pixel, image->green_mask) << 8) | ChannelOf(pixel, image->blue_mask);
    }
  }
  XDestroyImage(image);
  return true;
}

bool WatchWindow(XDisplay* display, XWindow window) {
  XWindowAttributes attributes{};
  ErrorTrap trap(display);
  const Status status = XGetWindowAttributes(display, window, &attributes);
  if (trap.Failed() || status == 0) {
    return false;
  }
  // your_event_mask holds what this connection already selected on the window, so OR-ing keeps
  // those selections.
  XSelectInput(display, window, attributes.your_event_mask | StructureNotifyMask | ExposureMask);
  return !trap.Failed();
}

void MarkFullScreen(XDisplay* display, XWindow window) {
  Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  // PropModeAppend adds the atom to any states already set instead of replacing them.
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                  PropModeAppend, reinterpret_cast<unsigned char*>(&fullScreen), 1);
}

void Sync(XDisplay* display) { XSync(display, False); }

XWindow DestroyedWindow(const void* xEvent) {
  const auto* event = static_cast<const XEvent*>(xEvent);
  return event->type == DestroyNotify ? event->xdestroywindow.window : 0;
}

} // namespace kinovaly::x11
