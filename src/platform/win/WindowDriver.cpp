/*
 * Keeps the state that every window driver shares (registered classes, window records with their
 * pictures, the posted and input queues, timers, the cursor counter, key states, the display
 * palette) and carries out the Window.h calls on it, reaching the real screen through calls such
 * as CreateNativeWindow, Present and WaitForInput. GetMessage hands out posted messages, then
 * input that PostInput fed in, then the quit code, then one due timer, and otherwise waits until
 * the earliest timer is due. Drawing goes through GetDC and ReleaseDC: the first GetDC of a window
 * starts recording touched rectangles on its picture, and the last ReleaseDC presents them if the
 * window is visible. A window destroyed while contexts are out leaves its picture in
 * orphanedPictures_ until they all come back.
 */
#include "WindowDriver.h"

#include "Keyboard.h"
#include "MessageBox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>

namespace kinovaly {

namespace {

// Handles of this process's windows lie above every X window id (which have 29 bits).
static_assert(sizeof(WindowHandle) >= 8, "window handles need 64 bits");
// Handles count up from here, so any nonzero handle below it is treated as a foreign window
// (CreateWindowEx, GetClientRect).
constexpr WindowHandle FirstOwnHandle = WindowHandle{1} << 32;

// Zeroes Width * 4 bytes of each row, reached through ScanLine, so it relies on 4 bytes per pixel.
void FillBlack(Bitmap& bitmap) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::memset(bitmap.ScanLine(y), 0, static_cast<std::size_t>(bitmap.Width()) * 4);
  }
}

// Edges may coincide, so equal rectangles contain each other; DropContained breaks that tie.
bool Contains(const TRect& outer, const TRect& inner) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom;
}

// Drops every rectangle that lies within another one, keeping the order of the rest.
void DropContained(std::vector<TRect>& rects) {
  // Quadratic in the count. Example: [A(0,0,10,10), B(2,2,5,5), C = A] gives [A], because B lies
  // in A and C equals the earlier A.
  std::vector<TRect> kept;
  kept.reserve(rects.size());
  for (std::size_t i = 0; i < rects.size(); ++i) {
    bool inside = false;
    for (std::size_t j = 0; j < rects.size() && !inside; ++j) {
      // Of two equal rectangles the first is kept.
      inside = j != i && Contains(rects[j], rects[i]) && (rects[j] != rects[i] || j < i);
    }
    if (!inside) {
      kept.push_back(rects[i]);
    }
  }
  rects.swap(kept);
}

} // namespace

// One window of this process. Class is shared so the procedure outlives both a re-registration and
// a destroy during its call; Destroying stops DestroyWindow from running twice; OpenContexts
// counts GetDC calls not yet released; Touched collects the rectangles drawn while they are out.
struct WindowDriver::WindowRecord {
  WindowHandle Handle = 0;
  std::shared_ptr<const WindowClass> Class;
  std::uint32_t Style = 0;
  WindowHandle Parent = 0;
  TPoint Position; // on the screen, in an own parent's client area, or in a foreign parent
  bool Visible = false;
  bool Destroying = false;
  std::unique_ptr<Bitmap> Picture;
  int OpenContexts = 0;
  std::vector<TRect> Touched;
};

// The desktop starts as an empty bitmap and is sized by the first GetDC(0).
WindowDriver::WindowDriver() : nextHandle_(FirstOwnHandle), desktop_(std::make_unique<Bitmap>()) {}

WindowDriver::~WindowDriver() = default;

// Erases each record before destroying its native window, taking the first entry until none is
// left.
void WindowDriver::DestroyAllWindows() {
  // No procedure is called: their owners may be gone already.
  timers_.clear();
  while (!windows_.empty()) {
    const WindowHandle window = windows_.begin()->first;
    windows_.erase(windows_.begin());
    DestroyNativeWindow(window);
  }
}

