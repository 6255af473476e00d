#pragma once
// Message boxes, in place of the platform's modal message box: text, caption, an icon and a
// set of buttons; the result names the button that closed the box.

#include "Window.h"

#include <functional>
#include <string>

namespace kinovaly {

// Style flags and results with the platform's values.
enum MessageBoxStyle : unsigned {
  MB_OK = 0x0000,
  MB_YESNO = 0x0004,
  MB_ICONERROR = 0x0010,
  MB_DEFBUTTON2 = 0x0100,
};
enum MessageBoxResult : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// Shows the box and returns the button chosen. The window driver in force shows it (a real
// box where it can); a box that cannot be shown is written to standard error and answered
// the way a user who is not there answers it.
int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
               unsigned style);

// The answer of the absent user, with the box written to standard error: OK for a box with
// only OK, No for a question, Cancel otherwise.
int AnswerMessageBoxOnStandardError(const std::string& text, const std::string& caption,
                                    unsigned style);

// Who answers message boxes: tests plug in their answer.
using MessageBoxHandler = std::function<int(WindowHandle owner, const std::string& text,
                                            const std::string& caption, unsigned style)>;

// Installs a handler until the guard is destroyed; the previous one comes back then.
class ScopedMessageBoxHandler {
public:
  explicit ScopedMessageBoxHandler(MessageBoxHandler handler);
  ~ScopedMessageBoxHandler();
  ScopedMessageBoxHandler(const ScopedMessageBoxHandler&) = delete;
  ScopedMessageBoxHandler& operator=(const ScopedMessageBoxHandler&) = delete;

private:
  MessageBoxHandler previous_;
};

} // namespace kinovaly
