// The scene's tick against the work it saves and the work it cannot avoid. 50 sprites of
// 64 x 64 (every second one drawn with a key colour) bounce up and down in a grid of 10 x 5
// cells of 64 x 96 in the top left 640 x 480 of the picture, so every tick changes 50 areas of
// 64 x 66 that never touch each other. Read the ratios of the times, or the counters of Ratios,
// which runs the pieces in turn in each iteration so that a busy machine slows all alike:
//   FullRedraw/1920 against Tick/1920: at least 10 x (the tick recomposes only what changed);
//   Tick/1920 against Tick/640: within 1.5 x (its cost follows the changed area, not the
//   picture);
//   Tick/N against MemcpyTouched/N: within 2 x (the restore, draw and present of the tick's
//   areas, done with memcpy of the same bytes).
// Ratios also gives FullRedraw/1920 against MemcpyTouched/1920 (full_per_memcpy): the most that
// full_per_tick can reach, since no tick copies its bytes faster than memcpy does.
#include "engine/SpriteU.h"
#include "platform/gdi/Canvas.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace kinovaly {
namespace {

constexpr int SpriteSide = 64;
constexpr int Columns = 10, Rows = 5;
constexpr int CellHeight = 96;

int Width(const benchmark::State& state) { return static_cast<int>(state.range(0)); }
int Height(const benchmark::State& state) { return state.range(0) == 1920 ? 1080 : 480; }

// A sprite-like picture; keyed ones have the key colour (black) in their corners.
std::unique_ptr<Bitmap> SpritePicture(int n, bool keyed) {
  auto picture = std::make_unique<Bitmap>(SpriteSide, SpriteSide);
  for (int y = 0; y < SpriteSide; ++y) {
    for (int x = 0; x < SpriteSide; ++x) {
      const bool corner = (x < 16 || x >= 48) && (y < 16 || y >= 48);
      picture->GetCanvas().SetPixel(x, y,
                                    keyed && corner ? clBlack
                                                    : RGB(static_cast<std::uint8_t>(x * 4 + n),
                                                          static_cast<std::uint8_t>(y * 4),
                                                          static_cast<std::uint8_t>(n * 5 + 1)));
    }
  }
  return picture;
}

// The scene of the header, composed into a bitmap of the picture's size and run until every
// sprite is on screen and moving.
class BenchScene {
public:
  BenchScene(int width, int height) : target(width, height) {
    scene.ScreenWidth = width;
    scene.ScreenHeight = height;
    scene.BackgroundMode = 2;
    scene.FillColor1 = RGB(20, 40, 120);
    scene.FillColor2 = RGB(200, 120, 60);
    for (int n = 0; n < Columns * Rows; ++n) {
      TSprite& sprite = *scene.SpriteList.emplace_back(std::make_unique<TSprite>(scene));
      TFrame& frame = sprite.AddFrame();
      frame.Width = SpriteSide;
      frame.Height = SpriteSide;
      frame.DrawTransparent = n % 2 == 1;
      frame.BasePicture->Assign(*SpritePicture(n, frame.DrawTransparent));
      sprite.Moving->AbsoluteCoords = true;
      const double x = (n % Columns) * SpriteSide;
      const double top = (n / Columns) * CellHeight;
      // Up and down between top and top + 32, 2 pixels per tick, starting part of the way.
      sprite.Moving->AddStep({.Kind = skBounce,
                              .X1 = x,
                              .Y1 = top,
                              .X2 = x,
                              .Y2 = top + CellHeight - SpriteSide,
                              .StartX = x,
                              .StartY = top + n % 16,
                              .Angle = 90,
                              .SpeedFrom = 2,
                              .SpeedTo = 2},
                             nullptr);
    }
    scene.PrepareAfterLoad();
    scene.TargetBitmap = &target;
    scene.Restart();
    for (int i = 0; i < 3; ++i) {
      scene.Tick();
    }
  }

  // The areas one tick copies to the target.
  std::vector<TRect> TouchedByATick() {
    std::vector<TRect> touched;
    target.GetCanvas().RecordTouchedAreas(&touched);
    scene.Tick();
    target.GetCanvas().RecordTouchedAreas(nullptr);
    return touched;
  }

  TKinovalyScene scene;
  Bitmap target;
};

std::int64_t AreaPixels(const std::vector<TRect>& areas) {
  std::int64_t pixels = 0;
  for (const TRect& r : areas) {
    pixels += std::int64_t{r.Width()} * r.Height();
  }
  return pixels;
}

// Baseline: the same picture made anew, the whole background restored, every sprite drawn and
// the whole picture presented.
class FullRedrawer {
public:
  FullRedrawer(int width, int height) : bench_(width, height) {}

