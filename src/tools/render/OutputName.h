#pragma once
// The names of the pictures kinovaly-tool render writes: a name may hold one tick-number
// directive, "%d" or "%0Nd" (zero-padded to N digits, N up to 9), and "%%" for a percent sign.
// The name is never handed to a formatting function.

#include <optional>
#include <string>

namespace kinovaly {

class OutputName {
public:
  // Nothing, with `error` set, for a name with another directive or more than one.
  static std::optional<OutputName> Parse(const std::string& name, std::string& error);

  bool HasTickNumber() const { return width_ >= 0; }
  // The name for `tick`.
  std::string For(std::int64_t tick) const;

private:
  std::string before_, after_; // around the directive (the whole name without one)
  int width_ = -1;             // digits of the tick number; -1 without a directive
};

} // namespace kinovaly
