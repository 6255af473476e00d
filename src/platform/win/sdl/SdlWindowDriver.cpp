#include "SdlWindowDriver.h"

#include "SdlKeys.h"
#include "X11Windows.h"

#include "platform/core/AnsiText.h"
#include "platform/win/Keyboard.h"
#include "platform/win/MessageBox.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace kinovaly {

namespace {

std::string HexId(std::uintptr_t id) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, id, 16).ptr;
  return "0x" + std::string(text, end);
}

WParam ButtonState(std::uint32_t sdlButtons) {
  WParam state = 0;
  state |= (sdlButtons & SDL_BUTTON_LMASK) != 0 ? MK_LBUTTON : 0;
  state |= (sdlButtons & SDL_BUTTON_RMASK) != 0 ? MK_RBUTTON : 0;
  state |= (sdlButtons & SDL_BUTTON_MMASK) != 0 ? MK_MBUTTON : 0;
  const SDL_Keymod mod = SDL_GetModState();
  state |= (mod & KMOD_SHIFT) != 0 ? MK_SHIFT : 0;
  state |= (mod & KMOD_CTRL) != 0 ? MK_CONTROL : 0;
  return state;
}

// The message of an SDL button going down (or up: the next message id), 0 for other buttons.
unsigned ButtonDownMessage(std::uint8_t button) {
  switch (button) {
  case SDL_BUTTON_LEFT: return WM_LBUTTONDOWN;
  case SDL_BUTTON_RIGHT: return WM_RBUTTONDOWN;
  case SDL_BUTTON_MIDDLE: return WM_MBUTTONDOWN;
  default: return 0;
  }
}

} // namespace

std::optional<std::uint32_t> ParseWindowId(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty() || !std::isxdigit(static_cast<unsigned char>(text.front()))) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size() || value == 0) {
    return std::nullopt;
  }
  return value;
}

// SDL connects to the session's D-Bus as it starts. Where DBUS_SESSION_BUS_ADDRESS names no
// bus, libdbus would look for one through dbus-launch, a program started on every start of
// the player (one that may leave a bus daemon running). Nothing of ours needs the bus (SDL's
// screen-saver inhibition is off and no window takes text input), so for the length of SDL's
// start the address is one that fails at once; the environment is as it was afterwards.
class NoBusSearch {
public:
  NoBusSearch() : unset_(std::getenv(BusVariable) == nullptr) {
    if (unset_) {
      ::setenv(BusVariable, "disabled:", 1);
    }
  }
  ~NoBusSearch() {
    if (unset_) {
      ::unsetenv(BusVariable);
    }
  }
  NoBusSearch(const NoBusSearch&) = delete;
  NoBusSearch& operator=(const NoBusSearch&) = delete;

private:
  static constexpr const char* BusVariable = "DBUS_SESSION_BUS_ADDRESS";
  bool unset_;
};

// SDL's video starts once and stays up until the process ends, with our X error handler in
// place: when SDL closes its X connections it puts Xlib's own handler back first, and an
// error still on its way about another program's window would then end the process.
void StartVideoOnce() {
  static const std::string failure = []() -> std::string {
    {
      const NoBusSearch noBusSearch;
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return std::string("cannot open the display: ") + SDL_GetError();
      }
    }
    // Without a display SDL falls back to drivers that show nothing; a player there would run
    // unseen and unreachable. They serve only when asked for by name.
    const char* name = SDL_GetCurrentVideoDriver();
    const std::string_view chosen = name != nullptr ? name : "";
    if ((chosen == "offscreen" || chosen == "dummy") && std::getenv("SDL_VIDEODRIVER") == nullptr) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return "cannot open the display: neither DISPLAY (X11) nor WAYLAND_DISPLAY names one";
    }
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::string_view(driver) == "x11") {
      static x11::ErrorHandlerScope handler;
    }
    return {};
  }();
  if (!failure.empty()) {
    throw WindowSystemError(failure);
  }
}

struct SdlWindowDriver::NativeWindow {
  SDL_Window* Window = nullptr;
  std::uintptr_t XWindow = 0;  // the X window SDL draws into (X11 only)
  std::uintptr_t OwnChild = 0; // an X child of another program's window, made by us
  bool Foreign = false;        // XWindow belongs to, or lies inside, another program's window
  bool Gone = false;           // destroyed by the other program: never drawn again
};