// Null for 0 and foreign handles, because no record is ever stored below FirstOwnHandle.
WindowDriver::WindowRecord* WindowDriver::Find(WindowHandle window) {
  const auto found = windows_.find(window);
  return found != windows_.end() ? found->second.get() : nullptr;
}

const WindowDriver::WindowRecord* WindowDriver::Find(WindowHandle window) const {
  const auto found = windows_.find(window);
  return found != windows_.end() ? found->second.get() : nullptr;
}

bool WindowDriver::RegisterClass(const WindowClass& windowClass) {
  if (!windowClass.Proc) {
    return false;
  }
  // Windows already made keep the old class through their shared pointer, so a replacement affects
  // only windows created later.
  classes_[windowClass.ClassName] = std::make_shared<const WindowClass>(windowClass);
  return true;
}

WindowHandle WindowDriver::CreateWindowEx(std::uint32_t exStyle, const std::string& className,
                                          const std::string& title, std::uint32_t style, int x,
                                          int y, int width, int height, WindowHandle parent) {
  const auto found = classes_.find(className);
  if (found == classes_.end() || width < 0 || height < 0 || width > MaxBitmapSide ||
      height > MaxBitmapSide) {
    return 0;
  }
  WindowInfo info;
  info.Style = style;
  info.ExStyle = exStyle;
  info.Title = title;
  info.Bounds = {x, y, x + width, y + height};
  info.Parent = parent;
  info.ArrowCursor = found->second->ArrowCursor;
  // A parent that is not ours must lie below FirstOwnHandle and have a size the driver can read,
  // or creation fails.
  if (parent != 0 && Find(parent) == nullptr) {
    if (parent >= FirstOwnHandle || !ForeignWindowSize(parent)) {
      return 0;
    }
    info.ForeignParent = true;
  }
  // The handle is used up even if native creation fails below, so handles are never reused.
  info.Handle = nextHandle_++;

  auto record = std::make_unique<WindowRecord>();
  record->Handle = info.Handle;
  record->Class = found->second;
  record->Style = style;
  record->Parent = parent;
  record->Position = {x, y};
  TSize client{width, height};
  try {
    if (!CreateNativeWindow(info, client)) {
      return 0;
    }
    // The picture is sized from client after the native call, not from width and height directly.
    record->Picture = std::make_unique<Bitmap>(client.Width, client.Height, pfDevice);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Window: %s\n", error.what());
    return 0;
  }
  FillBlack(*record->Picture);
  // The black start does not count as a modification of the picture.
  record->Picture->SetModified(false);
  const WindowHandle handle = info.Handle;
  // The record must be stored before WM_CREATE, since SendMessage finds the procedure through it.
  windows_.emplace(handle, std::move(record));

  if (SendMessage(handle, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(handle);
    return 0;
  }
  // The procedure may have destroyed the window while handling WM_CREATE, hence both IsWindow
  // checks.
  if ((style & WS_VISIBLE) != 0 && IsWindow(handle)) {
    ShowWindow(handle, SW_SHOW);
  }
  return IsWindow(handle) ? handle : 0;
}

bool WindowDriver::DestroyWindow(WindowHandle window) {
  WindowRecord* record = Find(window);
  if (record == nullptr) {
    return false;
  }
  // A nested call (from a WM_DESTROY handler, or a child reached twice) returns at once.
  if (record->Destroying) {
    return true;
  }
  record->Destroying = true;
  // As on the platform, the window disappears before it hears of its destruction (so that a
  // box shown from WM_DESTROY is not hidden behind it).
  ShowWindow(window, SW_HIDE);
  SendMessage(window, WM_DESTROY, 0, 0);
  // Handles are collected first because destroying a child erases it from windows_. Parent serves
  // both children and owned windows, so both go.
  std::vector<WindowHandle> children;
  for (const auto& [handle, child] : windows_) {
    if (child->Parent == window) {
      children.push_back(handle);
    }
  }
  for (WindowHandle child : children) {
    DestroyWindow(child);
  }
  std::erase_if(timers_, [window](const Timer& timer) { return timer.Window == window; });
  // Looked up again because the procedures run above may have changed the table.
  record = Find(window);
  if (record == nullptr) {
    return true;
  }
  // Canvases still handed out draw into this picture, so it is kept until ReleaseDC has counted
  // them all back; recording stops because Touched goes with the record.
  if (record->OpenContexts > 0) {
    record->Picture->GetCanvas().RecordTouchedAreas(nullptr);
    orphanedPictures_[window] = {std::move(record->Picture), record->OpenContexts};
  }
  // Only a non-child's Parent is an owner; a child's parent does not take the keyboard back.
  const WindowHandle owner = (record->Style & WS_CHILD) == 0 ? record->Parent : 0;
  windows_.erase(window);
  DestroyNativeWindow(window);
  // The owner of a window that goes (a dialog's) takes the keyboard back.
  if (const WindowRecord* ownerRecord = Find(owner);
      ownerRecord != nullptr && ownerRecord->Visible) {
    ActivateNativeWindow(owner);
  }
  return true;
}

bool WindowDriver::IsWindow(WindowHandle window) const { return Find(window) != nullptr; }

bool WindowDriver::ShowWindow(WindowHandle window, int command) {
  WindowRecord* record = Find(window);
  if (record == nullptr) {
    return false;
  }
  const bool wasVisible = record->Visible;
  // Any command other than SW_HIDE shows the window.
  const bool visible = command != SW_HIDE;
  if (visible != wasVisible) {
    record->Visible = visible;
    ShowNativeWindow(window, visible);
    if (visible) {
      // Windows keep their picture, so showing presents it whole; nothing is repainted.
      const TRect whole{0, 0, record->Picture->Width(), record->Picture->Height()};
      Present(window, *record->Picture, std::span<const TRect>(&whole, 1));
    }
  }
  return wasVisible;
}

bool WindowDriver::GetClientRect(WindowHandle window, TRect& rect) {
  if (const WindowRecord* record = Find(window)) {
    rect = {0, 0, record->Picture->Width(), record->Picture->Height()};
    return true;
  }
  if (window != 0 && window < FirstOwnHandle) {
    if (const std::optional<TSize> size = ForeignWindowSize(window)) {
      rect = {0, 0, size->Width, size->Height};
      return true;
    }
  }
  return false;
}

bool WindowDriver::SetWindowPos(WindowHandle window, int x, int y) {
  WindowRecord* record = Find(window);
  if (record == nullptr) {
    return false;
  }
  record->Position = {x, y};
  MoveNativeWindow(window, x, y);
  return true;
}

bool WindowDriver::GetWindowRect(WindowHandle window, TRect& rect) {
  const WindowRecord* record = Find(window);
  if (record == nullptr) {
    return false;
  }
  TPoint origin = record->Position;
  // The native origin wins when the driver knows it. Otherwise a child of our own window adds its
  // parent's rectangle, found recursively: parent at (100,50) and child at (10,20) give (110,70).
  // Owned windows and children of foreign windows keep Position as it is.
  if (const std::optional<TPoint> native = NativeWindowOrigin(window)) {
    origin = *native;
  } else if (TRect parent; (record->Style & WS_CHILD) != 0 && Find(record->Parent) != nullptr &&
                           GetWindowRect(record->Parent, parent)) {
    // A child lies in its parent's client area; an owned window is placed on the screen.
    origin = {origin.X + parent.Left, origin.Y + parent.Top};
  }
  rect = {origin.X, origin.Y, origin.X + record->Picture->Width(),
          origin.Y + record->Picture->Height()};
  return true;
}

std::int16_t WindowDriver::GetKeyState(unsigned virtualKey) const {
  // -128 sets the sign bit, so the value is negative while down; keys beyond keysDown_ read as up.
  return virtualKey < keysDown_.size() && keysDown_[virtualKey] ? std::int16_t{-128} : 0;
}

LResult WindowDriver::SendMessage(WindowHandle window, unsigned message, WParam wParam,
                                  LParam lParam) {
  const WindowRecord* record = Find(window);
  if (record == nullptr) {
    return 0;
  }
  // The class stays alive through the call, even if the procedure destroys its window.
  const std::shared_ptr<const WindowClass> windowClass = record->Class;
  return windowClass->Proc(window, message, wParam, lParam);
}

bool WindowDriver::PostMessage(WindowHandle window, unsigned message, WParam wParam,
                               LParam lParam) {
  // Window 0 is allowed through; the message reaches no procedure when dispatched.
  if (window != 0 && Find(window) == nullptr) {
    return false;
  }
  posted_.push_back({window, message, wParam, lParam, Now()});
  return true;
}

// quitCode_ holds at most one code: a second call before GetMessage takes it replaces the first,
// and only one WM_QUIT comes out.
void WindowDriver::PostQuitMessage(int exitCode) { quitCode_ = exitCode; }

void WindowDriver::PostInput(const Msg& msg) { input_.push_back(msg); }

bool WindowDriver::GetMessage(Msg& msg) {
  for (bool waited = false;; waited = true) {
    if (!waited) {
      // The first pass only polls; later passes wait until the earliest timer is due (or with an
      // empty value when there is no timer).
      WaitForInput(Now()); // take what the system already has, without waiting
    }
    if (!posted_.empty()) {
      msg = posted_.front();
      posted_.pop_front();
      return true;
    }
    if (!input_.empty()) {
      msg = input_.front();
      input_.pop_front();
      const bool keyDown = msg.Message == WM_KEYDOWN || msg.Message == WM_SYSKEYDOWN;
      const bool keyUp = msg.Message == WM_KEYUP || msg.Message == WM_SYSKEYUP;
      // Key state changes when the message is handed out, not when the key moved, which is why
      // GetKeyState lags the keyboard.
      if ((keyDown || keyUp) && msg.wParam < keysDown_.size()) {
        keysDown_[msg.wParam] = keyDown;
      }
      return true;
    }
    if (quitCode_) {
      msg = {0, WM_QUIT, static_cast<WParam>(*quitCode_), 0, Now()};
      quitCode_.reset();
      return false;
    }
    // Timers are looked at only when nothing else waits, so they never pile up behind input.
    if (TakeDueTimer(msg)) {
      return true;
    }
    WaitForInput(NextTimerDue());
  }
}

std::optional<std::uint64_t> WindowDriver::NextTimerDue() const {
  std::optional<std::uint64_t> next;
  for (const Timer& timer : timers_) {
    if (!next || timer.Due < *next) {
      next = timer.Due;
    }
  }
  return next;
}

bool WindowDriver::TakeDueTimer(Msg& msg) {
  const std::uint64_t now = Now();
  Timer* due = nullptr;
  for (Timer& timer : timers_) {
    // The earliest of the due timers wins; with equal due times the first in timers_ does.
    if (timer.Due <= now && (due == nullptr || timer.Due < due->Due)) {
      due = &timer;
    }
  }
  if (due == nullptr) {
    return false;
  }
  // On time: keep the cadence. Late (a slow handler, a stall): start afresh from now, so the
  // time lost is never made up with a burst of ticks.
  const std::uint64_t next = due->Due + due->Period;
  // Period 100, due 1000: at now 1030 the next due is 1100; at now 1250, 1100 has passed, so it
  // becomes 1350.
  due->Due = next > now ? next : now + due->Period;
  msg = {due->Window, WM_TIMER, due->Id, 0, now};
  return true;
}

bool WindowDriver::TranslateMessage(const Msg& msg) {
  if (msg.Message != WM_KEYDOWN && msg.Message != WM_SYSKEYDOWN) {
    return false;
  }
  // KeyCharacter gives 0 for keys that type nothing, which ends here.
  const char character = KeyCharacter(static_cast<unsigned>(msg.wParam));
  if (character == 0) {
    return false;
  }
  // Going to posted_, the character comes out of GetMessage before any input still queued; lParam
  // and time are those of the key.
  posted_.push_back({msg.Window, msg.Message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                     static_cast<unsigned char>(character), msg.lParam, msg.Time});
  return true;
}

LResult WindowDriver::DispatchMessage(const Msg& msg) {
  return SendMessage(msg.Window, msg.Message, msg.wParam, msg.lParam);
}

LResult WindowDriver::DefWindowProc(WindowHandle window, unsigned message, WParam wParam,
                                    LParam lParam) {
  switch (message) {
  case WM_CLOSE: DestroyWindow(window); return 0;
  case WM_SYSCOMMAND:
    // The low four bits are masked off, so SC_CLOSE with them set still closes.
    if ((wParam & 0xFFF0) == SC_CLOSE) {
      SendMessage(window, WM_CLOSE, 0, 0);
    }
    return 0;
  case WM_SYSKEYDOWN:
    // Alt+F4 runs the whole chain: SC_CLOSE, WM_CLOSE, then DestroyWindow.
    if (wParam == VK_F4 && (lParam & KF_ALTDOWN_BIT) != 0) {
      SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    return 0;
  case WM_NCACTIVATE:
  case WM_ERASEBKGND: return 1;
  default: return 0;
  }
}

std::uintptr_t WindowDriver::SetTimer(WindowHandle window, std::uintptr_t id, unsigned period) {
  if (Find(window) == nullptr) {
    return 0;
  }
  // A period of 0 becomes 10. Restarting counts the first tick from now, not from the old due
  // time.
  const std::uint64_t limited = std::clamp(period, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  const std::uint64_t due = Now() + limited;
  for (Timer& timer : timers_) {
    if (timer.Window == window && timer.Id == id) {
      timer.Period = limited;
      timer.Due = due;
      return id;
    }
  }
  timers_.push_back({window, id, limited, due});
  return id;
}

bool WindowDriver::KillTimer(WindowHandle window, std::uintptr_t id) {
  // False when no timer matched; the window itself is not looked up.
  return std::erase_if(timers_, [&](const Timer& timer) {
           return timer.Window == window && timer.Id == id;
         }) > 0;
}

int WindowDriver::ShowCursor(bool show) {
  const bool wasShown = CursorShown();
  // Callers see a change only on a crossing: from 0, one hide makes -1 and notifies; a second hide
  // makes -2 and does not.
  cursorCount_ += show ? 1 : -1;
  if (CursorShown() != wasShown) {
    CursorVisibilityChanged(CursorShown());
  }
  return cursorCount_;
}

Canvas* WindowDriver::GetDC(WindowHandle window) {
  if (window == 0) {
    const TSize screen = ScreenSize();
    // Only an empty desktop is sized and blackened, so a picture from SetDesktopPicture or an
    // earlier call is kept; no contexts are counted for it.
    if (desktop_->Empty() && screen.Width > 0 && screen.Height > 0) {
      desktop_->SetSize(screen.Width, screen.Height);
      FillBlack(*desktop_);
    }
    return &desktop_->GetCanvas();
  }
  WindowRecord* record = Find(window);
  if (record == nullptr) {
    return nullptr;
  }
  Canvas& canvas = record->Picture->GetCanvas();
  // Nested GetDC calls share one recording; only the first clears Touched and starts it.
  if (record->OpenContexts++ == 0) {
    record->Touched.clear();
    canvas.RecordTouchedAreas(&record->Touched);
  }
  return &canvas;
}

void WindowDriver::ReleaseDC(WindowHandle window) {
  // Orphans are checked first, as their windows no longer have records.
  if (const auto orphan = orphanedPictures_.find(window); orphan != orphanedPictures_.end()) {
    if (--orphan->second.OpenContexts == 0) {
      orphanedPictures_.erase(orphan);
    }
    return;
  }
  WindowRecord* record = Find(window);
  // Releases beyond the count are ignored; only the last one stops recording and presents.
  if (record == nullptr || record->OpenContexts == 0 || --record->OpenContexts > 0) {
    return;
  }
  record->Picture->GetCanvas().RecordTouchedAreas(nullptr);
  PresentTouched(*record);
}

void WindowDriver::PresentTouched(WindowRecord& record) {
  DropContained(record.Touched);
  // A hidden window's changes are dropped; ShowWindow presents the whole picture later.
  if (record.Visible && !record.Touched.empty()) {
    Present(record.Handle, *record.Picture, record.Touched);
  }
  record.Touched.clear();
}

void WindowDriver::SetDesktopPicture(const Bitmap& picture) {
  auto copy = std::make_unique<Bitmap>(picture.Width(), picture.Height(), pfDevice);
  // BitBlt converts the picture into the device format of the copy.
  BitBlt(*copy, 0, 0, picture.Width(), picture.Height(), picture, 0, 0);
  desktop_ = std::move(copy);
}

unsigned WindowDriver::RealizePalette(WindowHandle window, const Palette& palette) {
  if (Find(window) == nullptr) {
    return 0;
  }
  // The display palette only grows, with new entries black, so colours beyond this palette stay.
  // Example: display of 2 entries, palette of 4 whose first 2 match: entries 2 and 3 count if they
  // are not black.
  const std::size_t entries = std::min(palette.size(), MaxPaletteEntries);
  if (displayPalette_.size() < entries) {
    displayPalette_.resize(entries, clBlack);
  }
  unsigned changed = 0;
  for (std::size_t i = 0; i < entries; ++i) {
    if (displayPalette_[i] != palette[i]) {
      displayPalette_[i] = palette[i];
      ++changed;
    }
  }
  return changed;
}

int WindowDriver::ShowMessageBox(WindowHandle, const std::string& text, const std::string& caption,
                                 unsigned style) {
  // The window is ignored; the answer comes from AnswerMessageBoxOnStandardError.
  return AnswerMessageBoxOnStandardError(text, caption, style);
}

const Bitmap* WindowDriver::WindowPicture(WindowHandle window) const {
  const WindowRecord* record = Find(window);
  return record != nullptr ? record->Picture.get() : nullptr;
}

std::vector<WindowHandle> WindowDriver::TopLevelWindows() const {
  std::vector<WindowHandle> result;
  for (const auto& [handle, record] : windows_) {
    // Owned top-level windows count too; only WS_CHILD windows are left out.
    if ((record->Style & WS_CHILD) == 0) {
      result.push_back(handle);
    }
  }
  return result;
}

std::vector<WindowHandle> WindowDriver::ChildrenOfForeign(WindowHandle foreignParent) const {
  std::vector<WindowHandle> result;
  for (const auto& [handle, record] : windows_) {
    // Any Parent matches, whatever the style, so owned windows of that handle are listed as well.
    if (record->Parent == foreignParent) {
      result.push_back(handle);
    }
  }
  return result;
}

void WindowDriver::NotifyActivation(WindowHandle window, bool active) {
  // Activation begins with WM_ACTIVATEAPP and deactivation ends with it; a window destroyed midway
  // gets no further messages, since SendMessage finds no record.
  if (active) {
    SendMessage(window, WM_ACTIVATEAPP, 1, 0);
    SendMessage(window, WM_NCACTIVATE, 1, 0);
    SendMessage(window, WM_ACTIVATE, WA_ACTIVE, 0);
  } else {
    SendMessage(window, WM_NCACTIVATE, 0, 0);
    SendMessage(window, WM_ACTIVATE, WA_INACTIVE, 0);
    SendMessage(window, WM_ACTIVATEAPP, 0, 0);
  }
}

} // namespace kinovaly
