#pragma once
// A window class for tests whose procedure records every message (with the driver's clock)
// and hands it to a handler set for its id, else to the default processing.

#include "platform/win/Window.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kinovaly::test {

class RecordingWindowClass {
public:
  // A handler returns the procedure's result, or nothing to leave the message to the default
  // processing.
  using Handler = std::function<std::optional<LResult>(WindowHandle, WParam, LParam)>;

  explicit RecordingWindowClass(std::string name, bool arrowCursor = true)
      : name_(std::move(name)) {
    WindowClass windowClass;
    windowClass.ClassName = name_;
    windowClass.ArrowCursor = arrowCursor;
    windowClass.Proc = [this](WindowHandle window, unsigned message, WParam wParam,
                              LParam lParam) -> LResult {
      log.push_back({window, message, wParam, lParam, GetMessageClock()});
      if (const auto found = handlers.find(message); found != handlers.end()) {
        if (const std::optional<LResult> result = found->second(window, wParam, lParam)) {
          return *result;
        }
      }
      return DefWindowProc(window, message, wParam, lParam);
    };
    RegisterClass(windowClass);
  }

  WindowHandle Create(int width, int height, std::uint32_t style = WS_POPUP | WS_VISIBLE,
                      WindowHandle parent = 0, int x = 0, int y = 0) const {
    return CreateWindowEx(0, name_, "", style, x, y, width, height, parent);
  }

  // The ids of the logged messages in order, leaving out those in `ignored`.
  std::vector<unsigned> Messages(const std::vector<unsigned>& ignored = {}) const {
    std::vector<unsigned> result;
    for (const Msg& msg : log) {
      if (std::find(ignored.begin(), ignored.end(), msg.Message) == ignored.end()) {
        result.push_back(msg.Message);
      }
    }
    return result;
  }

  std::vector<Msg> log;
  std::map<unsigned, Handler> handlers;

private:
  std::string name_;
};

// Runs a message loop (translate and dispatch) until the quit message.
inline void RunMessageLoop() {
  Msg msg;
  while (GetMessage(msg)) {
    TranslateMessage(msg);
    DispatchMessage(msg);
  }
}

} // namespace kinovaly::test
