#pragma once
// Windows, the message queue and timers, in place of the platform's window manager: window
// classes with a window procedure, windows made from them, messages posted to a queue and
// dispatched to the procedures, timers, the cursor's show counter, and device contexts.
//
// Every call goes to the window driver in force (WindowDriver.h): the process starts with a
// headless driver (no real windows; tools and tests), the player installs the SDL driver, and
// a test installs its own headless driver for the length of a test.
//
// Message ids, parameters, styles and commands carry the platform's numbers. Messages reach a
// window in two ways, as on the platform: "sent" messages call its procedure at once (window
// creation and destruction, activation, the default processing's close chain), "posted" ones
// wait in the queue until GetMessage takes them. The queue hands out, in this order: posted
// messages, input (keys, mouse), the quit message, then timer messages.

#include "platform/gdi/Canvas.h"
#include "platform/gdi/Palette.h"
#include "platform/gdi/Region.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kinovaly {

// A window of the window system; 0 is "no window" (a box without owner, the desktop for
// GetDC). Windows of this process have handles above 2^32; smaller values name windows of
// other programs (X window ids), which a window may be made a child of.
using WindowHandle = std::uintptr_t;

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// Messages.
inline constexpr unsigned WM_NULL = 0x0000;
inline constexpr unsigned WM_CREATE = 0x0001;
inline constexpr unsigned WM_DESTROY = 0x0002;
inline constexpr unsigned WM_ACTIVATE = 0x0006;
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_QUIT = 0x0012;
inline constexpr unsigned WM_ERASEBKGND = 0x0014;
inline constexpr unsigned WM_ACTIVATEAPP = 0x001C;
inline constexpr unsigned WM_NCACTIVATE = 0x0086;
inline constexpr unsigned WM_KEYDOWN = 0x0100;
inline constexpr unsigned WM_KEYUP = 0x0101;
inline constexpr unsigned WM_CHAR = 0x0102;
inline constexpr unsigned WM_SYSKEYDOWN = 0x0104;
inline constexpr unsigned WM_SYSKEYUP = 0x0105;
inline constexpr unsigned WM_SYSCHAR = 0x0106;
inline constexpr unsigned WM_SYSCOMMAND = 0x0112;
inline constexpr unsigned WM_TIMER = 0x0113;
inline constexpr unsigned WM_MOUSEMOVE = 0x0200;
inline constexpr unsigned WM_LBUTTONDOWN = 0x0201;
inline constexpr unsigned WM_LBUTTONUP = 0x0202;
inline constexpr unsigned WM_RBUTTONDOWN = 0x0204;
inline constexpr unsigned WM_RBUTTONUP = 0x0205;
inline constexpr unsigned WM_MBUTTONDOWN = 0x0207;
inline constexpr unsigned WM_MBUTTONUP = 0x0208;
inline constexpr unsigned WM_QUERYNEWPALETTE = 0x030F;
inline constexpr unsigned WM_PALETTECHANGED = 0x0311;

// WM_ACTIVATE's wParam.
inline constexpr WParam WA_INACTIVE = 0;
inline constexpr WParam WA_ACTIVE = 1;

// WM_SYSCOMMAND's wParam (its low four bits are the system's own).
inline constexpr WParam SC_CLOSE = 0xF060;
inline constexpr WParam SC_SCREENSAVE = 0xF140;

// The key state in wParam of mouse messages.
inline constexpr WParam MK_LBUTTON = 0x0001;
inline constexpr WParam MK_RBUTTON = 0x0002;
inline constexpr WParam MK_SHIFT = 0x0004;
inline constexpr WParam MK_CONTROL = 0x0008;
inline constexpr WParam MK_MBUTTON = 0x0010;

// lParam of key messages: bits 0-15 the repeat count, 16-23 the scan code, 24 an extended
// key, 29 the Alt key is down, 30 the key was down before, 31 the key is being released.
inline constexpr LParam KF_ALTDOWN_BIT = LParam{1} << 29;
inline constexpr LParam KF_REPEAT_BIT = LParam{1} << 30;
inline constexpr LParam KF_UP_BIT = LParam{1} << 31;

// Window styles.
inline constexpr std::uint32_t WS_POPUP = 0x80000000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000; // a title bar: a framed, movable window
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000; // with the close box
inline constexpr std::uint32_t WS_EX_TOPMOST = 0x00000008;