SdlWindowDriver::SdlWindowDriver(SdlWindowOptions options) : options_(std::move(options)) {
  // The window surface is SDL's own framebuffer; through a GL texture each update would cost
  // many times more.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Closing a window is the window procedure's business, never a quit of its own.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // A click is input even when it comes with the activation (SDL drops such clicks by default).
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // A screen saver does not keep the system's own screen saver away.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  StartVideoOnce();
  if (options_.DrawInto) {
    if (!OnX11()) {
      throw WindowSystemError("drawing into another window needs an X11 display; the display is " +
                              VideoDriver());
    }
    if (!OwnConnection().WindowSize(ForeignTargetId())) {
      throw WindowSystemError("window " + HexId(ForeignTargetId()) + " does not exist");
    }
  }
}

SdlWindowDriver::~SdlWindowDriver() {
  DestroyAllWindows();
  if (sdlDisplay_ != nullptr) {
    x11::Sync(sdlDisplay_); // errors about the windows that went away arrive now
  }
}

std::string SdlWindowDriver::VideoDriver() const {
  const char* name = SDL_GetCurrentVideoDriver();
  return name != nullptr ? name : "";
}

bool SdlWindowDriver::OnX11() const { return VideoDriver() == "x11"; }

x11::Connection& SdlWindowDriver::OwnConnection() {
  if (!connection_) {
    connection_ = std::make_unique<x11::Connection>();
  }
  return *connection_;
}

std::uintptr_t SdlWindowDriver::ForeignTargetId() {
  if (!options_.DrawInto) {
    return 0;
  }
  if (options_.DrawInto->Root) {
    return OwnConnection().Open() ? OwnConnection().Root() : 0;
  }
  return options_.DrawInto->Id;
}

TSize SdlWindowDriver::ScreenSize() {
  if (options_.Windowed) {
    return *options_.Windowed;
  }
  if (options_.DrawInto) {
    if (const auto size = OwnConnection().WindowSize(ForeignTargetId())) {
      return {size->Width, size->Height};
    }
  }
  SDL_Rect bounds{};
  if (SDL_GetDisplayBounds(0, &bounds) != 0) {
    return {0, 0};
  }
  return {bounds.w, bounds.h};
}

int SdlWindowDriver::ScreenBitsPerPixel() {
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
    return 32;
  }
  // SDL names no pixel format for an X display of indexed colours (8 bits and fewer).
  return mode.format == SDL_PIXELFORMAT_UNKNOWN ? 8
                                                : static_cast<int>(SDL_BITSPERPIXEL(mode.format));
}

std::uint64_t SdlWindowDriver::Now() { return SDL_GetTicks64(); }

std::optional<TSize> SdlWindowDriver::ForeignWindowSize(WindowHandle window) {
  if (!OnX11()) {
    std::fprintf(stderr,
                 "Window: another program's window needs an X11 display; the display is %s\n",
                 VideoDriver().c_str());
    return std::nullopt;
  }
  if (const auto size = OwnConnection().WindowSize(window)) {
    return TSize{size->Width, size->Height};
  }
  return std::nullopt;
}

SDL_Window* SdlWindowDriver::AdoptForeign(std::uintptr_t xWindow, NativeWindow& native) {
  x11::IgnoreErrorsFor(xWindow);
  SDL_Window* window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(xWindow));
  if (window == nullptr) {
    x11::StopIgnoringErrorsFor(xWindow);
    return nullptr;
  }
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      !x11::WatchWindow(sdlDisplay_ = info.info.x11.display, xWindow)) {
    SDL_DestroyWindow(window);
    x11::StopIgnoringErrorsFor(xWindow);
    return nullptr;
  }
  native.Window = window;
  native.XWindow = xWindow;
  native.Foreign = true;
  return window;
}

