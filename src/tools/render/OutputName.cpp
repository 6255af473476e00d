/*
 * Splits a picture name at its one tick-number directive into the text before it, the text after
 * it and a digit width, and rebuilds a name for any tick from those three. For can only be used on
 * a name that Parse has returned.
 */
#include "OutputName.h"

#include <cstdint>

namespace kinovaly {

std::optional<OutputName> OutputName::Parse(const std::string& name, std::string& error) {
  OutputName parsed;
  // Literal text and "%%" go to before_ until the directive is found, then to after_.
  std::string* part = &parsed.before_;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '%') {
      *part += name[i];
      continue;
    }
    if (i + 1 < name.size() && name[i + 1] == '%') {
      *part += '%';
      ++i;
      continue;
    }
    // %d or %0Nd
    std::size_t j = i + 1;
    int width = 0;
    // Only one digit is read after the 0, so "%012d" takes width 1 and then fails because '2' is
    // not 'd'.
    if (j < name.size() && name[j] == '0') {
      ++j;
      if (j >= name.size() || name[j] < '1' || name[j] > '9') {
        error = "a tick number is written %d or %0Nd with N from 1 to 9";
        return std::nullopt;
      }
      width = name[j] - '0';
      ++j;
    }
    if (j >= name.size() || name[j] != 'd') {
      error = "the only directive a picture name may hold is %d or %0Nd (%% for a percent sign)";
      return std::nullopt;
    }
    // width_ stays -1 until the first directive, and a bare "%d" sets it to 0, so a second "%d" is
    // caught here too.
    if (parsed.HasTickNumber()) {
      error = "a picture name holds one tick number at most";
      return std::nullopt;
    }
    parsed.width_ = width;
    part = &parsed.after_;
    // The loop's ++i then resumes after the 'd'.
    i = j;
  }
  return parsed;
}

std::string OutputName::For(std::int64_t tick) const {
  if (!HasTickNumber()) {
    return before_;
  }
  std::string number = std::to_string(tick);
  // With "frame-%04d.png" and tick 7, "7" becomes "0007". A longer number is never cut, and width
  // 0 adds nothing.
  if (number.size() < static_cast<std::size_t>(width_)) {
    number.insert(0, static_cast<std::size_t>(width_) - number.size(), '0');
  }
  return before_ + number + after_;
}

} // namespace kinovaly
