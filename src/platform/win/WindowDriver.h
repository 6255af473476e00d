#pragma once
// The window driver: what carries out the calls of Window.h. The base class holds what every
// backend shares (classes, windows and their pictures, the queue, timers, the cursor
// counter, device contexts, the desktop picture); a backend adds real windows, its clock,
// its input and presenting.
//
// Timer messages never queue up. A timer holds only the moment it is next due; GetMessage
// makes its WM_TIMER when nothing else is waiting, so however long a handler takes, at most
// one timer message per timer is ever on its way, and a slow tick lowers the rate instead of
// leaving a burst of ticks behind it.

#include "Window.h"

#include "platform/gdi/Bitmap.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kinovaly {

struct TSize {
  int Width = 0;
  int Height = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

class WindowDriver {
public:
  WindowDriver();
  WindowDriver(const WindowDriver&) = delete;
  WindowDriver& operator=(const WindowDriver&) = delete;
  virtual ~WindowDriver();

  // The services of Window.h, with the same rules.
  bool RegisterClass(const WindowClass& windowClass);
  WindowHandle CreateWindowEx(std::uint32_t exStyle, const std::string& className,
                              const std::string& title, std::uint32_t style, int x, int y,
                              int width, int height, WindowHandle parent);
  bool DestroyWindow(WindowHandle window);
  bool IsWindow(WindowHandle window) const;
  bool ShowWindow(WindowHandle window, int command);
  bool GetClientRect(WindowHandle window, TRect& rect);
  bool SetWindowPos(WindowHandle window, int x, int y);
  bool GetWindowRect(WindowHandle window, TRect& rect);
  std::int16_t GetKeyState(unsigned virtualKey) const;
  LResult SendMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
  bool PostMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
  void PostQuitMessage(int exitCode);
  bool GetMessage(Msg& msg);
  bool TranslateMessage(const Msg& msg);
  LResult DispatchMessage(const Msg& msg);
  LResult DefWindowProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
  std::uintptr_t SetTimer(WindowHandle window, std::uintptr_t id, unsigned period);
  bool KillTimer(WindowHandle window, std::uintptr_t id);
  int ShowCursor(bool show);
  Canvas* GetDC(WindowHandle window);
  void ReleaseDC(WindowHandle window);
  void SetDesktopPicture(const Bitmap& picture);
  void SetDesktopPictureWanted(bool wanted) { desktopWanted_ = wanted; }
  bool DesktopPictureWanted() const { return desktopWanted_; }
  unsigned RealizePalette(WindowHandle window, const Palette& palette);
  void SetScreenSaverRunning(bool on) { screenSaverRunning_ = on; }
  bool ScreenSaverRunning() const { return screenSaverRunning_; }

  // The size of the primary screen in pixels.
  virtual TSize ScreenSize() = 0;
  // The screen's bits per pixel.
  virtual int ScreenBitsPerPixel() = 0;
  // Shows a message box and returns the button chosen (MessageBox.h). The base class writes
  // the box to standard error and answers as an absent user would.
  virtual int ShowMessageBox(WindowHandle owner, const std::string& text,
                             const std::string& caption, unsigned style);
  // The clock of timers and message times, in milliseconds.
  virtual std::uint64_t Now() = 0;
  // Where the mouse cursor is on the screen, if it can be known.
  virtual std::optional<TPoint> CursorPosition() = 0;

  // The picture a window shows (its client area), or nullptr.
  const Bitmap* WindowPicture(WindowHandle window) const;
  // The top-level windows of this process, oldest first.
  std::vector<WindowHandle> TopLevelWindows() const;

protected:
  // What a backend learns of a window being made.
  struct WindowInfo {
    WindowHandle Handle = 0;
    std::uint32_t Style = 0;
    std::uint32_t ExStyle = 0;
    std::string Title;
    TRect Bounds;               // in the parent's client area (screen for top-level windows)
    WindowHandle Parent = 0;    // 0, a window of this process, or another program's window
    bool ForeignParent = false; // the parent is another program's window
    bool ArrowCursor = false;
  };

