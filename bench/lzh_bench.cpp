// Decoding speed of LZH chunks of 130000 bytes (the largest a container holds), in bytes of
// output per second: the player's decoder against the classic decoder of 1988 (transcribed
// as it was, built with the same flags), for text, a photograph as a 24-bit bitmap, and
// random data. The two decoders take turns chunk by chunk, each timed on the thread's CPU
// clock, so that both meet the same load of a busy machine; speeds are those of the median
// chunk, and the ratio of the two is checked against its target at the end.

#include "lzh_classic.h"
#include "lzh_samples.h"
#include "scenefile/Lzw.h"
#include "tools/authoring/LzhEncoder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace kinovaly;

constexpr std::size_t ChunkSize = 130000;

struct Kind {
  const char* Name;
  std::vector<std::uint8_t> Data;
  double Target; // the least speed-up over the classic decoder we accept
};

std::vector<Kind> Kinds() {
  return {{"text-like", samples::TextLike(ChunkSize), 1.7},
          {"photograph", samples::Photograph(ChunkSize), 1.35},
          {"random", samples::Random(ChunkSize), 1.5}};
}

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The middle of the times, which the odd chunk slowed down by other work on the machine
// does not move.
double Median(std::vector<double> times) {
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  return times[times.size() / 2];
}

void DecodeBoth(benchmark::State& state, const std::vector<std::uint8_t>& chunk) {
  std::vector<std::uint8_t> output(ChunkSize + 60);
  std::vector<double> fast;
  std::vector<double> classic;
  for (auto _ : state) {
    const double start = CpuSeconds();
    benchmark::DoNotOptimize(LzhDecode(chunk, std::span(output).first(ChunkSize)));
    benchmark::ClobberMemory();
    const double middle = CpuSeconds();
    benchmark::DoNotOptimize(classic::LzhDecode(chunk.data(), output.data(), chunk.size()));
    benchmark::ClobberMemory();
    classic.push_back(CpuSeconds() - middle);
    fast.push_back(middle - start);
  }
  const double fastChunk = Median(fast);
  const double classicChunk = Median(classic);
  state.counters["LzhDecode_MB/s"] = ChunkSize / fastChunk / 1e6;
  state.counters["Classic_MB/s"] = ChunkSize / classicChunk / 1e6;
  state.counters["ratio"] = classicChunk / fastChunk;
}

// Shows the usual table and keeps the ratio of each benchmark.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto ratio = run.counters.find("ratio");
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && ratio != run.counters.end()) {
        ratios_[run.run_name.function_name] = ratio->second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  const std::map<std::string, double>& Ratios() const { return ratios_; }

private:
  std::map<std::string, double> ratios_;
};

} // namespace

int main(int argc, char** argv) {
  const std::vector<Kind> kinds = Kinds();
  std::vector<std::vector<std::uint8_t>> chunks;
  for (const Kind& kind : kinds) {
    chunks.push_back(LzhEncode(kind.Data));
    // Both decoders must give back the data, or the figures mean nothing.
    std::vector<std::uint8_t> check(ChunkSize + 60);
    if (LzhDecode(chunks.back(), std::span(check).first(ChunkSize)) != ChunkSize ||
        !std::equal(kind.Data.begin(), kind.Data.end(), check.begin()) ||
        classic::LzhDecode(chunks.back().data(), check.data(), chunks.back().size()) != ChunkSize ||
        !std::equal(kind.Data.begin(), kind.Data.end(), check.begin())) {
      std::fprintf(stderr, "%s: a decoder does not give back the data\n", kind.Name);
      return 1;
    }
  }
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    benchmark::RegisterBenchmark((std::string("LzhDecode_vs_Classic/") + kinds[i].Name).c_str(),
                                 DecodeBoth, chunks[i])
        ->MinTime(2);
  }

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nLzhDecode against the classic decoder (same run):\n");
  bool met = true;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const Kind& kind = kinds[i];
    const auto found = reporter.Ratios().find(std::string("LzhDecode_vs_Classic/") + kind.Name);
    if (found == reporter.Ratios().end()) {
      continue;
    }
    const double ratio = found->second;
    met = met && ratio >= kind.Target;
    std::printf("  %-11s %.2fx  (target %.2fx)%s   the data codes to %.1f %% of its size\n",
                kind.Name, ratio, kind.Target, ratio >= kind.Target ? "" : "  BELOW TARGET",
                100.0 * static_cast<double>(chunks[i].size()) / ChunkSize);
  }
  benchmark::Shutdown();
  return met ? 0 : 1;
}
