// Copies between 32-bit bitmaps against memcpy of the same rows, and the keyed copy and the
// stretch against the opaque copy. Read the ratios of the times:
//   Copy/64 and Copy/1920 against Memcpy of the same size: no slower than 1 / 0.8;
//   KeyedDraw/64 against Draw/64: within 3 x;
//   Stretch64To128 against Draw/128 (the output area): within 4 x;
//   ShallowLines/clipped against ShallowLines/unclipped: the lines of a screen-sized gradient
//   at 80 degrees under a frame with rounded corners, within 2.5 x of the same lines unclipped.
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/Region.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace kinovaly {
namespace {

// A sprite-like picture: a square of colours on the key colour (black) in its corners.
void Paint(Bitmap& bitmap) {
  Canvas& canvas = bitmap.GetCanvas();
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      const bool corner = (x < bitmap.Width() / 4 || x >= bitmap.Width() * 3 / 4) &&
                          (y < bitmap.Height() / 4 || y >= bitmap.Height() * 3 / 4);
      canvas.SetPixel(x, y, corner ? clBlack : RGB(x * 7 % 256, y * 5 % 256, 99));
    }
  }
}

int Width(const benchmark::State& state) { return static_cast<int>(state.range(0)); }
int Height(const benchmark::State& state) {
  return state.range(0) == 1920 ? 1080 : static_cast<int>(state.range(0));
}

// Baseline: memcpy of the rows of the area, from one bitmap to another.
void Memcpy(benchmark::State& state) {
  const int width = Width(state);
  const int height = Height(state);
  Bitmap source(width, height);
  Bitmap target(width + 16, height + 16);
  Paint(source);
  for (auto _ : state) {
    for (int y = 0; y < height; ++y) {
      std::memcpy(target.ScanLine(y + 8) + 4 * 8, source.ScanLine(y),
                  static_cast<std::size_t>(width) * 4);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * width * height * 4);
}
BENCHMARK(Memcpy)->Arg(64)->Arg(128)->Arg(1920);

// The plain block copy the compositor uses to restore and present areas.
void Copy(benchmark::State& state) {
  const int width = Width(state);
  const int height = Height(state);
  Bitmap source(width, height);
  Bitmap target(width + 16, height + 16);
  Paint(source);
  for (auto _ : state) {
    BitBlt(target, 8, 8, width, height, source, 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * width * height * 4);
}
BENCHMARK(Copy)->Arg(64)->Arg(128)->Arg(1920);

// Drawing an opaque frame picture.
void Draw(benchmark::State& state) {
  const int size = Width(state);
  Bitmap source(size, size);
  Bitmap target(size + 16, size + 16);
  Paint(source);
  for (auto _ : state) {
    target.GetCanvas().Draw(8, 8, source);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(Draw)->Arg(64)->Arg(128);

// Drawing a transparent frame picture: its black corners are left out.
void KeyedDraw(benchmark::State& state) {
  const int size = Width(state);
  Bitmap source(size, size);
  Bitmap target(size + 16, size + 16);
  Paint(source);
  source.SetTransparent(true);
  source.SetTransparentColor(clBlack);
  for (auto _ : state) {
    target.GetCanvas().Draw(8, 8, source);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(KeyedDraw)->Arg(64);

void Stretch64To128(benchmark::State& state) {
  Bitmap source(64, 64);
  Bitmap target(144, 144);
  Paint(source);
  for (auto _ : state) {
    target.GetCanvas().StretchDraw(Rect(8, 8, 136, 136), source);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(Stretch64To128);

// The lines a gradient fill draws across a 1920 x 1080 background, each rising 338 pixels
// over the width, with and without the clip region of a frame with rounded corners.
void ShallowLines(benchmark::State& state) {
  constexpr int W = 1920, H = 1080, Rise = 338;
  Bitmap target(W, H);
  Canvas& canvas = target.GetCanvas();
  const Region frame = Region::CreateRoundRect(10, 10, W - 9, H - 9, 28, 28);
  canvas.SelectClipRegion(state.range(0) != 0 ? &frame : nullptr);
  for (auto _ : state) {
    for (int i = 0; i <= H + Rise; ++i) {
      canvas.Pen.Color = RGB(i % 256, 90, 200);
      canvas.MoveTo(0, i);
      canvas.LineTo(W, i - Rise);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(ShallowLines)->ArgName("clipped")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kinovaly
