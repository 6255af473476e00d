#pragma once
// What the dialog manager keeps of each dialog: its procedure, font, base units and controls,
// which control has the focus and what the mouse or a key is holding down. Shared by the
// files of the manager (creation, painting, input); not part of its interface.

#include "Dialog.h"
#include "DialogTemplate.h"

#include "platform/win/WindowDriver.h"

#include <memory>
#include <string>
#include <vector>

namespace kinovaly {

enum class ControlKind { PushButton, CheckBox, Static, ScrollBar };

// The parts of a horizontal scroll bar.
enum class ScrollPart { None, LeftArrow, PageLeft, Thumb, PageRight, RightArrow };

struct DialogControl {
  int Id = 0;
  ControlKind Kind = ControlKind::Static;
  std::uint32_t Style = 0;
  TRect Rect;       // in the dialog's client area
  std::string Text; // UTF-8
  std::shared_ptr<const Font> ControlFont;
  bool Checked = false; // check boxes
  int Minimum = 0;      // scroll bars: range and position
  int Maximum = 0;
  int Position = 0;
  bool Pushed = false; // a button drawn pressed (mouse or Space held on it)

  bool TabStop() const { return (Style & WS_TABSTOP) != 0; }
  bool TakesFocus() const { return Kind != ControlKind::Static; }
  bool IsPushButton() const { return Kind == ControlKind::PushButton; }
};

// What the mouse holds down on a control.
struct MouseTracking {
  int Control = -1; // index; -1: nothing held
  ScrollPart Part = ScrollPart::None;
  int ThumbGrab = 0; // where the thumb was taken, from its left edge
  int TrackedPosition = 0;
  TPoint Point; // where the mouse was last seen, in the dialog's client area
};

struct DialogState {
  WindowHandle Handle = 0;
  const WindowDriver* Driver = nullptr; // whose window it is
  DialogProc Proc;
  std::shared_ptr<const Font> DialogFont;
  int BaseUnitX = 0; // the font's average character width
  int BaseUnitY = 0; // the font's height
  std::vector<DialogControl> Controls;
  int Focus = -1;    // index of the control with the focus
  int DefaultId = 1; // the button Enter presses when the focus is on no push button (IDOK)
  MouseTracking Mouse;
  int KeyHeld = -1; // a button with Space held down on it, or a scroll bar with a key down

  DialogControl* Find(int id);
  int IndexOf(int id) const;
};

// The dialog of a window, kept alive by the caller while it works on it; nullptr when the
// window is no dialog.
std::shared_ptr<DialogState> FindDialog(WindowHandle dialog);

// Painting (DialogPainting.cpp).
void PaintDialog(DialogState& dialog);
void PaintControl(DialogState& dialog, int index);
// The parts of a scroll bar along its width: the arrows, the track and the thumb.
struct ScrollBarLayout {
  int ArrowWidth = 0;
  TRect LeftArrow, RightArrow, Track, Thumb; // Thumb empty when the bar shows none
};
ScrollBarLayout LayOutScrollBar(const DialogControl& bar);
// Whether a push button shows the default frame: the focused push button, or the default one
// while the focus is on no push button.
bool ShowsDefaultFrame(const DialogState& dialog, int index);

// Input (DialogInput.cpp).
bool HandleDialogMouse(DialogState& dialog, unsigned message, WParam wParam, LParam lParam);
bool HandleDialogKey(DialogState& dialog, const Msg& msg);
void HandleScrollRepeat(DialogState& dialog);
// Moves the focus and redraws what changes.
void SetDialogFocus(DialogState& dialog, int index);
// The id of the dialog's repeat timer of a held scroll bar.
inline constexpr std::uintptr_t ScrollRepeatTimer = 0xD1A10001;

} // namespace kinovaly
