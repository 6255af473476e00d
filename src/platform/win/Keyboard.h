#pragma once
// Virtual-key codes with the platform's values, and the character a key types.

#include "Window.h"

#include <cstdint>

namespace kinovaly {

inline constexpr unsigned VK_BACK = 0x08;
inline constexpr unsigned VK_TAB = 0x09;
inline constexpr unsigned VK_RETURN = 0x0D;
inline constexpr unsigned VK_SHIFT = 0x10;
inline constexpr unsigned VK_CONTROL = 0x11;
inline constexpr unsigned VK_MENU = 0x12; // Alt
inline constexpr unsigned VK_PAUSE = 0x13;
inline constexpr unsigned VK_CAPITAL = 0x14;
inline constexpr unsigned VK_ESCAPE = 0x1B;
inline constexpr unsigned VK_SPACE = 0x20;
inline constexpr unsigned VK_PRIOR = 0x21;
inline constexpr unsigned VK_NEXT = 0x22;
inline constexpr unsigned VK_END = 0x23;
inline constexpr unsigned VK_HOME = 0x24;
inline constexpr unsigned VK_LEFT = 0x25;
inline constexpr unsigned VK_UP = 0x26;
inline constexpr unsigned VK_RIGHT = 0x27;
inline constexpr unsigned VK_DOWN = 0x28;
inline constexpr unsigned VK_INSERT = 0x2D;
inline constexpr unsigned VK_DELETE = 0x2E;
// '0'..'9' and 'A'..'Z' are their own codes.
inline constexpr unsigned VK_LWIN = 0x5B;
inline constexpr unsigned VK_RWIN = 0x5C;
inline constexpr unsigned VK_NUMPAD0 = 0x60; // to VK_NUMPAD9 = 0x69
inline constexpr unsigned VK_MULTIPLY = 0x6A;
inline constexpr unsigned VK_ADD = 0x6B;
inline constexpr unsigned VK_SUBTRACT = 0x6D;
inline constexpr unsigned VK_DECIMAL = 0x6E;
inline constexpr unsigned VK_DIVIDE = 0x6F;
inline constexpr unsigned VK_F1 = 0x70; // to VK_F12 = 0x7B
inline constexpr unsigned VK_F4 = 0x73;
inline constexpr unsigned VK_F10 = 0x79;
inline constexpr unsigned VK_NUMLOCK = 0x90;
inline constexpr unsigned VK_SCROLL = 0x91;
inline constexpr unsigned VK_OEM_1 = 0xBA;      // ;
inline constexpr unsigned VK_OEM_PLUS = 0xBB;   // =
inline constexpr unsigned VK_OEM_COMMA = 0xBC;  // ,
inline constexpr unsigned VK_OEM_MINUS = 0xBD;  // -
inline constexpr unsigned VK_OEM_PERIOD = 0xBE; // .
inline constexpr unsigned VK_OEM_2 = 0xBF;      // /
inline constexpr unsigned VK_OEM_3 = 0xC0;      // `
inline constexpr unsigned VK_OEM_4 = 0xDB;      // [
inline constexpr unsigned VK_OEM_5 = 0xDC;      // backslash
inline constexpr unsigned VK_OEM_6 = 0xDD;      // ]
inline constexpr unsigned VK_OEM_7 = 0xDE;      // '

// The character a key types without Shift on a US layout (letters in lower case, Return as
// 13, Escape as 27, Backspace as 8, Tab as 9), or 0 for a key that types none (Shift, the
// arrows, the function keys).
char KeyCharacter(unsigned virtualKey);

// The message of a key going down or up, as the platform makes it: a system key message
// (WM_SYSKEYDOWN, WM_SYSKEYUP) for the Alt key itself, for F10, and for any key while Alt is
// held, else WM_KEYDOWN or WM_KEYUP; wParam the key, lParam with a repeat count of 1, the
// scan code and the Alt, previous-state and transition bits.
Msg MakeKeyMessage(WindowHandle window, unsigned virtualKey, unsigned scanCode, bool down,
                   bool altDown, bool wasDown, std::uint64_t time);

} // namespace kinovaly
