// The saver file's checksum: BlockChecksum against memcpy of the same 65000-byte block (and
// against the plain byte loop of its definition), and the whole SelfCheck of a 200 MB file in
// the page cache against reading that file in 65000-byte chunks without summing. The file
// lives in a scratch folder that main owns and removes before it returns.

#include "scratch_folder.h"

#include "host/ScrSaver.h"
#include "host/SelfCheck.h"
#include "platform/core/BinaryIO.h"
#include "platform/core/FileStream.h"
#include "scenefile/SaverChecksum.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

namespace kinovaly {
namespace {

constexpr std::size_t BlockSize = SaverChecksumChunkSize;
constexpr std::int64_t FileSize = 200'000'000;

std::vector<std::uint8_t> RandomBlock(std::size_t n) {
  std::mt19937 generator(42);
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) {
    b = static_cast<std::uint8_t>(generator());
  }
  return bytes;
}

// The definition, one byte at a time: the baseline the table form is measured against.
std::uint32_t ByteLoopChecksum(const std::uint8_t* bytes, std::size_t n) {
  std::uint16_t sum = 0;
  std::uint8_t xorOfBytes = 0;
  for (std::size_t i = 1; i <= n; ++i) {
    sum = static_cast<std::uint16_t>(sum + bytes[i - 1] * static_cast<std::uint8_t>(i));
    xorOfBytes ^= bytes[i - 1];
  }
  return static_cast<std::uint32_t>(xorOfBytes) << 16 | sum;
}

void BM_MemcpyBlock(benchmark::State& state) {
  const auto source = RandomBlock(BlockSize);
  std::vector<std::uint8_t> target(BlockSize);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), BlockSize);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(BlockSize));
}
BENCHMARK(BM_MemcpyBlock);

void BM_BlockChecksum(benchmark::State& state) {
  const auto block = RandomBlock(BlockSize);
  for (auto _ : state) {
    benchmark::DoNotOptimize(BlockChecksum(block));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(BlockSize));
}
BENCHMARK(BM_BlockChecksum);

void BM_BlockChecksumByteLoop(benchmark::State& state) {
  const auto block = RandomBlock(BlockSize);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ByteLoopChecksum(block.data(), block.size()));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(BlockSize));
}
BENCHMARK(BM_BlockChecksumByteLoop);

// A 200 MB saver file with a valid checksum in a scratch folder, made on first use and read
// once so that it sits in the page cache. main owns it, so it is gone when the program ends.
class LargeSaverFile {
public:
  const std::filesystem::path& Path() {
    if (file_.empty()) {
      Make(folder_.Path() / "Large.scr");
    }
    return file_;
  }
  const std::filesystem::path& Folder() const { return folder_.Path(); }

private:
  void Make(const std::filesystem::path& file) {
    {
      FileStream out = FileStream::CreateExclusive(file);
      const auto block = RandomBlock(1 << 20);
      std::int64_t left = FileSize - 4;
      while (left > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, block.size()));
        out.WriteBuffer(block.data(), n);
        left -= static_cast<std::int64_t>(n);
      }
      WriteUInt32(out, 0);
      const std::uint32_t checksum = ComputeSaverChecksum(out).value();
      out.Seek(-4, SeekOrigin::End);
      WriteUInt32(out, checksum);
    }
    file_ = file;
  }

  bench::ScratchFolder folder_;
  std::filesystem::path file_;
};

void ReadFileInChunks(benchmark::State& state, LargeSaverFile& large) {
  const auto& path = large.Path();
  std::vector<std::uint8_t> chunk(BlockSize);
  for (auto _ : state) {
    FileStream file = FileStream::OpenRead(path);
    while (file.Read(chunk.data(), chunk.size()) == chunk.size()) {
      benchmark::DoNotOptimize(chunk.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * FileSize);
}

void SelfCheckWholeFile(benchmark::State& state, LargeSaverFile& large) {
  const auto& path = large.Path();
  // A settings store of the bench's own, which has no "CRC Checked" for the file.
  ::setenv("XDG_CONFIG_HOME", (large.Folder() / "config").c_str(), 1);
  Host().OwnPath = path.string();
  for (auto _ : state) {
    if (!SelfCheck()) {
      state.SkipWithError("the self-check failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * FileSize);
}

} // namespace
} // namespace kinovaly

int main(int argc, char** argv) {
  using namespace kinovaly;
  LargeSaverFile large;
  benchmark::RegisterBenchmark("BM_ReadFileInChunks", [&large](benchmark::State& state) {
    ReadFileInChunks(state, large);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_SelfCheck", [&large](benchmark::State& state) {
    SelfCheckWholeFile(state, large);
  })->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
