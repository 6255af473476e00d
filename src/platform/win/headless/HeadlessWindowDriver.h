#pragma once
// The headless window driver: windows without a screen, for tools and tests. Its clock stands
// still until the test moves it or a message loop waits (a wait jumps straight to the next
// timer or scheduled action), so a loop that runs for minutes of window time takes
// microseconds and gives the same messages every time. Input is what the test feeds in,
// through the same message shapes the real driver makes. What a window presents is copied to
// its "screen" picture, so a test sees both what was drawn and what reached the screen.
//
// A loop that would wait with no timer running and nothing scheduled could never wake: that
// is a mistake in the test, and the wait raises std::logic_error instead of hanging.

#include "platform/win/WindowDriver.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kinovaly {

class HeadlessWindowDriver final : public WindowDriver {
public:
  HeadlessWindowDriver();
  ~HeadlessWindowDriver() override;

  TSize ScreenSize() override { return screen_; }
  void SetScreenSize(int width, int height) { screen_ = {width, height}; }
  int ScreenBitsPerPixel() override { return bitsPerPixel_; }
  void SetScreenBitsPerPixel(int bits) { bitsPerPixel_ = bits; }
  std::uint64_t Now() override { return now_; }
  // Moves the clock forward (scheduled actions run only when a loop waits or looks for input).
  void AdvanceClock(std::uint64_t milliseconds) { now_ += milliseconds; }
  std::optional<TPoint> CursorPosition() override { return cursor_; }
  // Puts the mouse cursor at a point of the screen without any message (the cursor left the
  // windows of this process, or was there before they came).
  void PlaceCursor(int x, int y) { cursor_ = {x, y}; }

  // Runs the action once the clock has reached the time, when a message loop looks for input
  // (actions at the same time run in the order given).
  void At(std::uint64_t time, std::function<void()> action);

  // Input, queued as the real driver queues it.
  void KeyDown(WindowHandle window, unsigned virtualKey, bool altDown = false);
  void KeyUp(WindowHandle window, unsigned virtualKey, bool altDown = false);
  // Down and up.
  void PressKey(WindowHandle window, unsigned virtualKey, bool altDown = false);
  // The cursor moves to (x, y) of the window's client area: WM_MOUSEMOVE. Here and below the
  // cursor moves when the input is fed in, not when its message is handed out.
  void MoveMouse(WindowHandle window, int x, int y);
  // WM_LBUTTONDOWN, WM_RBUTTONDOWN or WM_MBUTTONDOWN at (x, y), then the matching up; the
  // cursor goes there first (without a move message).
  void Click(WindowHandle window, unsigned buttonDownMessage, int x, int y);
  // Only the button going down, or only up (buttonDownMessage names the button either way).
  void MouseDown(WindowHandle window, unsigned buttonDownMessage, int x, int y);
  void MouseUp(WindowHandle window, unsigned buttonDownMessage, int x, int y);
  // The window gains or loses the activation (focus).
  void SetActive(WindowHandle window, bool active) { NotifyActivation(window, active); }
  // The close button of the window's frame.
  void PressCloseButton(WindowHandle window);

  // A window of another program, of the given client size; its handle is small, like an X
  // window id.
  WindowHandle AddForeignWindow(int width, int height);
  // The other program destroys its window: the windows of this process inside it go too.
  void DestroyForeignWindow(WindowHandle window);

  // What reached the screen of a window (black until presented); nullptr for a window never
  // made. Kept after the window is destroyed.
  const Bitmap* Screen(WindowHandle window) const;
  // The rectangles of each present of a window, oldest first.
  const std::vector<std::vector<TRect>>& Presents(WindowHandle window);
  bool Shown(WindowHandle window) const { return shown_.contains(window) && shown_.at(window); }
  bool CursorVisible() const { return cursorVisible_; }
  // The windows the driver was asked to give the keyboard to, oldest first.
  const std::vector<WindowHandle>& Activated() const { return activated_; }

protected:
  bool CreateNativeWindow(const WindowInfo& info, TSize& clientSize) override;
  void DestroyNativeWindow(WindowHandle window) override;
  void ShowNativeWindow(WindowHandle window, bool visible) override;
  void ActivateNativeWindow(WindowHandle window) override { activated_.push_back(window); }
  void MoveNativeWindow(WindowHandle, int, int) override {}
  std::optional<TPoint> NativeWindowOrigin(WindowHandle) override { return std::nullopt; }
  void Present(WindowHandle window, const Bitmap& picture, std::span<const TRect> rects) override;
  void WaitForInput(std::optional<std::uint64_t> deadline) override;
  std::optional<TSize> ForeignWindowSize(WindowHandle window) override;
  void CursorVisibilityChanged(bool visible) override { cursorVisible_ = visible; }

private:
  struct Scheduled {
    std::uint64_t Time = 0;
    std::uint64_t Order = 0;
    std::function<void()> Action;
  };
  void RunDueActions();
  void PutCursor(WindowHandle window, int x, int y);

  TSize screen_{640, 480};
  int bitsPerPixel_ = 32;
  std::uint64_t now_ = 0;
  std::vector<Scheduled> scheduled_;
  std::uint64_t scheduleOrder_ = 0;
  std::map<WindowHandle, TSize> foreign_;
  WindowHandle nextForeign_ = 0x00400001;
  std::map<WindowHandle, std::unique_ptr<Bitmap>> screens_;
  std::map<WindowHandle, std::vector<std::vector<TRect>>> presents_;
  std::map<WindowHandle, bool> shown_;
  TPoint cursor_;
  bool cursorVisible_ = true;
  std::vector<WindowHandle> activated_;
};

} // namespace kinovaly
