/*
 * Forwards each platform window call to the window driver in force: the one installed by
 * ScopedWindowDriver, or else a process-wide headless driver. A few calls are built here from
 * others: client and screen points are converted through the window rectangle, the cursor position
 * reports failure when the driver has none, and the screen-saver parameter is the one system
 * parameter handled.
 */
#include "Window.h"

#include "WindowDriver.h"
#include "headless/HeadlessWindowDriver.h"

#include <optional>
#include <utility>

namespace kinovaly {

namespace {

// A null pointer means no driver is installed; it is returned by reference so the guards can swap
// it.
WindowDriver*& InstalledDriver() {
  static WindowDriver* driver = nullptr;
  return driver;
}

// Without an installed driver the process has no screen: tools work headless.
WindowDriver& ProcessDriver() {
  // Built on first use only, so processes that always install a driver never create it.
  static HeadlessWindowDriver driver;
  return driver;
}

} // namespace

WindowDriver& CurrentWindowDriver() {
  WindowDriver* installed = InstalledDriver();
  return installed != nullptr ? *installed : ProcessDriver();
}

// std::exchange installs the new driver and keeps the old pointer, possibly null, for the
// destructor; nested guards restore properly only when destroyed in reverse order.
ScopedWindowDriver::ScopedWindowDriver(WindowDriver& driver)
    : previous_(std::exchange(InstalledDriver(), &driver)) {}

ScopedWindowDriver::~ScopedWindowDriver() { InstalledDriver() = previous_; }

bool RegisterClass(const WindowClass& windowClass) {
  return CurrentWindowDriver().RegisterClass(windowClass);
}

WindowHandle CreateWindowEx(std::uint32_t exStyle, const std::string& className,
                            const std::string& title, std::uint32_t style, int x, int y, int width,
                            int height, WindowHandle parent) {
  return CurrentWindowDriver().CreateWindowEx(exStyle, className, title, style, x, y, width, height,
                                              parent);
}

bool DestroyWindow(WindowHandle window) { return CurrentWindowDriver().DestroyWindow(window); }
bool IsWindow(WindowHandle window) { return CurrentWindowDriver().IsWindow(window); }
bool ShowWindow(WindowHandle window, int command) {
  return CurrentWindowDriver().ShowWindow(window, command);
}
// Only reports whether the window exists; no paint is asked of the driver.
bool UpdateWindow(WindowHandle window) { return CurrentWindowDriver().IsWindow(window); }
bool GetClientRect(WindowHandle window, TRect& rect) {
  return CurrentWindowDriver().GetClientRect(window, rect);
}
bool SetWindowPos(WindowHandle window, int x, int y) {
  return CurrentWindowDriver().SetWindowPos(window, x, y);
}
bool GetWindowRect(WindowHandle window, TRect& rect) {
  return CurrentWindowDriver().GetWindowRect(window, rect);
}
bool ClientToScreen(WindowHandle window, TPoint& point) {
  TRect rect;
  if (!GetWindowRect(window, rect)) {
    return false;
  }
  // The window rectangle's top-left is taken as the client origin: with the window at (100, 50),
  // client point (10, 20) becomes (110, 70).
  point = {point.X + rect.Left, point.Y + rect.Top};
  return true;
}
bool ScreenToClient(WindowHandle window, TPoint& point) {
  TRect rect;
  if (!GetWindowRect(window, rect)) {
    return false;
  }
  // The inverse of ClientToScreen: screen (110, 70) with the window at (100, 50) gives (10, 20).
  point = {point.X - rect.Left, point.Y - rect.Top};
  return true;
}
bool GetCursorPos(TPoint& point) {
  // A driver without a cursor position leaves point untouched and the call fails.
  if (const std::optional<TPoint> position = CurrentWindowDriver().CursorPosition()) {
    point = *position;
    return true;
  }
  return false;
}
std::int16_t GetKeyState(unsigned virtualKey) {
  return CurrentWindowDriver().GetKeyState(virtualKey);
}

LResult SendMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
  return CurrentWindowDriver().SendMessage(window, message, wParam, lParam);
}
bool PostMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
  return CurrentWindowDriver().PostMessage(window, message, wParam, lParam);
}
void PostQuitMessage(int exitCode) { CurrentWindowDriver().PostQuitMessage(exitCode); }
bool GetMessage(Msg& msg) { return CurrentWindowDriver().GetMessage(msg); }
bool TranslateMessage(const Msg& msg) { return CurrentWindowDriver().TranslateMessage(msg); }
LResult DispatchMessage(const Msg& msg) { return CurrentWindowDriver().DispatchMessage(msg); }
LResult DefWindowProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
  return CurrentWindowDriver().DefWindowProc(window, message, wParam, lParam);
}

std::uintptr_t SetTimer(WindowHandle window, std::uintptr_t id, unsigned period) {
  return CurrentWindowDriver().SetTimer(window, id, period);
}
bool KillTimer(WindowHandle window, std::uintptr_t id) {
  return CurrentWindowDriver().KillTimer(window, id);
}

int ShowCursor(bool show) { return CurrentWindowDriver().ShowCursor(show); }

Canvas* GetDC(WindowHandle window) { return CurrentWindowDriver().GetDC(window); }

unsigned RealizePalette(WindowHandle window, const Palette& palette) {
  return CurrentWindowDriver().RealizePalette(window, palette);
}

bool SystemParametersInfo(unsigned action, bool on) {
  // Any other action returns false and changes nothing.
  if (action != SPI_SCREENSAVERRUNNING) {
    return false;
  }
  CurrentWindowDriver().SetScreenSaverRunning(on);
  return true;
}
void ReleaseDC(WindowHandle window) { CurrentWindowDriver().ReleaseDC(window); }

void SetDesktopPicture(const Bitmap& picture) { CurrentWindowDriver().SetDesktopPicture(picture); }
void SetDesktopPictureWanted(bool wanted) { CurrentWindowDriver().SetDesktopPictureWanted(wanted); }

// Taken from the driver's Now, so message times follow whichever driver is in force.
std::uint64_t GetMessageClock() { return CurrentWindowDriver().Now(); }

} // namespace kinovaly
