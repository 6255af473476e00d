// The whole load of a large saver file, as the player and `kinovaly-tool info` load it: a
// file of about 40 MB whose body holds photographs as BMP and JPEG frames, made with pack's
// library in a scratch folder. The load runs with 1 chunk-decoding thread (the baseline),
// and with 2, 4 and 8 (more than this machine may have cores: then simulated), in turns, so
// that all meet the same load of a busy machine; wall-clock times are compared at the end.
// The container alone is read too, to show how much of a load the chunks are. Each load's
// peak of bytes held through operator new is measured against the body size.

#include "photo_saver.h"
#include "scratch_folder.h"

#include "engine/Frame.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "platform/core/FileReplacing.h"
#include "platform/core/FileStream.h"
#include "platform/core/MemoryStream.h"
#include "platform/gdi/PictureMemory.h"
#include "scenefile/SaverTrailer.h"
#include "scenefile/SceneChunks.h"
#include "scenefile/SceneContainer.h"
#include "scenefile/SceneVersion.h"
#include "support/AllocationCounter.h"
#include "tools/pack/SaverFile.h"
#include "tools/scenewriter/RecordWriters.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace kinovaly {
namespace {

constexpr unsigned ThreadCounts[] = {1, 2, 4, 8};
constexpr double Target = 0.6; // the most time 2 threads may take, against 1

using bench::BitmapFrames;
using bench::Height;
using bench::JpegFrames;
using bench::MakePhotoSaver;
using bench::PhotoSaver;
using bench::Width;

// The bytes the decoded pictures of a loaded scene hold.
std::size_t PictureBytes(const TKinovalyScene& scene) {
  std::size_t bytes = 0;
  for (const auto& sprite : scene.SpriteList) {
    for (const auto& frame : sprite->Frames()) {
      if (frame->BasePicture) {
        bytes += static_cast<std::size_t>(frame->BasePicture->Stride()) *
                 static_cast<std::size_t>(frame->BasePicture->Height());
      }
    }
  }
  return bytes;
}

struct LoadFigures {
  std::vector<double> Seconds; // of each load
  std::size_t PeakBytes = 0;   // the most held at once during a load, beyond what was before
  std::size_t HeldBytes = 0;   // what the loaded scene holds
  std::size_t PictureBytes = 0;

  double Mean() const {
    double sum = 0;
    for (const double s : Seconds) {
      sum += s;
    }
    return sum / static_cast<double>(Seconds.size());
  }
  // The load least disturbed by whatever else the machine was doing.
  double Best() const { return *std::min_element(Seconds.begin(), Seconds.end()); }
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Loads the file as the player does and keeps the figures of the load.
void LoadOnce(const PhotoSaver& saver, unsigned threads, LoadFigures& figures) {
  ScopedChunkThreads decodeWith(threads);
  const std::size_t before = test::AllocatedBytes();
  test::ResetPeakAllocation();
  // Pixels are not taken through operator new; a budget around the load counts them.
  const PictureBudget pixels(std::int64_t{1} << 40);
  const auto start = std::chrono::steady_clock::now();
  {
    TKinovalyScene scene;
    {
      FileStream file = FileStream::OpenRead(saver.File);
      LocateScene(file);
      scene.LoadContainer(file);
    }
    figures.Seconds.push_back(SecondsSince(start));
    if (scene.LoadFailed) {
      std::fprintf(stderr, "the load failed: %s\n", scene.LoadFailureReason.c_str());
      std::exit(1);
    }
    figures.HeldBytes = test::AllocatedBytes() - before + static_cast<std::size_t>(pixels.Used());
    figures.PictureBytes = PictureBytes(scene);
  }
  // Both peaks added: at least the peak of both together.
  figures.PeakBytes = std::max(figures.PeakBytes, test::PeakAllocatedBytes() - before +
                                                      static_cast<std::size_t>(pixels.Peak()));
}

// Reads only the container (the chunks) on one thread: the part of the load that more
// threads can share.
void ReadChunksOnce(const PhotoSaver& saver, LoadFigures& figures) {
  ScopedChunkThreads decodeWith(1);
  FileStream file = FileStream::OpenRead(saver.File);
  LocateScene(file);
  const auto start = std::chrono::steady_clock::now();
  ReadSceneContainer(file);
  figures.Seconds.push_back(SecondsSince(start));
  SetSceneVersionIndex(NewestSceneVersion);
}

std::map<unsigned, LoadFigures> figures;
LoadFigures chunksAlone;

void WholeLoad(benchmark::State& state, const PhotoSaver& saver) {
  for (auto _ : state) {
    for (const unsigned threads : ThreadCounts) {
      LoadOnce(saver, threads, figures[threads]);
    }
    ReadChunksOnce(saver, chunksAlone);
  }
  for (const unsigned threads : ThreadCounts) {
    state.counters[std::to_string(threads) + "_threads_ms"] = 1000 * figures[threads].Mean();
  }
}

} // namespace
} // namespace kinovaly

int main(int argc, char** argv) {
  using namespace kinovaly;
  bench::ScratchFolder folder;
  const PhotoSaver saver = MakePhotoSaver(folder.Path());
  benchmark::RegisterBenchmark("WholeLoad/photographs",
                               [&saver](benchmark::State& state) { WholeLoad(state, saver); })
      ->Unit(benchmark::kMillisecond)
      ->MinTime(30);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (figures.empty()) {
    return 0;
  }

  constexpr double MB = 1e6;
  std::printf("\nA saver file of %.1f MB with a body of %.1f MB (%d BMP and %d JPEG photographs "
              "of %d x %d), loaded whole (same run):\n",
              static_cast<double>(saver.FileSize) / MB, static_cast<double>(saver.BodySize) / MB,
              BitmapFrames, JpegFrames, Width, Height);
  // Each figure is the mean of the loads and, after the slash, the fastest of them; the
  // ratios and the target use the fastest, the loads least disturbed by other work.
  const double baseline = figures[1].Best();
  bool met = true;
  for (const unsigned threads : ThreadCounts) {
    const LoadFigures& f = figures[threads];
    const double ratio = f.Best() / baseline;
    const bool checked = threads == 2;
    met = met && (!checked || ratio <= Target);
    std::printf("  %u thread%s %5.0f / %5.0f ms  %.2fx the time of 1 thread%s\n", threads,
                threads == 1 ? " " : "s", 1000 * f.Mean(), 1000 * f.Best(), ratio,
                checked ? (ratio <= Target ? " (target 0.60x)" : " (target 0.60x) ABOVE TARGET")
                        : "");
  }
  const double chunks = chunksAlone.Best();
  std::printf("  The chunks alone take %.0f ms on 1 thread, %.0f %% of its load: with 2 threads a "
              "load takes at best %.2fx.\n",
              1000 * chunks, 100 * chunks / baseline, (baseline - chunks / 2) / baseline);
  const LoadFigures& one = figures[1];
  std::printf(
      "  At its peak a load on 1 thread holds %.1f MB, %.2fx the body; the loaded scene then "
      "holds %.1f MB, of which its decoded pictures %.1f MB.\n",
      static_cast<double>(one.PeakBytes) / MB,
      static_cast<double>(one.PeakBytes) / static_cast<double>(saver.BodySize),
      static_cast<double>(one.HeldBytes) / MB, static_cast<double>(one.PictureBytes) / MB);
  for (const unsigned threads : ThreadCounts) {
    std::printf("    peak with %u thread%s: %.1f MB\n", threads, threads == 1 ? "" : "s",
                static_cast<double>(figures[threads].PeakBytes) / MB);
  }
  return met ? 0 : 1;
}