// Class styles.
inline constexpr std::uint32_t CS_VREDRAW = 0x0001;
inline constexpr std::uint32_t CS_HREDRAW = 0x0002;
inline constexpr std::uint32_t CS_DBLCLKS = 0x0008;
inline constexpr std::uint32_t CS_SAVEBITS = 0x0800;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

// The shortest and the longest timer period, in milliseconds; SetTimer limits periods to them.
inline constexpr unsigned USER_TIMER_MINIMUM = 0x0000000A;
inline constexpr unsigned USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// The coordinates a mouse message carries in lParam: x in the low 16 bits, y in the next 16,
// each signed.
inline LParam MakeMousePosition(int x, int y) {
  return static_cast<LParam>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) |
                             static_cast<std::uint32_t>(x & 0xFFFF));
}
inline TPoint MousePosition(LParam lParam) {
  return {static_cast<std::int16_t>(lParam & 0xFFFF),
          static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)};
}

using WindowProc =
    std::function<LResult(WindowHandle window, unsigned message, WParam wParam, LParam lParam)>;

// A window class: its procedure, style and cursor. The background is always black.
struct WindowClass {
  std::string ClassName;
  WindowProc Proc;
  std::uint32_t Style = 0;
  bool ArrowCursor = false; // false: no cursor shows over the window
};

// A message as the queue hands it out; Time is the driver's millisecond clock.
struct Msg {
  WindowHandle Window = 0;
  unsigned Message = WM_NULL;
  WParam wParam = 0;
  LParam lParam = 0;
  std::uint64_t Time = 0;
};

// Registers a class, replacing one of the same name; false when its procedure is empty.
bool RegisterClass(const WindowClass& windowClass);

// Creates a window of a registered class and sends it WM_CREATE; 0 when the class is unknown,
// the size is impossible, a child's parent does not exist, or the driver cannot make it. A
// WS_CHILD window lies at (x, y) in its parent's client area; parent may be a window of
// another program. The client area is width x height pixels of the device format, black at
// first. WS_VISIBLE shows it at once.
WindowHandle CreateWindowEx(std::uint32_t exStyle, const std::string& className,
                            const std::string& title, std::uint32_t style, int x, int y, int width,
                            int height, WindowHandle parent);

// Hides the window, sends WM_DESTROY to it and then to its children (and the top-level
// windows it owns), which go with it, stops their timers and removes them; the visible owner
// of a top-level window takes the keyboard back. Posts nothing (no quit message). False for a
// handle that names no window of this process.
bool DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);
// SW_SHOW or SW_HIDE; returns whether the window was visible before.
bool ShowWindow(WindowHandle window, int command);
// Nothing to paint here (windows keep their picture); true for a window.
bool UpdateWindow(WindowHandle window);
// (0, 0, width, height) of the client area, for this process's windows and for windows of
// other programs; false when the window does not exist.
bool GetClientRect(WindowHandle window, TRect& rect);
// Like the platform's SetWindowPos without a new size or stacking order: moves the window
// (a top-level window on the screen, a child in its parent's client area) and keeps its
// picture, so nothing is repainted. False for no window.
bool SetWindowPos(WindowHandle window, int x, int y);
// The window on the screen. The frame of a captioned window is the window manager's and lies
// outside, so this is the client area in screen coordinates. A window inside another
// program's window counts from that window's origin. False for no window.
bool GetWindowRect(WindowHandle window, TRect& rect);
// Converts a point between the window's client coordinates and the screen's; false for no
// window.
bool ClientToScreen(WindowHandle window, TPoint& point);
bool ScreenToClient(WindowHandle window, TPoint& point);
// Where the mouse cursor is on the screen, wherever that is; false when it cannot be known.
bool GetCursorPos(TPoint& point);
// Like the platform's GetKeyState: negative while the key is down, as of the key messages
// GetMessage has handed out so far (not the key's state this very moment); the toggle bit
// of lock keys is not kept.
std::int16_t GetKeyState(unsigned virtualKey);

