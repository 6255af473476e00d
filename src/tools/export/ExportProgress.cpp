/*
 * Shows export progress. On a terminal, Update redraws a one-line bar in place, at least 200 ms
 * apart except for the first and last drawings. Finish draws the bar full and ends the line.
 * Without a terminal, only Finish's summary line is written. Abandon wipes a drawn bar so that the
 * next message starts on a clean line. ProgressLine and FormatDuration lay out the text.
 */
#include "ExportProgress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace kinovaly {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Redraws of the bar are this far apart at least.
constexpr milliseconds RedrawInterval{200};

milliseconds Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
}

} // namespace

std::string FormatDuration(seconds duration) {
  // Negative durations show as 0. 3725 s gives "1:02:05", and 59 s gives "0:59".
  const auto total = std::max<std::int64_t>(duration.count(), 0);
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(total / 3600),
                  static_cast<long long>(total / 60 % 60), static_cast<long long>(total % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(total / 60),
                  static_cast<long long>(total % 60));
  }
  return text;
}

std::string ProgressLine(std::int64_t done, std::int64_t total, milliseconds elapsed, int width) {
  // A total of at least 1 keeps the divisions below away from 0, and done is held between 0 and
  // the total.
  total = std::max<std::int64_t>(total, 1);
  done = std::clamp<std::int64_t>(done, 0, total);
  const auto percent = done * 100 / total;
  std::string numbers = "  " + std::to_string(percent) + " %  frame " + std::to_string(done) + "/" +
                        std::to_string(total) + "  " +
                        FormatDuration(std::chrono::duration_cast<seconds>(elapsed)) + " elapsed";
  if (done > 0) {
    // A straight-line estimate: 30 s for 100 of 400 frames leaves 90 s.
    const auto left = milliseconds(elapsed.count() * (total - done) / done);
    numbers +=
        "  " +
        FormatDuration(std::chrono::duration_cast<seconds>(left + seconds(1) - milliseconds(1))) +
        " left";
  }
  // The bar takes what the numbers leave of the line, between 10 and 40 marks.
  const int room = width - 2 - static_cast<int>(numbers.size());
  const int marks = std::clamp(room, 10, 40);
  // 100 of 400 frames with 40 marks fills 10 of them.
  const auto filled = static_cast<int>(done * marks / total);
  return "[" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(marks - filled), '.') + "]" + numbers;
}

ExportProgress::ExportProgress(std::ostream& out, bool terminal, std::int64_t total)
    : out_(out), terminal_(terminal), total_(total) {}

void ExportProgress::Update(std::int64_t done) {
  if (!terminal_) {
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  // A redraw within 200 ms of the last one is skipped, unless done has reached the total, so the
  // final state is always drawn.
  if (barShown_ && now - shown_ < RedrawInterval && done < total_) {
    return;
  }
  shown_ = now;
  barShown_ = true;
  // \r goes back to the start of the line and \x1b[K clears what a longer line left there.
  out_ << "\r" << ProgressLine(done, total_, Since(started_), TerminalWidth() - 1) << "\x1b[K"
       << std::flush;
}

void ExportProgress::Finish(const std::string& summary) {
  // The time is taken before the last redraw, so it does not count the drawing.
  const std::string took = FormatDuration(std::chrono::duration_cast<seconds>(Since(started_)));
  if (terminal_) {
    // done equals total_, so this always draws the full bar.
    Update(total_);
    out_ << "\n";
  }
  out_ << summary << " in " << took << "\n" << std::flush;
}

void ExportProgress::Abandon() {
  if (terminal_ && barShown_) {
    out_ << "\r\x1b[K" << std::flush;
  }
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

int TerminalWidth() {
  winsize size{};
  // Falls back to 80 columns when the size cannot be read or is under 20.
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= 20) {
    return size.ws_col;
  }
  return 80;
}

} // namespace kinovaly
