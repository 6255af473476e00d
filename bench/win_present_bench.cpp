// Presenting a window's picture through the SDL driver on a real X display: the update
// rectangles of a tick (20 sprites of 64 x 64) against the whole 1920 x 1080 window, which is
// the baseline. Needs a display of at least 1920 x 1080:
//   xvfb-run -a -s "-screen 0 1920x1080x24" scripts/bench win_present

#include "platform/win/Window.h"
#include "platform/win/sdl/SdlWindowDriver.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace kinovaly;

constexpr int Width = 1920;
constexpr int Height = 1080;

// One driver and one full-size window for the whole run.
struct PresentFixture {
  PresentFixture() {
    if (std::getenv("DISPLAY") == nullptr) {
      return;
    }
    SdlWindowOptions options;
    options.Windowed = TSize{Width, Height};
    driver = std::make_unique<SdlWindowDriver>(options);
    installed = std::make_unique<ScopedWindowDriver>(*driver);
    WindowClass windowClass;
    windowClass.ClassName = "Bench";
    windowClass.Proc = DefWindowProc;
    RegisterClass(windowClass);
    window = CreateWindowEx(0, "Bench", "present", WS_POPUP | WS_VISIBLE, 0, 0, Width, Height, 0);
  }
  std::unique_ptr<SdlWindowDriver> driver;
  std::unique_ptr<ScopedWindowDriver> installed;
  WindowHandle window = 0;
};

PresentFixture& Fixture() {
  static PresentFixture fixture;
  return fixture;
}

// Marks the rectangles as drawn and presents them, as the release of a tick's context does.
void Present(benchmark::State& state, const std::vector<TRect>& rects) {
  const WindowHandle window = Fixture().window;
  if (window == 0) {
    state.SkipWithError("needs an X display of 1920 x 1080 (run under xvfb-run)");
    return;
  }
  std::int64_t pixels = 0;
  for (const TRect& rect : rects) {
    pixels += std::int64_t{rect.Width()} * rect.Height();
  }
  for (auto _ : state) {
    WindowDC dc(window);
    for (const TRect& rect : rects) {
      dc->NoteTouched(rect);
    }
  }
  state.SetBytesProcessed(state.iterations() * pixels * 4);
}

void BM_PresentWholeWindow(benchmark::State& state) { Present(state, {{0, 0, Width, Height}}); }
BENCHMARK(BM_PresentWholeWindow)->Unit(benchmark::kMillisecond);

// 20 sprites of 64 x 64 spread over the window, none overlapping.
void BM_PresentTwentySprites(benchmark::State& state) {
  std::vector<TRect> rects;
  for (int i = 0; i < 20; ++i) {
    const int x = 40 + (i % 5) * 370;
    const int y = 40 + (i / 5) * 250;
    rects.push_back({x, y, x + 64, y + 64});
  }
  Present(state, rects);
}
BENCHMARK(BM_PresentTwentySprites)->Unit(benchmark::kMillisecond);

} // namespace