// Calls the window's procedure now and returns its result (0 for no window).
LResult SendMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
// Puts a message in the queue; false for a window that does not exist (0 is allowed: a
// message for no window, which GetMessage hands out and DispatchMessage drops).
bool PostMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
// Asks the current message loop to end: the next GetMessage that finds no posted message or
// input returns false with WM_QUIT and the code in wParam. Each quit ends one loop, so a
// dialog's loop inside a message handler ends without ending the loop around it.
void PostQuitMessage(int exitCode);
// Waits for the next message (see the order above); false when it is WM_QUIT.
bool GetMessage(Msg& msg);
// A key-down message of a key that types a character posts WM_CHAR (WM_SYSCHAR after a
// system key) with that character, which comes before any later input; true when it did.
bool TranslateMessage(const Msg& msg);
// Calls the procedure of the message's window; 0 when the window no longer exists.
LResult DispatchMessage(const Msg& msg);
// The default processing: WM_CLOSE destroys the window; WM_SYSCOMMAND with SC_CLOSE sends
// WM_CLOSE; Alt+F4 (WM_SYSKEYDOWN of VK_F4 with Alt) sends WM_SYSCOMMAND with SC_CLOSE;
// WM_NCACTIVATE and WM_ERASEBKGND return 1; everything else returns 0 and does nothing.
LResult DefWindowProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam);

// Starts, or restarts with a new period, timer `id` of the window (the period limited to
// USER_TIMER_MINIMUM..USER_TIMER_MAXIMUM); returns id, or 0 when the window does not exist.
// Timer messages never queue up: a timer that is due makes one WM_TIMER (wParam = id) when
// the queue holds nothing else, and is then due again one period after it was due, or one
// period from now if that moment has passed, so a slow handler lowers the rate instead of
// building a backlog.
std::uintptr_t SetTimer(WindowHandle window, std::uintptr_t id, unsigned period);
bool KillTimer(WindowHandle window, std::uintptr_t id);

// The cursor's show counter: each call adds 1 (show) or subtracts 1; the cursor shows while
// the counter is 0 or more (and the window's class has a cursor). Returns the new counter.
int ShowCursor(bool show);

// The device context of a window: a canvas on the window's picture (the device-format
// bitmap it owns). While it is out, the canvas records what each drawing changes; releasing
// it shows exactly that on the screen. GetDC(0) is the desktop: the picture of the screen
// that the driver took before its first window showed, or the one SetDesktopPicture gave,
// black otherwise; it is never shown. nullptr for a window that does not exist.
Canvas* GetDC(WindowHandle window);
// Gives a device context back; the last release of a window's context presents what was
// drawn. Releasing after the window went is harmless.
void ReleaseDC(WindowHandle window);

// GetDC and ReleaseDC as a scope.
class WindowDC {
public:
  explicit WindowDC(WindowHandle window) : window_(window), canvas_(GetDC(window)) {}
  ~WindowDC() {
    if (canvas_ != nullptr) {
      ReleaseDC(window_);
    }
  }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;

  explicit operator bool() const { return canvas_ != nullptr; }
  Canvas& operator*() const { return *canvas_; }
  Canvas* operator->() const { return canvas_; }
  Canvas* get() const { return canvas_; }

private:
  WindowHandle window_;
  Canvas* canvas_;
};

// Replaces the desktop picture that GetDC(0) shows with a device-format copy of the picture.
void SetDesktopPicture(const Bitmap& picture);
// Whether the driver takes the picture of the screen for GetDC(0) before its first window
// shows (yes until told otherwise). Reading the whole screen takes a while, which a program
// that will not look at the desktop saves; GetDC(0) is then black.
void SetDesktopPictureWanted(bool wanted);

// The driver's millisecond clock, which timers and message times follow.
std::uint64_t GetMessageClock();

// Realises a logical palette for a window in the foreground, in place of selecting it into
// the window's device context and realising it there: its colours take the entries of the
// display's palette from the first on. Returns how many entries of the display's palette
// changed (0 when it already held those colours, or for a handle that names no window).
// Only a palette display has such a palette; the player asks only in palette mode.
unsigned RealizePalette(WindowHandle window, const Palette& palette);

// The system parameter that tells the system a screen saver is running (the system then
// keeps its task-switching keys to itself).
inline constexpr unsigned SPI_SCREENSAVERRUNNING = 0x0061;
// Sets a system parameter; only SPI_SCREENSAVERRUNNING is known (false for any other). Linux
// has no such keys to lock: the driver only keeps the setting (ScreenSaverRunning).
bool SystemParametersInfo(unsigned action, bool on);

} // namespace kinovaly
