/*
 * The headless backend of the window driver. Its clock moves only when a test advances it or a
 * wait jumps ahead, and test actions it holds run in time order, then in the order they were
 * given. Test calls become queued key and mouse input stamped with that clock. Each present is
 * copied onto a per-window screen bitmap, and its rectangles are logged.
 */
#include "HeadlessWindowDriver.h"

#include "platform/win/Keyboard.h"
#include "platform/win/ScreenMetrics.h"

#include <algorithm>
#include <stdexcept>

namespace kinovaly {

HeadlessWindowDriver::HeadlessWindowDriver() : screen_{DefaultScreenWidth, DefaultScreenHeight} {}

HeadlessWindowDriver::~HeadlessWindowDriver() { DestroyAllWindows(); }

void HeadlessWindowDriver::At(std::uint64_t time, std::function<void()> action) {
  // Order breaks ties between actions at the same time, so they run in the order they were given.
  scheduled_.push_back({time, scheduleOrder_++, std::move(action)});
}

// Each pass scans for the due action with the lowest (Time, Order), runs it and scans again, so an
// action that schedules another already due sees it run in the same call; e.g. with now_ 60,
// entries (50, 0) and (30, 1) run 30 first.
void HeadlessWindowDriver::RunDueActions() {
  for (;;) {
    auto due = scheduled_.end();
    for (auto it = scheduled_.begin(); it != scheduled_.end(); ++it) {
      if (it->Time <= now_ && (due == scheduled_.end() ||
                               std::pair(it->Time, it->Order) < std::pair(due->Time, due->Order))) {
        due = it;
      }
    }
    if (due == scheduled_.end()) {
      return;
    }
    const std::function<void()> action = std::move(due->Action);
    scheduled_.erase(due); // before running it: the action may schedule more
    action();
  }
}

void HeadlessWindowDriver::WaitForInput(std::optional<std::uint64_t> deadline) {
  // A deadline not after now_ moves no clock, but due actions still run.
  if (!deadline || *deadline > now_) {
    // The clock jumps to the earlier of the deadline and the earliest scheduled time: now_ 100,
    // deadline 250, an action at 180 gives 180.
    std::optional<std::uint64_t> wake = deadline;
    for (const Scheduled& item : scheduled_) {
      if (!wake || item.Time < *wake) {
        wake = item.Time;
      }
    }
    if (!wake) {
      throw std::logic_error(
          "headless message loop would wait forever: no timer runs and no input is scheduled");
    }
    // A scheduled time may already lie in the past; max keeps the clock from running backwards.
    now_ = std::max(now_, *wake);
  }
  RunDueActions();
}

void HeadlessWindowDriver::KeyDown(WindowHandle window, unsigned virtualKey, bool altDown) {
  PostInput(MakeKeyMessage(window, virtualKey, 0, true, altDown, false, now_));
}

void HeadlessWindowDriver::KeyUp(WindowHandle window, unsigned virtualKey, bool altDown) {
  PostInput(MakeKeyMessage(window, virtualKey, 0, false, altDown, true, now_));
}

void HeadlessWindowDriver::PressKey(WindowHandle window, unsigned virtualKey, bool altDown) {
  KeyDown(window, virtualKey, altDown);
  KeyUp(window, virtualKey, altDown);
}

void HeadlessWindowDriver::PutCursor(WindowHandle window, int x, int y) {
  TRect rect;
  // For a known window the point is offset by its rectangle's top-left; otherwise it is taken as
  // screen coordinates already.
  cursor_ = GetWindowRect(window, rect) ? TPoint{rect.Left + x, rect.Top + y} : TPoint{x, y};
}

void HeadlessWindowDriver::MoveMouse(WindowHandle window, int x, int y) {
  PutCursor(window, x, y);
  PostInput({window, WM_MOUSEMOVE, 0, MakeMousePosition(x, y), now_});
}

void HeadlessWindowDriver::MouseDown(WindowHandle window, unsigned buttonDownMessage, int x,
                                     int y) {
  // Any message other than the left or right button going down counts as the middle button.
  const WParam held = buttonDownMessage == WM_LBUTTONDOWN   ? MK_LBUTTON
                      : buttonDownMessage == WM_RBUTTONDOWN ? MK_RBUTTON
                                                            : MK_MBUTTON;
  PutCursor(window, x, y);
  PostInput({window, buttonDownMessage, held, MakeMousePosition(x, y), now_});
}

void HeadlessWindowDriver::MouseUp(WindowHandle window, unsigned buttonDownMessage, int x, int y) {
  PutCursor(window, x, y);
  // The up message is the down message plus one; wParam 0 means no button stays held.
  PostInput({window, buttonDownMessage + 1, 0, MakeMousePosition(x, y), now_});
}

void HeadlessWindowDriver::Click(WindowHandle window, unsigned buttonDownMessage, int x, int y) {
  MouseDown(window, buttonDownMessage, x, y);
  MouseUp(window, buttonDownMessage, x, y);
}

void HeadlessWindowDriver::PressCloseButton(WindowHandle window) {
  PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

WindowHandle HeadlessWindowDriver::AddForeignWindow(int width, int height) {
  // Foreign handles count up from their own start, apart from the base class's handle counter.
  const WindowHandle handle = nextForeign_++;
  foreign_[handle] = {width, height};
  return handle;
}

void HeadlessWindowDriver::DestroyForeignWindow(WindowHandle window) {
  // Erased first, so ForeignWindowSize no longer finds the parent while its children are
  // destroyed.
  foreign_.erase(window);
  for (WindowHandle child : ChildrenOfForeign(window)) {
    DestroyWindow(child);
  }
}

std::optional<TSize> HeadlessWindowDriver::ForeignWindowSize(WindowHandle window) {
  const auto found = foreign_.find(window);
  if (found == foreign_.end()) {
    return std::nullopt;
  }
  return found->second;
}

// Always succeeds and keeps clientSize as asked; a handle made again gets a fresh black screen.
bool HeadlessWindowDriver::CreateNativeWindow(const WindowInfo& info, TSize& clientSize) {
  screens_[info.Handle] = std::make_unique<Bitmap>(clientSize.Width, clientSize.Height, pfDevice);
  Bitmap& screen = *screens_[info.Handle];
  screen.GetCanvas().Brush.Color = clBlack;
  screen.GetCanvas().FillRect({0, 0, screen.Width(), screen.Height()});
  presents_[info.Handle];
  shown_[info.Handle] = false;
  return true;
}

// Screen and present log are kept, so a test can look at them after the window is gone.
void HeadlessWindowDriver::DestroyNativeWindow(WindowHandle window) { shown_[window] = false; }

void HeadlessWindowDriver::ShowNativeWindow(WindowHandle window, bool visible) {
  shown_[window] = visible;
}

void HeadlessWindowDriver::Present(WindowHandle window, const Bitmap& picture,
                                   std::span<const TRect> rects) {
  // at throws for a window never created.
  Bitmap& screen = *screens_.at(window);
  for (const TRect& rect : rects) {
    BitBlt(screen, rect.Left, rect.Top, rect.Width(), rect.Height(), picture, rect.Left, rect.Top);
  }
  presents_[window].emplace_back(rects.begin(), rects.end());
}

const Bitmap* HeadlessWindowDriver::Screen(WindowHandle window) const {
  const auto found = screens_.find(window);
  return found != screens_.end() ? found->second.get() : nullptr;
}

// operator[] inserts an empty log for an unknown window, which is why this is not const.
const std::vector<std::vector<TRect>>& HeadlessWindowDriver::Presents(WindowHandle window) {
  return presents_[window];
}

} // namespace kinovaly