  // Makes the real window (hidden); false when it cannot. The client size may differ from
  // the bounds asked for (a window drawn straight into another program's window takes that
  // window's size): the backend then sets clientSize.
  virtual bool CreateNativeWindow(const WindowInfo& info, TSize& clientSize) = 0;
  virtual void DestroyNativeWindow(WindowHandle window) = 0;
  virtual void ShowNativeWindow(WindowHandle window, bool visible) = 0;
  // Raises the real window and gives it the keyboard.
  virtual void ActivateNativeWindow(WindowHandle window) = 0;
  // Moves the real window to (x, y), on the screen or in its parent.
  virtual void MoveNativeWindow(WindowHandle window, int x, int y) = 0;
  // Where the real window's client area lies on the screen, when the system knows better
  // than the position last asked for (a window manager may have placed it); nothing to keep
  // that position.
  virtual std::optional<TPoint> NativeWindowOrigin(WindowHandle window) = 0;
  // Shows the given rectangles of the window's picture on the screen.
  virtual void Present(WindowHandle window, const Bitmap& picture,
                       std::span<const TRect> rects) = 0;
  // Handles what the system has for this process: posts input (PostInput), sends activation
  // (NotifyActivation), destroys windows that went away. Returns at once when deadline is
  // not after Now(); otherwise waits until something arrived or the deadline passed (no
  // deadline: until something arrives).
  virtual void WaitForInput(std::optional<std::uint64_t> deadline) = 0;
  // The client size of another program's window, if it exists.
  virtual std::optional<TSize> ForeignWindowSize(WindowHandle window) = 0;
  // The cursor's visibility over this process's windows changed.
  virtual void CursorVisibilityChanged(bool visible) = 0;

  // For backends: input into the queue (behind earlier input, after posted messages).
  void PostInput(const Msg& msg);
  // For backends: the window gained or lost the activation; sends WM_ACTIVATEAPP,
  // WM_NCACTIVATE and WM_ACTIVATE in the platform's order.
  void NotifyActivation(WindowHandle window, bool active);
  // For backends: the windows whose parent is the given window of another program.
  std::vector<WindowHandle> ChildrenOfForeign(WindowHandle foreignParent) const;
  // For backends: the desktop picture, which a backend may fill before its first window
  // shows.
  Bitmap& Desktop() { return *desktop_; }
  // For backends: whether the cursor should show now (counter and the class's cursor).
  bool CursorShown() const { return cursorCount_ >= 0; }
  // Removes the windows that are left, without calling their procedures (whose owners may be
  // gone). A backend calls this first in its destructor, while its own parts still work.
  void DestroyAllWindows();

private:
  struct WindowRecord;
  struct Timer {
    WindowHandle Window = 0;
    std::uintptr_t Id = 0;
    std::uint64_t Period = 0;
    std::uint64_t Due = 0;
  };

  WindowRecord* Find(WindowHandle window);
  const WindowRecord* Find(WindowHandle window) const;
  bool TakeDueTimer(Msg& msg);
  std::optional<std::uint64_t> NextTimerDue() const;
  void PresentTouched(WindowRecord& record);

  std::map<std::string, std::shared_ptr<const WindowClass>> classes_;
  std::map<WindowHandle, std::unique_ptr<WindowRecord>> windows_;
  // Pictures of windows destroyed while device contexts were out, kept until the last of them
  // is given back.
  struct OrphanedPicture {
    std::unique_ptr<Bitmap> Picture;
    int OpenContexts = 0;
  };
  std::map<WindowHandle, OrphanedPicture> orphanedPictures_;
  std::vector<Timer> timers_; // in the order they were first set
  std::deque<Msg> posted_;
  std::deque<Msg> input_;
  std::optional<int> quitCode_;
  std::uint64_t nextHandle_;
  int cursorCount_ = 0;
  std::unique_ptr<Bitmap> desktop_;
  bool desktopWanted_ = true;
  std::array<bool, 256> keysDown_{}; // by virtual key, as of the key messages handed out
  Palette displayPalette_;           // the palette display's colours, as realised last
  bool screenSaverRunning_ = false;
};

// The driver in force.
WindowDriver& CurrentWindowDriver();

// Puts a driver in place of the one in force until the guard is destroyed.
class ScopedWindowDriver {
public:
  explicit ScopedWindowDriver(WindowDriver& driver);
  ~ScopedWindowDriver();
  ScopedWindowDriver(const ScopedWindowDriver&) = delete;
  ScopedWindowDriver& operator=(const ScopedWindowDriver&) = delete;

private:
  WindowDriver* previous_;
};

} // namespace kinovaly
