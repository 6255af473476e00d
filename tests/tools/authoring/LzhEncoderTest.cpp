#include "tools/authoring/LzhEncoder.h"

#include "lzh_classic.h"
#include "lzh_samples.h"
#include "scenefile/Lzw.h"
#include "tools/authoring/LzhStreamWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kinovaly {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Join(const Bytes& a, const Bytes& b) {
  Bytes joined(a.size() + b.size());
  std::copy(b.begin(), b.end(), std::copy(a.begin(), a.end(), joined.begin()));
  return joined;
}

struct Sample {
  const char* Name;
  Bytes Data;
  double MaxRatio; // coded size / data size that the matcher must reach at least
};

std::vector<Sample> Samples() {
  // A block of 4096 random bytes repeated: the repeat lies exactly at the edge of the window.
  const Bytes block = samples::Random(4096, 21);
  // A block of 4097 repeated lies just beyond it.
  const Bytes wideBlock = samples::Random(4097, 22);
  return {
      {"empty", {}, 99},
      {"one byte", {0x41}, 99},
      {"two bytes", {0x00, 0xFF}, 99},
      {"three equal bytes", {7, 7, 7}, 99},
      {"spaces only", Bytes(5000, ' '), 0.03},
      {"leading spaces", Join(Bytes(100, ' '), samples::TextLike(1000)), 0.9},
      {"text-like", samples::TextLike(130000), 0.45},
      {"image-like", samples::ImageLike(130000), 0.72},
      {"random", samples::Random(130000), 1.01},
      {"runs", samples::Runs(130000), 0.05},
      {"repeat at distance 4096", Join(block, block), 0.6},
      {"repeat at distance 4097", Join(wideBlock, wideBlock), 1.02},
  };
}

// The encoder's chunks decode to the data with the player's decoder and with the classic
// one, and end exactly at the decoded size: an area of exactly that size is enough.
TEST(LzhEncode, ChunksDecodeBackExactly) {
  for (const Sample& s : Samples()) {
    SCOPED_TRACE(s.Name);
    const Bytes chunk = LzhEncode(s.Data);
    EXPECT_EQ(LzhDecodedSize(chunk), static_cast<std::int32_t>(s.Data.size()));
    EXPECT_LE(double(chunk.size() - 4), s.MaxRatio * double(s.Data.size()) + 1)
        << chunk.size() << " bytes coded";

    Bytes decoded(s.Data.size());
    ASSERT_NO_THROW(decoded.resize(LzhDecode(chunk, decoded)));
    EXPECT_TRUE(decoded == s.Data) << "the player's decoder differs";

    Bytes classic(s.Data.size() + 60);
    classic.resize(classic::LzhDecode(chunk.data(), classic.data(), chunk.size()));
    EXPECT_TRUE(classic == s.Data) << "the classic decoder differs";
  }
}

TEST(LzhStreamWriter, RejectsMatchesTheCodeCannotHold) {
  const struct { unsigned Distance, Length; } cases[] = {{0, 3}, {4097, 3}, {1, 2}, {1, 61}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Distance) + "/" + std::to_string(c.Length));
    LzhStreamWriter writer(10);
    EXPECT_THROW(writer.Match(c.Distance, c.Length), std::invalid_argument);
  }
}

} // namespace
} // namespace kinovaly
