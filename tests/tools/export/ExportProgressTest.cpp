// The progress of an export: the bar's line from its numbers, and what reaches a log.

#include "tools/export/ExportProgress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace kinovaly {
namespace {

using namespace std::chrono_literals;
using ::testing::MatchesRegex;

// Each row fixes the numbers in and the exact line out. A quarter done after 10 s means the other
// 150 frames take 30 s at the same rate. In the third row, 2 of 3 frames after 1 s leaves 0.5 s,
// shown rounded up as 0:01, while the percentage is cut down to 66. The bar is 40 cells at width
// 200, 10 at width 20, and 20 at width 65.
TEST(ExportProgress, TheBarsLine) {
  struct Row {
    const char* Name;
    std::int64_t Done, Total;
    std::chrono::milliseconds Elapsed;
    int Width;
    std::string Expected;
  };
  const Row rows[] = {
      {"nothing done yet: no time left to tell, and the longest bar", 0, 200, 0ms, 200,
       "[" + std::string(40, '.') + "]  0 %  frame 0/200  0:00 elapsed"},
      {"a quarter after 10 s leaves 30 s", 50, 200, 10'000ms, 200,
       "[" + std::string(10, '#') + std::string(30, '.') +
           "]  25 %  frame 50/200  0:10 elapsed  0:30 left"},
      {"the time left is rounded up, and the shortest bar", 2, 3, 1'000ms, 20,
       "[######....]  66 %  frame 2/3  0:01 elapsed  0:01 left"},
      {"hours", 3, 4, 3 * 3'600'000ms, 200,
       "[" + std::string(30, '#') + std::string(10, '.') +
           "]  75 %  frame 3/4  3:00:00 elapsed  1:00:00 left"},
      {"the bar takes what the numbers leave of the width", 7, 7, 61'500ms, 65,
       "[" + std::string(20, '#') + "]  100 %  frame 7/7  1:01 elapsed  0:00 left"},
  };
  for (const Row& row : rows) {
    // Puts the row's name on any failure, so a failing row can be told from the others in the
    // loop.
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(ProgressLine(row.Done, row.Total, row.Elapsed, row.Width), row.Expected);
  }
}

TEST(ExportProgress, ALogGetsOneLineAtTheEndAndNoBar) {
  std::ostringstream log;
  // The second argument is false here and true in the terminal test; 100 is the frame total the
  // updates count towards.
  ExportProgress progress(log, false, 100);
  for (int i = 1; i <= 100; ++i) {
    progress.Update(i);
  }
  EXPECT_EQ(log.str(), "") << "nothing before the end";
  progress.Finish("wrote film.mp4");
  // The elapsed time comes from a real clock, so the pattern allows anything from 0:00 to 0:09 for
  // the loop.
  EXPECT_THAT(log.str(), MatchesRegex("wrote film\\.mp4 in 0:0[0-9]\n"));
}

TEST(ExportProgress, ATerminalGetsABarThatRedrawsInPlace) {
  std::ostringstream terminal;
  ExportProgress progress(terminal, true, 4);
  progress.Update(1);
  // Only the first update draws. Finish draws the full bar at 4/4 even though Update(4) never ran,
  // then ends the line and prints the message. Each drawing starts with \r to return to the line's
  // start and ends with ESC [K to clear what is left of a longer earlier line.
  progress.Update(2); // too soon after the first to redraw
  progress.Finish("wrote film.mp4");
  EXPECT_THAT(terminal.str(), MatchesRegex("\r\\[#+\\.+\\]  25 %  frame 1/4 .*\x1b\\[K"
                                           "\r\\[#+\\]  100 %  frame 4/4 .*\x1b\\[K\n"
                                           "wrote film\\.mp4 in 0:00\n"));
}

} // namespace
} // namespace kinovaly
