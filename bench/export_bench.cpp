// Exporting the demo scene. The baselines are the ticks that make the pictures, measured in the
// same run, and the real time the film lasts:
//   Film/N: 60 s of the demo at N = 640 (x 480) or 1920 (x 1080) to .mp4 with sound, timed
//   whole; its counter RealTime is how many times faster than real time it ran (the target:
//   at least 10 at 640 x 480, at least 2 at 1920 x 1080).
//   Ratios/N: a frame's ticks alone, then the same ticks with the conversion of the picture for
//   the H.264 encoder, in turn in each iteration so that a busy machine slows both alike; the
//   counter TicksAndConversion is the second over the first (the target: at most 1.3).
// The demo scene is the one the build packs (KINOVALY_DEMO).

#include "tools/export/ExportCommand.h"
#include "tools/export/SceneFilm.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <sstream>

namespace kinovaly {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double FilmSeconds = 60;

int Width(const benchmark::State& state) { return static_cast<int>(state.range(0)); }
int Height(const benchmark::State& state) { return state.range(0) == 1920 ? 1080 : 480; }

void Film(benchmark::State& state) {
  const fs::path out = fs::temp_directory_path() / "kinovaly-export-bench.mp4";
  const std::vector<std::string> args = {KINOVALY_DEMO,
                                         "-o",
                                         out.string(),
                                         "--size",
                                         std::to_string(Width(state)) + "x" +
                                             std::to_string(Height(state)),
                                         "--seconds",
                                         std::to_string(int(FilmSeconds)),
                                         "--seed",
                                         "1",
                                         "--quiet"};
  double seconds = 0;
  for (auto _ : state) {
    std::ostringstream output, errors;
    const auto start = Clock::now();
    if (RunExportCommand(args, output, errors) != 0) {
      state.SkipWithError(errors.str().c_str());
      return;
    }
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  fs::remove(out);
  state.counters["RealTime"] = FilmSeconds * double(state.iterations()) / seconds;
}
BENCHMARK(Film)->Arg(640)->Arg(1920)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void Ratios(benchmark::State& state) {
  const SceneFilmSettings settings{Width(state), Height(state), false};
  SceneFilm alone(KINOVALY_DEMO, settings);
  SceneFilm converted(KINOVALY_DEMO, settings);
  FrameConverter converter(VideoFormat::Mp4, settings.Width, settings.Height);
  Clock::duration ticks{}, ticksAndConversion{};
  for (auto _ : state) {
    auto start = Clock::now();
    benchmark::DoNotOptimize(alone.NextFrame());
    ticks += Clock::now() - start;
    start = Clock::now();
    converter.Convert(converted.NextFrame());
    ticksAndConversion += Clock::now() - start;
  }
  state.counters["TicksAndConversion"] =
      std::chrono::duration<double>(ticksAndConversion) / std::chrono::duration<double>(ticks);
}
BENCHMARK(Ratios)->Arg(640)->Arg(1920)->Iterations(1500)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kinovaly