  void Run() {
    TKinovalyScene& scene = bench_.scene;
    const int w = scene.ScreenWidth, h = scene.ScreenHeight;
    BitBlt(*scene.BackBuffer, 0, 0, w, h, *scene.Background, 0, 0);
    for (const auto& sprite : scene.SpriteList) {
      const TRect r = sprite->CurrentRect();
      sprite->CurrentFrame()->DrawFrame(*scene.BackBuffer, r.Left, r.Top, 1, 1, w, h);
    }
    BitBlt(bench_.target, 0, 0, w, h, *scene.BackBuffer, 0, 0);
  }

private:
  BenchScene bench_;
};

// Baseline: memcpy of the bytes a tick must touch: each of its areas' rows from the background
// into the back buffer, every sprite's rows into it, and each area's rows onto the target.
class TouchedCopier {
public:
  TouchedCopier(int width, int height)
      : bench_(width, height), areas_(bench_.TouchedByATick()), picture_(SpritePicture(0, false)) {
    for (const auto& sprite : bench_.scene.SpriteList) {
      sprites_.push_back(sprite->CurrentRect());
    }
  }

  void Run() {
    TKinovalyScene& scene = bench_.scene;
    for (const TRect& r : areas_) {
      CopyRows(*scene.BackBuffer, *scene.Background, r, r.Left, r.Top);
    }
    for (const TRect& r : sprites_) {
      CopyRows(*scene.BackBuffer, *picture_, r, 0, 0);
    }
    for (const TRect& r : areas_) {
      CopyRows(bench_.target, *scene.BackBuffer, r, r.Left, r.Top);
    }
  }

  std::int64_t Pixels() const { return AreaPixels(areas_); }

private:
  static void CopyRows(Bitmap& to, const Bitmap& from, const TRect& r, int fromX, int fromY) {
    for (int y = 0; y < r.Height(); ++y) {
      std::memcpy(to.ScanLine(r.Top + y) + 4 * r.Left, from.ScanLine(fromY + y) + 4 * fromX,
                  static_cast<std::size_t>(r.Width()) * 4);
    }
  }

  BenchScene bench_;
  std::vector<TRect> areas_;
  std::vector<TRect> sprites_;
  std::unique_ptr<Bitmap> picture_;
};

void Tick(benchmark::State& state) {
  BenchScene bench(Width(state), Height(state));
  const std::int64_t pixels = AreaPixels(bench.TouchedByATick());
  for (auto _ : state) {
    bench.scene.Tick();
    benchmark::ClobberMemory();
  }
  state.counters["areas_px"] = static_cast<double>(pixels);
}
BENCHMARK(Tick)->Arg(640)->Arg(1920)->Unit(benchmark::kMicrosecond);

void FullRedraw(benchmark::State& state) {
  FullRedrawer full(Width(state), Height(state));
  for (auto _ : state) {
    full.Run();
    benchmark::ClobberMemory();
  }
  state.counters["areas_px"] = static_cast<double>(Width(state)) * Height(state);
}
BENCHMARK(FullRedraw)->Arg(1920)->Unit(benchmark::kMicrosecond);

void MemcpyTouched(benchmark::State& state) {
  TouchedCopier copier(Width(state), Height(state));
  for (auto _ : state) {
    copier.Run();
    benchmark::ClobberMemory();
  }
  state.counters["areas_px"] = static_cast<double>(copier.Pixels());
}
BENCHMARK(MemcpyTouched)->Arg(640)->Arg(1920)->Unit(benchmark::kMicrosecond);

// Seconds of processor time this thread has used.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The three ratios of the header, from the pieces above run in turn in every iteration, so that
// the load of a busy machine falls on all of them alike.
void Ratios(benchmark::State& state) {
  BenchScene tick1920(1920, 1080), tick640(640, 480);
  FullRedrawer full(1920, 1080);
  TouchedCopier touched(1920, 1080);
  double tickTime = 0, tick640Time = 0, fullTime = 0, memcpyTime = 0;
  auto timed = [](double& total, auto&& work) {
    const double start = ThreadSeconds();
    work();
    benchmark::ClobberMemory();
    total += ThreadSeconds() - start;
  };
  for (auto _ : state) {
    timed(tickTime, [&] { tick1920.scene.Tick(); });
    timed(fullTime, [&] { full.Run(); });
    timed(tick640Time, [&] { tick640.scene.Tick(); });
    timed(memcpyTime, [&] { touched.Run(); });
  }
  state.counters["full_per_tick"] = fullTime / tickTime;
  state.counters["tick_per_memcpy"] = tickTime / memcpyTime;
  state.counters["tick1920_per_tick640"] = tickTime / tick640Time;
  state.counters["full_per_memcpy"] = fullTime / memcpyTime;
}
BENCHMARK(Ratios)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace
} // namespace kinovaly
