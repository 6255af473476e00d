// Dialogs made from templates, the window procedure they share, and the calls on their
// controls.

#include "DialogState.h"
#include "DialogTemplate.h"

#include "platform/core/AnsiText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

namespace kinovaly {

namespace {

constexpr const char* DialogClassName = "KinovalyDialog";

// Every live dialog's state, keyed by its window handle; each entry's shared ownership lets a
// caller keep using a state after its entry has been erased.
std::map<WindowHandle, std::shared_ptr<DialogState>>& Dialogs() {
  static std::map<WindowHandle, std::shared_ptr<DialogState>> dialogs;
  return dialogs;
}

// Takes every message code from WM_MOUSEMOVE through WM_MBUTTONUP as mouse input for
// HandleDialogMouse.
bool IsMouseMessage(unsigned message) { return message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP; }

// The default processing of dialogs: the mouse on a control is the control's, WM_CLOSE means
// Cancel, the rest is the window layer's.
LResult DialogWindowProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
  // This local copy keeps the state alive to the end of the call, even after WM_DESTROY erases the
  // entry below.
  const std::shared_ptr<DialogState> dialog = FindDialog(window);
  if (!dialog) {
    return DefWindowProc(window, message, wParam, lParam);
  }
  // The scroll repeat timer is consumed here, so the dialog procedure never sees it.
  if (message == WM_TIMER && wParam == ScrollRepeatTimer) {
    HandleScrollRepeat(*dialog);
    return 0;
  }
  // Mouse input on a control, or any mouse input while a press is held, stops here; only mouse
  // input on the dialog's own area reaches the procedure.
  if (IsMouseMessage(message) && HandleDialogMouse(*dialog, message, wParam, lParam)) {
    return 0;
  }
  // An empty procedure counts as handling nothing, so every message then gets the default
  // processing.
  const bool handled = dialog->Proc && dialog->Proc(window, message, wParam, lParam);
  // The entry is erased only after the procedure has seen WM_DESTROY, so calls it makes then still
  // find the dialog.
  if (message == WM_DESTROY) {
    Dialogs().erase(window);
  }
  if (handled) {
    return 1;
  }
  // Posted rather than sent, so the Cancel command arrives after this WM_CLOSE returns; the window
  // is left for the procedure to end.
  if (message == WM_CLOSE) {
    PostMessage(window, WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// Reports why a dialog was not made and returns the 0 handle, so each failure in
// CreateDialogIndirectParam is a single return.
WindowHandle Refuse(const char* reason) {
  std::fprintf(stderr, "Dialog: %s\n", reason);
  return 0;
}

// The atom of a predefined class named in a template, 0 for any other name.
std::uint16_t AtomOfClassName(const std::u16string& name) {
  // Compares without case: "BUTTON" becomes "button" and gives ButtonClassAtom. Any character
  // outside ASCII becomes '?', so such a name never matches.
  std::string lower;
  for (const char16_t c : name) {
    lower += c < 0x80 ? static_cast<char>(std::tolower(static_cast<int>(c))) : '?';
  }
  return lower == "button"      ? ButtonClassAtom
         : lower == "static"    ? StaticClassAtom
         : lower == "scrollbar" ? ScrollBarClassAtom
                                : 0;
}

// The kind of control an item makes, or nothing for one this manager does not have.
std::optional<ControlKind> KindOf(const DialogItemTemplate& item) {
  // A numeric atom in the template wins; the class name is looked at only when the atom is 0.
  const std::uint16_t atom = item.ClassAtom != 0 ? item.ClassAtom : AtomOfClassName(item.ClassName);
  switch (atom) {
  case ButtonClassAtom:
    // Only these four button types are accepted; any other button style makes the whole dialog
    // refused.
    switch (item.Style & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON: return ControlKind::PushButton;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX: return ControlKind::CheckBox;
    default: return std::nullopt;
    }
  case StaticClassAtom:
    return (item.Style & SS_TYPEMASK) == SS_LEFT ? std::optional(ControlKind::Static)
                                                 : std::nullopt;
  case ScrollBarClassAtom:
    // Any SBS_VERT bit rejects the bar, as only horizontal bars are drawn.
    return (item.Style & SBS_VERT) == 0 ? std::optional(ControlKind::ScrollBar) : std::nullopt;
  default: return std::nullopt;
  }
}

// Left and top are mapped, then width and height separately, and added. With BaseUnitX 6 and
// BaseUnitY 13, x 8 and y 16 give left 12 and top 26.
TRect MapRect(const DialogState& dialog, int x, int y, int width, int height) {
  const int left = MulDiv(x, dialog.BaseUnitX, 4);
  const int top = MulDiv(y, dialog.BaseUnitY, 8);
  return {left, top, left + MulDiv(width, dialog.BaseUnitX, 4),
          top + MulDiv(height, dialog.BaseUnitY, 8)};
}

DialogControl MakeControl(const DialogState& dialog, const DialogItemTemplate& item,
                          ControlKind kind) {
  DialogControl control;
  control.Id = item.Id;
  control.Kind = kind;
  control.Style = item.Style;
  control.Rect = MapRect(dialog, item.X, item.Y, item.Width, item.Height);
  // Texts are kept in UTF-8; SetDlgItemText and GetDlgItemText convert to and from ANSI.
  control.Text = Utf16ToUtf8(item.Text);
  if (kind == ControlKind::ScrollBar) {
    // An aligned bar takes the system's height at the top or bottom of its rectangle.
    if ((item.Style & SBS_TOPALIGN) != 0) {
      control.Rect.Bottom = control.Rect.Top + SystemScrollBarSize;
    } else if ((item.Style & SBS_BOTTOMALIGN) != 0) {
      control.Rect.Top = control.Rect.Bottom - SystemScrollBarSize;
    }
  }
  return control;
}

} // namespace

// The pointer points into Controls, so it stays valid only while that vector is not resized.
DialogControl* DialogState::Find(int id) {
  const int index = IndexOf(id);
  return index >= 0 ? &Controls[static_cast<std::size_t>(index)] : nullptr;
}

int DialogState::IndexOf(int id) const {
  for (std::size_t index = 0; index < Controls.size(); ++index) {
    // Only the low 16 bits of the id count, so id 0x10005 finds control 5; with duplicate ids the
    // first control wins.
    if (Controls[index].Id == (id & 0xFFFF)) {
      return static_cast<int>(index);
    }
  }
  return -1;
}

// An entry is returned only while its window exists under the driver it was made with; otherwise
// every call below answers as it does for no dialog.
std::shared_ptr<DialogState> FindDialog(WindowHandle dialog) {
  const auto found = Dialogs().find(dialog);
  // A handle of another driver's window (a test's earlier driver) names no dialog here.
  if (found == Dialogs().end() || found->second->Driver != &CurrentWindowDriver() ||
      !IsWindow(dialog)) {
    return nullptr;
  }
  return found->second;
}

WindowHandle CreateDialogIndirectParam(std::span<const std::uint8_t> dialogTemplate,
                                       WindowHandle owner, DialogProc proc, LParam initParam) {
  // The template is read before any state is made, so a refusal leaves nothing behind.
  const std::optional<DialogTemplateContents> contents = ReadDialogTemplate(dialogTemplate);
  if (!contents) {
    return Refuse("the dialog template cannot be read");
  }
  if (contents->HasMenu || !contents->StandardClass) {
    return Refuse("dialogs with a menu or a window class of their own are not supported");
  }
  auto dialog = std::make_shared<DialogState>();
  dialog->Proc = std::move(proc);
  // With DS_SETFONT the height is the negative pixel height of the point size: 9 points at 96
  // pixels per inch gives -12.
  const bool hasFont = (contents->Style & DS_SETFONT) != 0;
  dialog->DialogFont =
      Font::Create(hasFont ? -MulDiv(contents->PointSize, ScreenPixelsPerInch, 72) : 0, false,
                   hasFont ? Utf16ToUtf8(contents->FaceName) : std::string());
  if (!dialog->DialogFont) {
    return Refuse("the dialog's font cannot be opened");
  }
  // The base units must be set before the items are read, because MakeControl maps each item's
  // rectangle with them.
  dialog->BaseUnitX = dialog->DialogFont->AverageCharWidth();
  dialog->BaseUnitY = dialog->DialogFont->Height();

  bool defaultFound = false;
  // One unsupported item refuses the whole dialog; no window exists yet, so there is nothing to
  // destroy.
  for (const DialogItemTemplate& item : contents->Items) {
    const std::optional<ControlKind> kind = KindOf(item);
    if (!kind) {
      return Refuse("the template has a control of a kind this dialog manager does not have");
    }
    dialog->Controls.push_back(MakeControl(*dialog, item, *kind));
    // Only the first BS_DEFPUSHBUTTON becomes the default that Enter presses; later ones act as
    // plain push buttons.
    if (*kind == ControlKind::PushButton && (item.Style & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
        !defaultFound) {
      dialog->DefaultId = item.Id;
      defaultFound = true;
    }
  }

  // The frame is moved by the owner's GetWindowRect origin. Template x 10 and y 8 with base units
  // 6 and 13 map to 15 and 13, so an owner at 100, 50 puts the dialog at 115, 63. Without an
  // owner, or if GetWindowRect fails, the mapped position is used as it is.
  TRect frame = MapRect(*dialog, contents->X, contents->Y, contents->Width, contents->Height);
  if (TRect ownerRect; owner != 0 && GetWindowRect(owner, ownerRect)) {
    frame = {frame.Left + ownerRect.Left, frame.Top + ownerRect.Top, frame.Right + ownerRect.Left,
             frame.Bottom + ownerRect.Top};
  }
  WindowClass dialogClass;
  dialogClass.ClassName = DialogClassName;
  dialogClass.Proc = DialogWindowProc;
  dialogClass.ArrowCursor = true;
  RegisterClass(dialogClass); // into the driver in force, which may have changed since
  // The window is made hidden, so WM_INITDIALOG and the first paint happen before it is shown at
  // the end; the caption goes from UTF-16 through UTF-8 to ANSI.
  const WindowHandle handle = CreateWindowEx(
      contents->ExStyle, DialogClassName, Utf8ToAnsi(Utf16ToUtf8(contents->Caption)),
      contents->Style & ~WS_VISIBLE, frame.Left, frame.Top, frame.Width(), frame.Height(), owner);
  if (handle == 0) {
    return Refuse("the dialog's window cannot be made");
  }
  // The dialog is registered before WM_INITDIALOG, so the procedure's calls such as SetDlgItemText
  // during it find the dialog.
  dialog->Handle = handle;
  dialog->Driver = &CurrentWindowDriver();
  Dialogs()[handle] = dialog;

  int firstTabStop = -1;
  // Stops at the first control that takes the focus and has WS_TABSTOP; each other control sets
  // firstTabStop back to -1, which keeps the loop going.
  for (int index = 0; index < static_cast<int>(dialog->Controls.size()) && firstTabStop < 0;
       ++index) {
    const DialogControl& control = dialog->Controls[static_cast<std::size_t>(index)];
    firstTabStop = control.TakesFocus() && control.TabStop() ? index : -1;
  }
  const WParam focusId =
      firstTabStop >= 0
          ? static_cast<WParam>(dialog->Controls[static_cast<std::size_t>(firstTabStop)].Id)
          : 0;
  SendMessage(handle, WM_INITDIALOG, focusId, initParam);
  // If the procedure destroyed the window, its WM_DESTROY has already erased the entry.
  if (!IsWindow(handle)) {
    return 0; // the procedure ended the dialog before it showed
  }
  // The focus is set only after WM_INITDIALOG returns, then the whole dialog is drawn.
  dialog->Focus = firstTabStop;
  PaintDialog(*dialog);
  if ((contents->Style & WS_VISIBLE) != 0) {
    ShowWindow(handle, SW_SHOW);
  }
  return handle;
}

// Since controls are not windows, all keyboard input for them arrives addressed to the dialog
// itself.
bool IsDialogMessage(WindowHandle dialog, const Msg& msg) {
  if (msg.Window != dialog || dialog == 0) {
    return false;
  }
  const std::shared_ptr<DialogState> state = FindDialog(dialog);
  if (!state) {
    return false;
  }
  // Keys that HandleDialogKey declines, and every message that is not a key, are dispatched; the
  // result is true for both.
  const bool key = msg.Message >= WM_KEYDOWN && msg.Message <= WM_SYSCHAR;
  if (!key || !HandleDialogKey(*state, msg)) {
    DispatchMessage(msg);
  }
  return true;
}

// Maps all four edges as coordinates, unlike MapRect, which maps a width and a height. {0, 0, 40,
// 16} with base units 6 and 13 becomes {0, 0, 60, 26}.
bool MapDialogRect(WindowHandle dialog, TRect& rect) {
  const std::shared_ptr<DialogState> state = FindDialog(dialog);
  if (!state) {
    return false;
  }
  rect = {MulDiv(rect.Left, state->BaseUnitX, 4), MulDiv(rect.Top, state->BaseUnitY, 8),
          MulDiv(rect.Right, state->BaseUnitX, 4), MulDiv(rect.Bottom, state->BaseUnitY, 8)};
  return true;
}

bool SetDlgItemText(WindowHandle dialog, int id, std::string_view text) {
  const std::shared_ptr<DialogState> state = FindDialog(dialog);
  DialogControl* control = state ? state->Find(id) : nullptr;
  if (control == nullptr) {
    return false;
  }
  control->Text = AnsiToUtf8(text);
  PaintControl(*state, state->IndexOf(id));
  return true;
}

// An empty string comes back both for a missing control and for an empty text.
std::string GetDlgItemText(WindowHandle dialog, int id) {
  const std::shared_ptr<DialogState> state = FindDialog(dialog);
  const DialogControl* control = state ? state->Find(id) : nullptr;
  return control != nullptr ? Utf8ToAnsi(control->Text) : std::string();
}

// Only check boxes accept this. Any value other than BST_CHECKED clears the box, so 2 unchecks it.
bool CheckDlgButton(WindowHandle dialog, int id, unsigned check) {
  const std::shared_ptr<DialogState> state = FindDialog(dialog);
  DialogControl* control = state ? state->Find(id) : nullptr;
  if (control == nullptr || control->Kind != ControlKind::CheckBox) {
    return false;
  }
  control->Checked = check == BST_CHECKED;
  PaintControl(*state, state->IndexOf(id));
  return true;
}

unsigned IsDlgButtonChecked(WindowHandle dialog, int id) {
  const std::shared_ptr<DialogState> state = FindDialog(dialog);
  const DialogControl* control = state ? state->Find(id) : nullptr;
  return control != nullptr && control->Checked ? BST_CHECKED : BST_UNCHECKED;
}

namespace {

// Null for no dialog, no control with that id, or a control that is not a scroll bar.
DialogControl* FindScrollBar(const std::shared_ptr<DialogState>& state, int id) {
  DialogControl* control = state ? state->Find(id) : nullptr;
  return control != nullptr && control->Kind == ControlKind::ScrollBar ? control : nullptr;
}

} // namespace

bool SetDlgItemScrollRange(WindowHandle dialog, int id, int minimum, int maximum, bool redraw) {
  const std::shared_ptr<DialogState> state = FindDialog(dialog);
  DialogControl* bar = FindScrollBar(state, id);
  if (bar == nullptr) {
    return false;
  }
  bar->Minimum = minimum;
  // A maximum below the minimum is raised to it, so 10..5 becomes 10..10; the position is moved
  // into the range at once, even when the drawing waits.
  bar->Maximum = std::max(minimum, maximum);
  bar->Position = std::clamp(bar->Position, bar->Minimum, bar->Maximum);
  if (redraw) {
    PaintControl(*state, state->IndexOf(id));
  }
  return true;
}

int SetDlgItemScrollPos(WindowHandle dialog, int id, int position, bool redraw) {
  const std::shared_ptr<DialogState> state = FindDialog(dialog);
  DialogControl* bar = FindScrollBar(state, id);
  if (bar == nullptr) {
    return 0;
  }
  const int previous = bar->Position;
  // Range 0..100 and position 150 store 100; the returned previous value was already within the
  // old range.
  bar->Position = std::clamp(position, bar->Minimum, bar->Maximum);
  if (redraw) {
    PaintControl(*state, state->IndexOf(id));
  }
  return previous;
}

// 0 comes back both for no bar and for a bar at position 0.
int GetDlgItemScrollPos(WindowHandle dialog, int id) {
  const DialogControl* bar = FindScrollBar(FindDialog(dialog), id);
  return bar != nullptr ? bar->Position : 0;
}

bool GetDlgItemRect(WindowHandle dialog, int id, TRect& rect) {
  const std::shared_ptr<DialogState> state = FindDialog(dialog);
  const DialogControl* control = state ? state->Find(id) : nullptr;
  if (control == nullptr) {
    return false;
  }
  rect = control->Rect;
  return true;
}

bool SetDlgItemFont(WindowHandle dialog, int id, std::shared_ptr<const Font> font, bool redraw) {
  const std::shared_ptr<DialogState> state = FindDialog(dialog);
  DialogControl* control = state ? state->Find(id) : nullptr;
  if (control == nullptr) {
    return false;
  }
  // The shared pointer keeps the font alive for as long as the control holds it.
  control->ControlFont = std::move(font);
  if (redraw) {
    PaintControl(*state, state->IndexOf(id));
  }
  return true;
}

int GetFocusedDlgItem(WindowHandle dialog) {
  const std::shared_ptr<DialogState> state = FindDialog(dialog);
  if (!state || state->Focus < 0) {
    return -1;
  }
  // Focus holds a control's index; the caller gets that control's id.
  return state->Controls[static_cast<std::size_t>(state->Focus)].Id;
}

std::shared_ptr<const Font> CreateFont(int height, bool underline, std::string_view face) {
  return Font::Create(height, underline, AnsiToUtf8(face));
}

} // namespace kinovaly
