#include "scenefile/SaverChecksum.h"

#include "platform/core/MemoryStream.h"

#include <gtest/gtest.h>

#include <random>

namespace kinovaly {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The checksum as defined, one byte at a time.
std::uint32_t ByteByByte(const std::uint8_t* bytes, std::size_t n) {
  std::uint32_t sum = 0;
  std::uint32_t xorOfBytes = 0;
  for (std::size_t i = 1; i <= n; ++i) {
    sum = (sum + bytes[i - 1] * (i % 256)) % 65536;
    xorOfBytes ^= bytes[i - 1];
  }
  return xorOfBytes * 65536 + sum;
}

Bytes RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 generator(seed);
  Bytes bytes(n);
  for (auto& b : bytes) {
    b = static_cast<std::uint8_t>(generator());
  }
  return bytes;
}

std::uint32_t Checksum(const Bytes& bytes) { return BlockChecksum(bytes); }

std::optional<std::uint32_t> FileChecksum(Bytes file) {
  MemoryStream stream(std::move(file));
  return ComputeSaverChecksum(stream);
}

// What the authoring side would store for a file whose last 4 bytes are the checksum: the
// table of the other bytes in whole chunks of 65000, each summed whole.
std::uint32_t ChecksumOfTheOtherBytes(const Bytes& file) {
  Bytes table;
  const std::size_t dataLength = file.size() - 4;
  for (std::size_t start = 0; start < dataLength; start += SaverChecksumChunkSize) {
    const std::size_t n = std::min(SaverChecksumChunkSize, dataLength - start);
    const std::uint32_t entry = ByteByByte(file.data() + start, n);
    for (int shift = 0; shift < 32; shift += 8) {
      table.push_back(static_cast<std::uint8_t>(entry >> shift));
    }
  }
  return ByteByByte(table.data(), table.size());
}

TEST(BlockChecksum, WorkedExamples) {
  EXPECT_EQ(Checksum({'a', 'b', 'c'}), 0x0060024Eu);
  EXPECT_EQ(Checksum({0x4E, 0x02, 0x60, 0x00}), 0x002C0172u);
  EXPECT_EQ(Checksum({}), 0u);
  Bytes weightless(512, 0);
  weightless[255] = 0x7F; // position 256
  weightless[511] = 0x01; // position 512
  EXPECT_EQ(Checksum(weightless), 0x007E0000u) << "positions 256 and 512 weigh nothing";
}

TEST(BlockChecksum, AgreesWithTheByteByByteDefinition) {
  // Lengths around the 32-byte lanes and the 256-byte weight period, and a whole chunk;
  // all-0xFF blocks drive every 16-bit lane through many wraps.
  const std::size_t lengths[] = {1,   31,   32,    33,    255,   256,  257,
                                 511, 4097, 64999, 65000, 65535, 70001};
  for (const std::size_t n : lengths) {
    SCOPED_TRACE("length " + std::to_string(n));
    const Bytes random = RandomBytes(n, static_cast<unsigned>(n));
    EXPECT_EQ(Checksum(random), ByteByByte(random.data(), n));
    const Bytes ones(n, 0xFF);
    EXPECT_EQ(Checksum(ones), ByteByByte(ones.data(), n));
  }
}

TEST(SaverChecksum, WorkedExampleFile) {
  const Bytes file = {'a', 'b', 'c', 0x72, 0x01, 0x2C, 0x00};
  MemoryStream stream(file);
  EXPECT_EQ(ComputeSaverChecksum(stream), 0x002C0172u);
  EXPECT_EQ(StoredSaverChecksum(stream), 0x002C0172u);
}

TEST(SaverChecksum, TheChecksumBytesAreLeftOutWhereverTheyFall) {
  // File lengths modulo 65000 of 4 and more (the short last chunk loses its last 4 bytes),
  // exactly 4 (the last chunk sums nothing and gives the entry 0), and 1 to 3 (the checksum
  // bytes straddle the last two chunks).
  const std::size_t lengths[] = {4,     7,     64999,  65004,  65005,  65001,
                                 65002, 65003, 130003, 195007, 260003, 325001};
  for (const std::size_t length : lengths) {
    SCOPED_TRACE("length " + std::to_string(length));
    Bytes file = RandomBytes(length, static_cast<unsigned>(length));
    const std::optional<std::uint32_t> computed = FileChecksum(file);
    ASSERT_TRUE(computed);
    EXPECT_EQ(*computed, ChecksumOfTheOtherBytes(file));
    for (std::size_t i = length - 4; i < length; ++i) {
      file[i] ^= 0xA5;
    }
    EXPECT_EQ(FileChecksum(file), computed) << "the stored bytes do not count";
    if (length > 4) {
      file[length - 5] ^= 0x01;
      EXPECT_NE(FileChecksum(file), computed) << "every other byte counts";
    }
  }
}

TEST(SaverChecksum, AFileOfWholeChunksSumsItsOwnChecksumBytes) {
  for (const std::size_t length : {65000u, 130000u, 325000u}) {
    SCOPED_TRACE("length " + std::to_string(length));
    Bytes file = RandomBytes(length, 7);
    Bytes table;
    for (std::size_t start = 0; start < length; start += SaverChecksumChunkSize) {
      const std::uint32_t entry = ByteByByte(file.data() + start, SaverChecksumChunkSize);
      for (int shift = 0; shift < 32; shift += 8) {
        table.push_back(static_cast<std::uint8_t>(entry >> shift));
      }
    }
    EXPECT_EQ(FileChecksum(file), ByteByByte(table.data(), table.size()))
        << "every chunk whole, and no entry for the empty read at the end";
  }
}

} // namespace
} // namespace kinovaly
