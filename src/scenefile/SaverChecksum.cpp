#include "SaverChecksum.h"

#include "platform/core/BinaryIO.h"

#include <algorithm>
#include <array>
#include <vector>

namespace kinovaly {

namespace {

// The weights repeat every 256 bytes: the byte at offset k of a block weighs (k + 1) mod 256.
constexpr std::size_t WeightPeriod = 256;
constexpr std::array<std::uint16_t, WeightPeriod> Weights = [] {
  std::array<std::uint16_t, WeightPeriod> weights{};
  for (std::size_t k = 0; k < WeightPeriod; ++k) {
    weights[k] = static_cast<std::uint16_t>((k + 1) % WeightPeriod);
  }
  return weights;
}();

// Columns summed side by side: a strip of the period that the compiler keeps in vector
// registers while it walks down the periods.
constexpr std::size_t StripWidth = 128;

} // namespace

// On x86-64 the compiler builds the loop twice, for the baseline vector unit and for AVX2, and
// the program picks the one the processor has when it loads.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KINOVALY_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KINOVALY_VECTOR_CLONES
#endif

// Every byte at the same offset of a 256-byte period has the same weight, so each column of
// bytes is summed first and multiplied by its weight once. The column sums live in 16-bit
// lanes, which wrap modulo 65536 exactly as the sum does, so the result is exact for any
// length; each step of the inner loop is a plain add or xor that vectorises.
KINOVALY_VECTOR_CLONES std::uint32_t BlockChecksum(std::span<const std::uint8_t> block) {
  const std::uint8_t* bytes = block.data();
  const std::size_t wholePeriods = block.size() / WeightPeriod * WeightPeriod;
  std::uint16_t sum = 0;
  std::uint8_t xorOfBytes = 0;
  for (std::size_t strip = 0; strip < WeightPeriod; strip += StripWidth) {
    std::array<std::uint16_t, StripWidth> columns{};
    std::array<std::uint8_t, StripWidth> xors{};
    for (std::size_t period = 0; period < wholePeriods; period += WeightPeriod) {
      const std::uint8_t* row = bytes + period + strip;
      for (std::size_t lane = 0; lane < StripWidth; ++lane) {
        columns[lane] = static_cast<std::uint16_t>(columns[lane] + row[lane]);
        xors[lane] ^= row[lane];
      }
    }
    for (std::size_t lane = 0; lane < StripWidth; ++lane) {
      sum = static_cast<std::uint16_t>(sum + columns[lane] * Weights[strip + lane]);
      xorOfBytes ^= xors[lane];
    }
  }
  for (std::size_t k = wholePeriods; k < block.size(); ++k) {
    sum = static_cast<std::uint16_t>(sum + bytes[k] * Weights[k % WeightPeriod]);
    xorOfBytes ^= bytes[k];
  }
  return static_cast<std::uint32_t>(xorOfBytes) << 16 | sum;
}

std::optional<std::uint32_t> ComputeSaverChecksum(Stream& file) {
  const std::int64_t length = file.Size();
  if (length < 4) {
    return std::nullopt;
  }
  const auto chunkSize = static_cast<std::int64_t>(SaverChecksumChunkSize);
  const std::int64_t checksumStart = length % chunkSize == 0 ? length : length - 4;

  // Several chunks per read: fewer system calls, and the buffer still fits the processor's
  // second-level cache, where the sums read it back from.
  constexpr std::size_t ChunksPerRead = 4;
  std::vector<std::uint8_t> buffer(ChunksPerRead * SaverChecksumChunkSize);
  std::vector<std::uint8_t> table;
  table.reserve(4 * static_cast<std::size_t>(length / chunkSize + 1));
  file.SetPosition(0);
  std::int64_t offset = 0;
  bool atEnd = false;
  while (!atEnd) {
    const std::size_t got = file.Read(buffer.data(), buffer.size());
    atEnd = got < buffer.size();
    for (std::size_t start = 0; start < got; start += SaverChecksumChunkSize) {
      const std::size_t n = std::min(SaverChecksumChunkSize, got - start);
      const auto summed = static_cast<std::size_t>(
          std::clamp<std::int64_t>(checksumStart - offset, 0, static_cast<std::int64_t>(n)));
      const std::uint32_t entry = BlockChecksum({buffer.data() + start, summed});
      for (int shift = 0; shift < 32; shift += 8) {
        table.push_back(static_cast<std::uint8_t>(entry >> shift));
      }
      offset += static_cast<std::int64_t>(n);
    }
  }
  if (offset != length) {
    return std::nullopt; // a read failed, or the file changed while it was read
  }
  return BlockChecksum(table);
}

std::optional<std::uint32_t> StoredSaverChecksum(Stream& file) {
  if (file.Size() < 4) {
    return std::nullopt;
  }
  file.Seek(-4, SeekOrigin::End);
  std::uint32_t stored = 0;
  if (!ReadUInt32(file, stored)) {
    return std::nullopt;
  }
  return stored;
}

} // namespace kinovaly
