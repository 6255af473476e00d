// Decoding speed of LZH chunks of 130000 bytes (the largest a container holds), in bytes of
// output per second: the player's decoder against the classic step-by-step decoder, and at
// the end the ratio of the two for each kind of data with its target.

#include "lzh_classic.h"
#include "lzh_samples.h"
#include "scenefile/Lzw.h"
#include "tools/authoring/LzhEncoder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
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
  return {{"text-like", samples::TextLike(ChunkSize), 1.5},
          {"image-like", samples::ImageLike(ChunkSize), 1.2},
          {"random", samples::Random(ChunkSize), 1.0}};
}

void DecodeFast(benchmark::State& state, const std::vector<std::uint8_t>& chunk) {
  std::vector<std::uint8_t> output(ChunkSize);
  for (auto _ : state) {
    benchmark::DoNotOptimize(LzhDecode(chunk, output));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ChunkSize));
}

void DecodeClassic(benchmark::State& state, const std::vector<std::uint8_t>& chunk) {
  std::vector<std::uint8_t> output(ChunkSize + 60);
  for (auto _ : state) {
    benchmark::DoNotOptimize(classic::LzhDecode(chunk.data(), output.data(), chunk.size()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ChunkSize));
}

// Shows the usual table and keeps the least CPU time of each benchmark over its repetitions
// (the machine may be busy with other work) for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        const double time = run.GetAdjustedCPUTime();
        const auto [entry, added] = times_.emplace(run.run_name.function_name, time);
        if (!added && time < entry->second) {
          entry->second = time;
        }
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Time(const std::string& name) const {
    const auto found = times_.find(name);
    return found == times_.end() ? 0 : found->second;
  }

private:
  std::map<std::string, double> times_;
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
    const std::string name = kinds[i].Name;
    benchmark::RegisterBenchmark(("LzhDecode/" + name).c_str(), DecodeFast, chunks[i]);
    benchmark::RegisterBenchmark(("ClassicDecode/" + name).c_str(), DecodeClassic, chunks[i]);
  }

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nLzhDecode against the classic decoder (same run):\n");
  bool met = true;
  for (const Kind& kind : kinds) {
    const std::string name = kind.Name;
    const double fast = reporter.Time("LzhDecode/" + name);
    const double classic = reporter.Time("ClassicDecode/" + name);
    if (fast <= 0 || classic <= 0) {
      continue;
    }
    const double ratio = classic / fast;
    met = met && ratio >= kind.Target;
    std::printf("  %-11s %.2fx  (target %.1fx)%s\n", kind.Name, ratio, kind.Target,
                ratio >= kind.Target ? "" : "  BELOW TARGET");
  }
  benchmark::Shutdown();
  return met ? 0 : 1;
}
