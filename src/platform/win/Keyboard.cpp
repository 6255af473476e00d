/*
 * Maps virtual-key codes to typed characters and builds key messages whose lParam packs repeat
 * count, scan code and state bits as the platform's do.
 */
#include "Keyboard.h"

namespace kinovaly {

char KeyCharacter(unsigned virtualKey) {
  if (virtualKey >= 'A' && virtualKey <= 'Z') {
    // Letter codes equal the upper-case ASCII letters, so 'A' (0x41) becomes 'a' (0x61).
    return static_cast<char>(virtualKey - 'A' + 'a');
  }
  if (virtualKey >= '0' && virtualKey <= '9') {
    return static_cast<char>(virtualKey);
  }
  if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD0 + 9) {
    // Keypad digits follow VK_NUMPAD0 in order: 0x63 gives '3'.
    return static_cast<char>('0' + (virtualKey - VK_NUMPAD0));
  }
  switch (virtualKey) {
  case VK_BACK: return '\b';
  case VK_TAB: return '\t';
  case VK_RETURN: return '\r';
  case VK_ESCAPE: return 27;
  case VK_SPACE: return ' ';
  case VK_MULTIPLY: return '*';
  case VK_ADD: return '+';
  case VK_SUBTRACT: return '-';
  case VK_DECIMAL: return '.';
  case VK_DIVIDE: return '/';
  case VK_OEM_1: return ';';
  case VK_OEM_PLUS: return '=';
  case VK_OEM_COMMA: return ',';
  case VK_OEM_MINUS: return '-';
  case VK_OEM_PERIOD: return '.';
  case VK_OEM_2: return '/';
  case VK_OEM_3: return '`';
  case VK_OEM_4: return '[';
  case VK_OEM_5: return '\\';
  case VK_OEM_6: return ']';
  case VK_OEM_7: return '\'';
  default: return 0;
  }
}

Msg MakeKeyMessage(WindowHandle window, unsigned virtualKey, unsigned scanCode, bool down,
                   bool altDown, bool wasDown, std::uint64_t time) {
  const bool system = altDown || virtualKey == VK_MENU || virtualKey == VK_F10;
  // Repeat count 1 goes in the low bits and the scan code's low byte at bit 16: scan code 0x1E
  // gives 0x001E0001.
  LParam lParam = 1 | (static_cast<LParam>(scanCode & 0xFF) << 16);
  if (altDown) {
    lParam |= KF_ALTDOWN_BIT;
  }
  // A key going up was down before, so up messages always carry the previous-state bit.
  if (wasDown || !down) {
    lParam |= KF_REPEAT_BIT;
  }
  if (!down) {
    lParam |= KF_UP_BIT;
  }
  const unsigned message =
      down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  return {window, message, virtualKey, lParam, time};
}

} // namespace kinovaly
