// The mouse and the keyboard in a dialog, as the platform's dialog manager and its controls
// handle them.
//
// Mouse: a button or check box is pressed while the left button is held on it and clicks when
// the button comes up over it; a scroll bar scrolls by a line or a page while an arrow or the
// track is held (again after a pause, then steadily), follows a dragged thumb, and ends each
// action with SB_ENDSCROLL. Statics let clicks through to the dialog.
//
// Keyboard: Tab and Shift+Tab step through the controls with WS_TABSTOP; Enter presses the
// focused push button, or the default one; Esc is Cancel; Space presses a button or check box
// (it clicks when the key comes up); the arrows scroll a focused scroll bar (Page Up and Down,
// Home and End too) and otherwise move the focus within the group of controls; Alt+F4 asks
// the dialog to close.

#include "DialogState.h"

#include "platform/win/Keyboard.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace kinovaly {

namespace {

// The pause before a held arrow or track repeats, and the pace after it, in milliseconds.
constexpr unsigned FirstRepeatDelay = 400;
constexpr unsigned RepeatDelay = 80;

bool Contains(const TRect& rect, TPoint point) {
  return point.X >= rect.Left && point.X < rect.Right && point.Y >= rect.Top &&
         point.Y < rect.Bottom;
}

DialogControl& At(DialogState& dialog, int index) {
  return dialog.Controls[static_cast<std::size_t>(index)];
}

// The control that takes the mouse at a point: statics let it through.
int ControlAt(const DialogState& dialog, TPoint point) {
  for (int index = 0; index < static_cast<int>(dialog.Controls.size()); ++index) {
    const DialogControl& control = dialog.Controls[static_cast<std::size_t>(index)];
    if (control.Kind != ControlKind::Static && Contains(control.Rect, point)) {
      return index;
    }
  }
  return -1;
}

// A button was clicked: an automatic check box ticks or clears itself, then the dialog hears
// of it.
void Click(DialogState& dialog, int index) {
  DialogControl& button = At(dialog, index);
  if (button.Kind == ControlKind::CheckBox && (button.Style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
    button.Checked = !button.Checked;
    PaintControl(dialog, index);
  }
  SendMessage(dialog.Handle, WM_COMMAND, MakeWParam(static_cast<unsigned>(button.Id), BN_CLICKED),
              0);
}

void SendScroll(DialogState& dialog, int index, unsigned code, int position = 0) {
  SendMessage(dialog.Handle, WM_HSCROLL, MakeWParam(code, static_cast<unsigned>(position)),
              At(dialog, index).Id);
}

ScrollPart PartAt(const ScrollBarLayout& layout, TPoint point) {
  if (Contains(layout.LeftArrow, point)) {
    return ScrollPart::LeftArrow;
  }
  if (Contains(layout.RightArrow, point)) {
    return ScrollPart::RightArrow;
  }
  if (layout.Thumb.IsEmpty() || !Contains(layout.Track, point)) {
    return ScrollPart::None; // no thumb: an empty range, or no room for it
  }
  if (Contains(layout.Thumb, point)) {
    return ScrollPart::Thumb;
  }
  return point.X < layout.Thumb.Left ? ScrollPart::PageLeft : ScrollPart::PageRight;
}

unsigned ScrollCode(ScrollPart part) {
  switch (part) {
  case ScrollPart::LeftArrow: return SB_LINELEFT;
  case ScrollPart::RightArrow: return SB_LINERIGHT;
  case ScrollPart::PageLeft: return SB_PAGELEFT;
  case ScrollPart::PageRight: return SB_PAGERIGHT;
  default: return SB_ENDSCROLL;
  }
}

// The position a thumb dragged to `thumbLeft` stands for.
int ThumbPosition(const DialogControl& bar, const ScrollBarLayout& layout, int thumbLeft) {
  const int room = layout.Track.Width() - SystemScrollBarSize;
  if (room <= 0) {
    return bar.Position;
  }
  const std::int64_t offset = std::clamp(thumbLeft - layout.Track.Left, 0, room);
  const std::int64_t span = std::int64_t{bar.Maximum} - bar.Minimum;
  return static_cast<int>(bar.Minimum + (offset * span + room / 2) / room);
}

void PressScrollBar(DialogState& dialog, int index, TPoint point) {
  DialogControl& bar = At(dialog, index);
  if (bar.TabStop()) {
    SetDialogFocus(dialog, index);
  }
  const ScrollBarLayout layout = LayOutScrollBar(bar);
  const ScrollPart part = PartAt(layout, point);
  dialog.Mouse = {index, part, point.X - layout.Thumb.Left, bar.Position, point};
  PaintControl(dialog, index);
  if (part != ScrollPart::Thumb && part != ScrollPart::None) {
    SendScroll(dialog, index, ScrollCode(part));
    SetTimer(dialog.Handle, ScrollRepeatTimer, FirstRepeatDelay);
  }
}

void ReleaseMouse(DialogState& dialog) {
  const MouseTracking held = dialog.Mouse;
  dialog.Mouse = {};
  DialogControl& control = At(dialog, held.Control);
  if (control.Kind == ControlKind::ScrollBar) {
    KillTimer(dialog.Handle, ScrollRepeatTimer);
    PaintControl(dialog, held.Control);
    if (held.Part == ScrollPart::Thumb) {
      SendScroll(dialog, held.Control, SB_THUMBPOSITION, held.TrackedPosition);
    }
    if (held.Part != ScrollPart::None) {
      SendScroll(dialog, held.Control, SB_ENDSCROLL);
    }
    return;
  }
  const bool clicked = control.Pushed;
  control.Pushed = false;
  PaintControl(dialog, held.Control);
  if (clicked) {
    Click(dialog, held.Control);
  }
}

void TrackMouse(DialogState& dialog, TPoint point) {
  dialog.Mouse.Point = point;
  DialogControl& control = At(dialog, dialog.Mouse.Control);
  if (control.Kind != ControlKind::ScrollBar) {
    const bool inside = Contains(control.Rect, point);
    if (inside != control.Pushed) {
      control.Pushed = inside;
      PaintControl(dialog, dialog.Mouse.Control);
    }
    return;
  }
  if (dialog.Mouse.Part != ScrollPart::Thumb) {
    return; // a held arrow or track repeats on its timer while the mouse stays on it
  }
  const int position =
      ThumbPosition(control, LayOutScrollBar(control), point.X - dialog.Mouse.ThumbGrab);
  if (position != dialog.Mouse.TrackedPosition) {
    dialog.Mouse.TrackedPosition = position;
    SendScroll(dialog, dialog.Mouse.Control, SB_THUMBTRACK, position);
  }
}

// The next control to take the focus from `from` in `step` direction among [first, last),
// wrapping around; -1 when none can.
int NextFocus(const DialogState& dialog, int from, int step, int first, int last, bool tabStops) {
  const int count = last - first;
  for (int k = 1; k <= count; ++k) {
    const int index = first + ((from - first + step * k) % count + count) % count;
    const DialogControl& control = dialog.Controls[static_cast<std::size_t>(index)];
    if (control.TakesFocus() && (!tabStops || control.TabStop())) {
      return index;
    }
  }
  return -1;
}

// The group of the control at `index`: from the control with WS_GROUP at or before it to the
// next one with WS_GROUP.
std::pair<int, int> GroupOf(const DialogState& dialog, int index) {
  int first = index;
  while (first > 0 && (dialog.Controls[static_cast<std::size_t>(first)].Style & WS_GROUP) == 0) {
    --first;
  }
  int last = index + 1;
  const int count = static_cast<int>(dialog.Controls.size());
  while (last < count && (dialog.Controls[static_cast<std::size_t>(last)].Style & WS_GROUP) == 0) {
    ++last;
  }
  return {first, last};
}

// The scroll code of a key on a focused scroll bar, or nothing.
std::optional<unsigned> ScrollKey(unsigned key) {
  switch (key) {
  case VK_LEFT:
  case VK_UP: return SB_LINELEFT;
  case VK_RIGHT:
  case VK_DOWN: return SB_LINERIGHT;
  case VK_PRIOR: return SB_PAGELEFT;
  case VK_NEXT: return SB_PAGERIGHT;
  case VK_HOME: return SB_LEFT;
  case VK_END: return SB_RIGHT;
  default: return std::nullopt;
  }
}

// A key going down on the control with the focus.
void ControlKeyDown(DialogState& dialog, int index, const Msg& msg) {
  DialogControl& control = At(dialog, index);
  const auto key = static_cast<unsigned>(msg.wParam);
  if (control.Kind == ControlKind::ScrollBar) {
    if (const std::optional<unsigned> code = ScrollKey(key)) {
      dialog.KeyHeld = index;
      SendScroll(dialog, index, *code);
    }
    return;
  }
  const bool repeat = (msg.lParam & KF_REPEAT_BIT) != 0;
  if (key == VK_SPACE && !repeat && dialog.Mouse.Control < 0) {
    control.Pushed = true;
    dialog.KeyHeld = index;
    PaintControl(dialog, index);
  }
}

void ControlKeyUp(DialogState& dialog, int index, const Msg& msg) {
  DialogControl& control = At(dialog, index);
  const auto key = static_cast<unsigned>(msg.wParam);
  if (dialog.KeyHeld != index) {
    return;
  }
  if (control.Kind == ControlKind::ScrollBar) {
    if (ScrollKey(key)) {
      dialog.KeyHeld = -1;
      SendScroll(dialog, index, SB_ENDSCROLL);
    }
    return;
  }
  if (key == VK_SPACE) {
    dialog.KeyHeld = -1;
    control.Pushed = false;
    PaintControl(dialog, index);
    Click(dialog, index);
  }
}

bool IsArrow(unsigned key) {
  return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
}

} // namespace

void SetDialogFocus(DialogState& dialog, int index) {
  const int previous = dialog.Focus;
  if (index == previous) {
    return;
  }
  if (dialog.KeyHeld >= 0) { // a key held on the control that loses the focus does nothing
    At(dialog, dialog.KeyHeld).Pushed = false;
    dialog.KeyHeld = -1;
  }
  dialog.Focus = index;
  for (int k = 0; k < static_cast<int>(dialog.Controls.size()); ++k) {
    if (k == previous || k == index || At(dialog, k).IsPushButton()) {
      PaintControl(dialog, k); // the old and new focus, and the default frame that may move
    }
  }
}

bool HandleDialogMouse(DialogState& dialog, unsigned message, WParam, LParam lParam) {
  const TPoint point = MousePosition(lParam);
  if (dialog.Mouse.Control >= 0) {
    if (message == WM_MOUSEMOVE) {
      TrackMouse(dialog, point);
    } else if (message == WM_LBUTTONUP) {
      TrackMouse(dialog, point);
      ReleaseMouse(dialog);
    }
    return true;
  }
  const int index = ControlAt(dialog, point);
  if (index < 0) {
    return false; // the dialog's own area
  }
  if (message != WM_LBUTTONDOWN) {
    return true; // other mouse input on a control does nothing
  }
  DialogControl& control = At(dialog, index);
  if (control.Kind == ControlKind::ScrollBar) {
    PressScrollBar(dialog, index, point);
    return true;
  }
  SetDialogFocus(dialog, index);
  dialog.Mouse = {index, ScrollPart::None, 0, 0, point};
  control.Pushed = true;
  PaintControl(dialog, index);
  return true;
}

void HandleScrollRepeat(DialogState& dialog) {
  const MouseTracking& held = dialog.Mouse;
  if (held.Control < 0 || held.Part == ScrollPart::Thumb || held.Part == ScrollPart::None) {
    KillTimer(dialog.Handle, ScrollRepeatTimer);
    return;
  }
  SetTimer(dialog.Handle, ScrollRepeatTimer, RepeatDelay);
  // The track repeats until the thumb reaches the mouse; an arrow while the mouse is on it.
  if (PartAt(LayOutScrollBar(At(dialog, held.Control)), held.Point) == held.Part) {
    SendScroll(dialog, held.Control, ScrollCode(held.Part));
  }
}

bool HandleDialogKey(DialogState& dialog, const Msg& msg) {
  const auto key = static_cast<unsigned>(msg.wParam);
  const int focus = dialog.Focus;
  const bool onScrollBar = focus >= 0 && At(dialog, focus).Kind == ControlKind::ScrollBar;
  if (msg.Message == WM_KEYDOWN) {
    if (key == VK_TAB) {
      const int count = static_cast<int>(dialog.Controls.size());
      const int step = GetKeyState(VK_SHIFT) < 0 ? -1 : 1;
      const int next =
          NextFocus(dialog, focus < 0 ? (step > 0 ? -1 : count) : focus, step, 0, count, true);
      if (next >= 0 && count > 0) {
        SetDialogFocus(dialog, next);
      }
      return true;
    }
    if (key == VK_RETURN) {
      const bool onPushButton = focus >= 0 && At(dialog, focus).IsPushButton();
      const int id = onPushButton ? At(dialog, focus).Id : dialog.DefaultId;
      SendMessage(dialog.Handle, WM_COMMAND, MakeWParam(static_cast<unsigned>(id), BN_CLICKED), 0);
      return true;
    }
    if (key == VK_ESCAPE) {
      SendMessage(dialog.Handle, WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0);
      return true;
    }
    if (IsArrow(key) && !onScrollBar && focus >= 0) {
      const auto [first, last] = GroupOf(dialog, focus);
      const int step = key == VK_RIGHT || key == VK_DOWN ? 1 : -1;
      if (const int next = NextFocus(dialog, focus, step, first, last, false); next >= 0) {
        SetDialogFocus(dialog, next);
      }
      return true;
    }
  }
  if (focus < 0) {
    return false; // the dialog itself has the keyboard
  }
  switch (msg.Message) {
  case WM_KEYDOWN: ControlKeyDown(dialog, focus, msg); return true;
  case WM_KEYUP: ControlKeyUp(dialog, focus, msg); return true;
  case WM_SYSKEYDOWN:
    // A control passes Alt+F4 on to its top-level window.
    if (key == VK_F4 && (msg.lParam & KF_ALTDOWN_BIT) != 0) {
      SendMessage(dialog.Handle, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    return true;
  case WM_SYSKEYUP:
  case WM_CHAR:
  case WM_SYSCHAR: return true;
  default: return false;
  }
}

} // namespace kinovaly
