#pragma once
// How far a long export has come. On a terminal, a bar that redraws itself in place (at most
// a few times a second) with the percentage, the frames, the time so far and the time left;
// elsewhere (a log, a pipe) only one line at the end, so that nothing fills a log with bars.

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace kinovaly {

// "1:05" or "1:02:03".
std::string FormatDuration(std::chrono::seconds duration);

// The bar's line for `done` of `total` frames after `elapsed`, `width` characters wide at
// most: "[#####.....]  50 %  frame 50/100  0:10 elapsed  0:10 left".
std::string ProgressLine(std::int64_t done, std::int64_t total, std::chrono::milliseconds elapsed,
                         int width);

class ExportProgress {
public:
  // `terminal`: whether `out` is a terminal, which gets the bar.
  ExportProgress(std::ostream& out, bool terminal, std::int64_t total);

  void Update(std::int64_t done);
  // Ends the bar with its line, or writes the closing line: `summary` and the time it took.
  void Finish(const std::string& summary);
  // Clears the bar before an error message.
  void Abandon();

private:
  std::ostream& out_;
  bool terminal_;
  std::int64_t total_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point shown_{};
  bool barShown_ = false;
};

// Whether standard error is a terminal, and how wide it is (80 when it does not tell).
bool StandardErrorIsTerminal();
int TerminalWidth();

} // namespace kinovaly
