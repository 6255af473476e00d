/*
 * Routes every message box through one replaceable handler: the current window driver unless a
 * scoped guard swapped in another.
 */
#include "MessageBox.h"

#include "WindowDriver.h"

#include <cstdio>
#include <utility>

namespace kinovaly {

namespace {

int AskTheDriver(WindowHandle owner, const std::string& text, const std::string& caption,
                 unsigned style) {
  return CurrentWindowDriver().ShowMessageBox(owner, text, caption, style);
}

MessageBoxHandler& Handler() {
  // Function-local static, so the default handler exists on first use and guards swap this one
  // object.
  static MessageBoxHandler handler = AskTheDriver;
  return handler;
}

} // namespace

int AnswerMessageBoxOnStandardError(const std::string& text, const std::string& caption,
                                    unsigned style) {
  std::string shown = text;
  for (char& c : shown) {
    if (c == '\r') {
      c = '\n'; // the platform breaks lines at a lone CR
    }
  }
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), shown.c_str());
  // The low four bits hold the button set: MB_YESNO | MB_ICONERROR is 0x14, masks to 0x04, and
  // answers IDNO.
  return (style & 0x0F) == MB_OK ? IDOK : ((style & 0x0F) == MB_YESNO ? IDNO : IDCANCEL);
}

int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
               unsigned style) {
  return Handler()(owner, text, caption, style);
}

ScopedMessageBoxHandler::ScopedMessageBoxHandler(MessageBoxHandler handler)
    : previous_(std::exchange(Handler(), std::move(handler))) {}

// Nested guards restore correctly only when destroyed in reverse order of creation.
ScopedMessageBoxHandler::~ScopedMessageBoxHandler() { Handler() = std::move(previous_); }

} // namespace kinovaly
