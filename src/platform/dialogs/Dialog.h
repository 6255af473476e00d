#pragma once
// The dialog manager, in place of the platform's: dialogs made from in-memory templates
// (DialogTemplate.h) as windows of the window layer, with push buttons, check boxes, static
// texts and horizontal scroll bars drawn in the classic desktop colours, the platform's
// dialog keyboard (Tab order, Enter for the default button, Esc as Cancel, Space on buttons
// and check boxes, arrows on a scroll bar) and its dialog units.
//
// A dialog is a top-level window; its controls are not windows of their own but parts of the
// dialog that the manager draws and gives input to. They are reached through the dialog and
// their id (SetDlgItemText, CheckDlgButton, ...), and a control's messages to its dialog carry
// its id where the platform passes the control's window.
//
// Messages to the dialog procedure: WM_INITDIALOG (wParam the id of the control that gets
// the focus, lParam the creation parameter), WM_COMMAND (wParam the control's id in the low
// word and the notification code, BN_CLICKED, in the high word; lParam 0) and WM_HSCROLL
// (wParam the scroll code in the low word and, for SB_THUMBTRACK and SB_THUMBPOSITION, the
// position in the high word; lParam the bar's id), besides the window messages of the dialog
// itself. What the procedure leaves (returns false for) gets the default processing: WM_CLOSE
// posts WM_COMMAND with IDCANCEL instead of destroying the dialog; the rest goes to the
// window layer's default processing, so Alt+F4 and the close box become WM_SYSCOMMAND with
// SC_CLOSE and then WM_CLOSE.

#include "Font.h"

#include "platform/win/MessageBox.h"
#include "platform/win/Window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace kinovaly {

inline constexpr unsigned WM_INITDIALOG = 0x0110;
inline constexpr unsigned WM_COMMAND = 0x0111;
inline constexpr unsigned WM_HSCROLL = 0x0114;

// WM_COMMAND's notification code of a button that was clicked.
inline constexpr unsigned BN_CLICKED = 0;

// WM_HSCROLL's scroll codes.
inline constexpr unsigned SB_LINELEFT = 0;
inline constexpr unsigned SB_LINERIGHT = 1;
inline constexpr unsigned SB_PAGELEFT = 2;
inline constexpr unsigned SB_PAGERIGHT = 3;
inline constexpr unsigned SB_THUMBPOSITION = 4;
inline constexpr unsigned SB_THUMBTRACK = 5;
inline constexpr unsigned SB_LEFT = 6;
inline constexpr unsigned SB_RIGHT = 7;
inline constexpr unsigned SB_ENDSCROLL = 8;

// Check states.
inline constexpr unsigned BST_UNCHECKED = 0;
inline constexpr unsigned BST_CHECKED = 1;

// The height of a horizontal scroll bar of the system's size, and the width of its arrows and
// its thumb, in pixels.
inline constexpr int SystemScrollBarSize = 16;

inline constexpr unsigned LowWord(WParam value) { return static_cast<unsigned>(value & 0xFFFF); }
inline constexpr unsigned HighWord(WParam value) {
  return static_cast<unsigned>((value >> 16) & 0xFFFF);
}
inline constexpr WParam MakeWParam(unsigned low, unsigned high) {
  return static_cast<WParam>((low & 0xFFFF) | ((high & 0xFFFF) << 16));
}

// A dialog procedure: true when it handled the message (the default processing is then
// skipped).
using DialogProc =
    std::function<bool(WindowHandle dialog, unsigned message, WParam wParam, LParam lParam)>;

// Like the platform's CreateDialogIndirectParam: makes the dialog of the template (the
// dialog's font, size and controls), sends WM_INITDIALOG, gives the focus to the first
// control with WS_TABSTOP, and shows the dialog when its style has WS_VISIBLE. The dialog is
// placed at the template's position, counted from the owner's client area (from the screen
// without an owner). Returns 0 when the template cannot be read, names a window class or a
// control class or kind this manager does not have (it has push buttons, automatic and plain
// check boxes, left-aligned statics and horizontal scroll bars), the font cannot be opened,
// the window cannot be made, or the procedure destroyed the dialog while it started; the
// reason goes to standard error.
WindowHandle CreateDialogIndirectParam(std::span<const std::uint8_t> dialogTemplate,
                                       WindowHandle owner, DialogProc proc, LParam initParam);

// Like the platform's IsDialogMessage: a message for the dialog is handled here (the dialog
// keys) or dispatched to it, and the result is true; a message for any other window is left
// alone (false), to the caller to dispatch or not.
bool IsDialogMessage(WindowHandle dialog, const Msg& msg);

// Dialog units to pixels by the dialog's base units: x values times the average character
// width / 4, y values times the font's height / 8 (MulDiv). False for no dialog.
bool MapDialogRect(WindowHandle dialog, TRect& rect);

// Texts in the ANSI code page. A static breaks its text into lines at CR, LF and CR LF and
// between words; '&' underlines the character after it ("&&" shows one '&') in buttons and
// statics without SS_NOPREFIX. Setting a text redraws the control. False for no control.
bool SetDlgItemText(WindowHandle dialog, int id, std::string_view text);
std::string GetDlgItemText(WindowHandle dialog, int id);

// The check state of a check box (BST_CHECKED or BST_UNCHECKED), which redraws it.
bool CheckDlgButton(WindowHandle dialog, int id, unsigned check);
unsigned IsDlgButtonChecked(WindowHandle dialog, int id);

// A scroll bar's range and position, as the platform's SetScrollRange and SetScrollPos of a
// scroll bar control: the position is kept within the range (a new range moves it in), and
// the bar is redrawn only when asked. A new bar's range is 0..0. SetDlgItemScrollPos returns
// the previous position, 0 for no bar.
bool SetDlgItemScrollRange(WindowHandle dialog, int id, int minimum, int maximum, bool redraw);
int SetDlgItemScrollPos(WindowHandle dialog, int id, int position, bool redraw);
int GetDlgItemScrollPos(WindowHandle dialog, int id);

// The control's rectangle in the dialog's client area, in pixels. A control's own client
// area is all of it, so a point of the dialog minus Left, Top is in the control's client
// coordinates. False for no control.
bool GetDlgItemRect(WindowHandle dialog, int id, TRect& rect);

// Like the platform's WM_SETFONT to a control: the control draws with the font from now on,
// and at once when asked to redraw.
bool SetDlgItemFont(WindowHandle dialog, int id, std::shared_ptr<const Font> font, bool redraw);

// The id of the control that has the keyboard focus, -1 for none.
int GetFocusedDlgItem(WindowHandle dialog);

// Like the platform's CreateFont with the height, the underline flag and a face in the ANSI
// code page (Font::Create).
std::shared_ptr<const Font> CreateFont(int height, bool underline, std::string_view face);

} // namespace kinovaly