bool SdlWindowDriver::CreateNativeWindow(const WindowInfo& info, TSize& clientSize) {
  auto native = std::make_unique<NativeWindow>();
  if (info.ForeignParent) {
    const std::uintptr_t child = OwnConnection().CreateChild(info.Parent, info.Bounds);
    if (child == 0) {
      return false;
    }
    if (AdoptForeign(child, *native) == nullptr) {
      OwnConnection().DestroyWindow(child);
      return false;
    }
    native->OwnChild = child;
  } else if ((info.Style & WS_CHILD) != 0) {
    return false; // children of this process's own windows are not needed
  } else if (options_.DrawInto && !targetUsed_) {
    const std::uintptr_t target = ForeignTargetId();
    const auto size = OwnConnection().WindowSize(target);
    if (!size) {
      return false;
    }
    if (!desktopTaken_ && DesktopPictureWanted()) {
      desktopTaken_ = OwnConnection().GrabScreen({0, 0, size->Width, size->Height}, Desktop());
    }
    if (AdoptForeign(target, *native) == nullptr) {
      return false;
    }
    targetUsed_ = true;
    clientSize = {size->Width, size->Height};
  } else {
    const TSize screen = ScreenSize();
    const bool framed = (info.Style & WS_CAPTION) == WS_CAPTION;
    if (!desktopTaken_ && DesktopPictureWanted() && !framed && OnX11()) {
      desktopTaken_ = OwnConnection().GrabScreen(info.Bounds, Desktop());
    }
    std::uint32_t flags = SDL_WINDOW_HIDDEN;
    bool fullScreen = false;
    int x = info.Bounds.Left;
    int y = info.Bounds.Top;
    if (framed) {
      if ((info.ExStyle & WS_EX_TOPMOST) != 0) {
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
      }
    } else if (options_.Windowed) {
      x = SDL_WINDOWPOS_CENTERED;
      y = SDL_WINDOWPOS_CENTERED;
    } else {
      flags |= SDL_WINDOW_BORDERLESS;
      if ((info.ExStyle & WS_EX_TOPMOST) != 0) {
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
      }
      fullScreen = info.Bounds == TRect{0, 0, screen.Width, screen.Height};
      // On X11 the window covers the screen already and the window manager learns its state
      // before it maps the window: SDL's own switch waits up to 100 ms, at showing and again
      // at closing, for a window manager to move a window that need not move.
      if (fullScreen && !OnX11()) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
      }
    }
    native->Window =
        SDL_CreateWindow(AnsiToUtf8(info.Title).c_str(), x, y, std::max(clientSize.Width, 1),
                         std::max(clientSize.Height, 1), flags);
    if (native->Window == nullptr) {
      std::fprintf(stderr, "Window: %s\n", SDL_GetError());
      return false;
    }
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (SDL_GetWindowWMInfo(native->Window, &wm) == SDL_TRUE && wm.subsystem == SDL_SYSWM_X11) {
      native->XWindow = wm.info.x11.window;
      sdlDisplay_ = wm.info.x11.display;
      if (fullScreen) {
        x11::MarkFullScreen(sdlDisplay_, native->XWindow);
      }
    }
  }
  if ((info.Style & WS_CHILD) == 0) {
    arrowCursor_ = info.ArrowCursor;
    ApplyCursor();
  }
  natives_[info.Handle] = std::move(native);
  return true;
}

void SdlWindowDriver::DestroyNativeWindow(WindowHandle window) {
  const auto found = natives_.find(window);
  if (found == natives_.end()) {
    return;
  }
  NativeWindow& native = *found->second;
  SDL_DestroyWindow(native.Window);
  if (native.OwnChild != 0 && !native.Gone) {
    OwnConnection().DestroyWindow(native.OwnChild);
  }
  // Errors about a foreign window that come after this are still answers to our requests.
  natives_.erase(found);
}

void SdlWindowDriver::ShowNativeWindow(WindowHandle window, bool visible) {
  NativeWindow& native = *natives_.at(window);
  if (native.Foreign) {
    return; // another program's window shows as its owner decides
  }
  if (visible) {
    SDL_ShowWindow(native.Window);
    SDL_RaiseWindow(native.Window);
    SDL_SetWindowInputFocus(native.Window); // without a window manager nobody else gives it
  } else {
    SDL_HideWindow(native.Window);
  }
}

void SdlWindowDriver::ActivateNativeWindow(WindowHandle window) {
  NativeWindow& native = *natives_.at(window);
  if (!native.Foreign) {
    SDL_RaiseWindow(native.Window);
    SDL_SetWindowInputFocus(native.Window);
  }
}

void SdlWindowDriver::MoveNativeWindow(WindowHandle window, int x, int y) {
  NativeWindow& native = *natives_.at(window);
  if (!native.Foreign) {
    SDL_SetWindowPosition(native.Window, x, y);
  }
}

std::optional<TPoint> SdlWindowDriver::NativeWindowOrigin(WindowHandle window) {
  const auto found = natives_.find(window);
  if (found == natives_.end() || found->second->Foreign) {
    return std::nullopt; // SDL knows no better where another program's window lies
  }
  TPoint origin;
  SDL_GetWindowPosition(found->second->Window, &origin.X, &origin.Y);
  return origin;
}

std::optional<TPoint> SdlWindowDriver::CursorPosition() {
  TPoint point;
  SDL_GetGlobalMouseState(&point.X, &point.Y);
  return point;
}

void SdlWindowDriver::Present(WindowHandle window, const Bitmap& picture,
                              std::span<const TRect> rects) {
  const auto found = natives_.find(window);
  if (found == natives_.end() || found->second->Gone || picture.Empty()) {
    return;
  }
  SDL_Window* sdlWindow = found->second->Window;
  SDL_Surface* target = SDL_GetWindowSurface(sdlWindow);
  if (target == nullptr) {
    return;
  }
  // The picture's rows as an SDL surface (read only: the blit never writes its source).
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(picture.ScanLine(0)), picture.Width(), picture.Height(), 32,
      picture.Stride(), SDL_PIXELFORMAT_RGB888);
  if (source == nullptr) {
    return;
  }
  SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
  std::vector<SDL_Rect> updated;
  updated.reserve(rects.size());
  for (const TRect& rect : rects) {
    const TRect visible = IntersectRect(rect, {0, 0, target->w, target->h});
    if (visible.IsEmpty()) {
      continue;
    }
    SDL_Rect from{visible.Left, visible.Top, visible.Width(), visible.Height()};
    SDL_Rect to = from;
    SDL_BlitSurface(source, &from, target, &to);
    updated.push_back(from);
  }
  SDL_FreeSurface(source);
  if (!updated.empty()) {
    SDL_UpdateWindowSurfaceRects(sdlWindow, updated.data(), static_cast<int>(updated.size()));
  }
}

void SdlWindowDriver::WaitForInput(std::optional<std::uint64_t> deadline) {
  SDL_Event event;
  const std::uint64_t now = Now();
  bool got = false;
  if (deadline && *deadline <= now) {
    got = SDL_PollEvent(&event) == 1;
  } else if (!deadline) {
    got = SDL_WaitEvent(&event) == 1;
  } else {
    const auto timeout = static_cast<int>(std::min<std::uint64_t>(*deadline - now, INT_MAX));
    got = SDL_WaitEventTimeout(&event, timeout) == 1;
  }
  while (got) {
    Handle(event);
    got = SDL_PollEvent(&event) == 1;
  }
}

WindowHandle SdlWindowDriver::HandleOfSdlWindow(std::uint32_t sdlWindowId) const {
  for (const auto& [handle, native] : natives_) {
    if (SDL_GetWindowID(native->Window) == sdlWindowId) {
      return handle;
    }
  }
  return 0;
}

void SdlWindowDriver::Handle(const SDL_Event& event) {
  switch (event.type) {
  case SDL_QUIT: { // a termination signal: the top-level windows and the windows inside
                   // other programs' windows (previews) are asked to close
    std::vector<WindowHandle> windows = TopLevelWindows();
    for (const auto& [window, native] : natives_) {
      if (native->OwnChild != 0) {
        windows.push_back(window);
      }
    }
    for (const WindowHandle window : windows) {
      PostMessage(window, WM_CLOSE, 0, 0);
    }
    return;
  }
  case SDL_SYSWMEVENT: {
    if (event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11) {
      return;
    }
    const std::uintptr_t gone = x11::DestroyedWindow(&event.syswm.msg->msg.x11.event);
    if (gone == 0) {
      return;
    }
    for (auto& [handle, native] : natives_) {
      if (native->Foreign && native->XWindow == gone) {
        native->Gone = true;
        const WindowHandle window = handle;
        DestroyWindow(window); // its WM_DESTROY ends the message loop of the flow
        return;
      }
    }
    return;
  }
  case SDL_WINDOWEVENT: {
    const WindowHandle window = HandleOfSdlWindow(event.window.windowID);
    if (window == 0) {
      return;
    }
    switch (event.window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: NotifyActivation(window, true); return;
    case SDL_WINDOWEVENT_FOCUS_LOST: NotifyActivation(window, false); return;
    case SDL_WINDOWEVENT_EXPOSED:
      if (const Bitmap* picture = WindowPicture(window)) {
        const TRect whole{0, 0, picture->Width(), picture->Height()};
        Present(window, *picture, std::span<const TRect>(&whole, 1));
      }
      return;
    case SDL_WINDOWEVENT_CLOSE: PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0); return;
    default: return;
    }
  }
  case SDL_KEYDOWN:
  case SDL_KEYUP: {
    const WindowHandle window = HandleOfSdlWindow(event.key.windowID);
    const unsigned key = VirtualKeyOfSdlKey(event.key.keysym.sym);
    if (window == 0 || key == 0) {
      return;
    }
    const bool down = event.type == SDL_KEYDOWN;
    const bool altDown = (event.key.keysym.mod & KMOD_ALT) != 0;
    PostInput(
        MakeKeyMessage(window, key, 0, down, altDown, down ? event.key.repeat != 0 : true, Now()));
    return;
  }
  case SDL_MOUSEMOTION: {
    const WindowHandle window = HandleOfSdlWindow(event.motion.windowID);
    if (window != 0) {
      PostInput({window, WM_MOUSEMOVE, ButtonState(event.motion.state),
                 MakeMousePosition(event.motion.x, event.motion.y), Now()});
    }
    return;
  }
  case SDL_MOUSEBUTTONDOWN:
  case SDL_MOUSEBUTTONUP: {
    const WindowHandle window = HandleOfSdlWindow(event.button.windowID);
    const unsigned down = ButtonDownMessage(event.button.button);
    if (window != 0 && down != 0) {
      // The buttons held once this event is through (SDL's own state may be further on).
      const std::uint32_t mask = SDL_BUTTON(event.button.button);
      heldButtons_ = event.type == SDL_MOUSEBUTTONDOWN ? heldButtons_ | mask : heldButtons_ & ~mask;
      PostInput({window, event.type == SDL_MOUSEBUTTONDOWN ? down : down + 1,
                 ButtonState(heldButtons_), MakeMousePosition(event.button.x, event.button.y),
                 Now()});
    }
    return;
  }
  default: return;
  }
}

void SdlWindowDriver::CursorVisibilityChanged(bool) { ApplyCursor(); }

void SdlWindowDriver::ApplyCursor() {
  SDL_ShowCursor(arrowCursor_ && CursorShown() ? SDL_ENABLE : SDL_DISABLE);
}

int SdlWindowDriver::ShowMessageBox(WindowHandle owner, const std::string& text,
                                    const std::string& caption, unsigned style) {
  if (!OnX11()) {
    return WindowDriver::ShowMessageBox(owner, text, caption, style);
  }
  std::string message = AnsiToUtf8(text);
  std::replace(message.begin(), message.end(), '\r', '\n');
  const std::string title = AnsiToUtf8(caption);
  const bool question = (style & 0x0F) == MB_YESNO;
  const bool secondDefault = (style & MB_DEFBUTTON2) != 0;
  const std::uint32_t returnKey = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
  const std::uint32_t escapeKey = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  std::vector<SDL_MessageBoxButtonData> buttons;
  if (question) {
    buttons.push_back({secondDefault ? 0u : returnKey, IDYES, "Yes"});
    buttons.push_back({(secondDefault ? returnKey : 0u) | escapeKey, IDNO, "No"});
  } else {
    buttons.push_back({returnKey | escapeKey, IDOK, "OK"});
  }
  SDL_Window* parent = nullptr;
  if (const auto found = natives_.find(owner); found != natives_.end() && !found->second->Foreign) {
    parent = found->second->Window;
  }
  SDL_MessageBoxData box{};
  box.flags = (style & MB_ICONERROR) != 0 ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
  box.window = parent;
  box.title = title.c_str();
  box.message = message.c_str();
  box.numbuttons = static_cast<int>(buttons.size());
  box.buttons = buttons.data();
  int chosen = 0;
  if (SDL_ShowMessageBox(&box, &chosen) != 0) {
    return WindowDriver::ShowMessageBox(owner, text, caption, style);
  }
  if (chosen < 0) { // closed without a button
    return question ? IDNO : IDOK;
  }
  return chosen;
}

} // namespace kinovaly
