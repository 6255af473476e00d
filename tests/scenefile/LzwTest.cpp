#include "scenefile/Lzw.h"

#include "lzh_classic.h"
#include "lzh_samples.h"
#include "tools/authoring/LzhEncoder.h"
#include "tools/authoring/LzhStreamWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kinovaly {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::HasSubstr;

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes Decode(const Bytes& chunk, std::size_t capacity = 130000) {
  Bytes output(capacity);
  output.resize(LzhDecode(chunk, output));
  return output;
}

// The text of the ElzhException that decoding raises; empty when the chunk decodes.
std::string DecodeError(const Bytes& chunk) {
  try {
    Decode(chunk);
    return {};
  } catch (const ElzhException& e) {
    return e.what();
  }
}

Bytes DecodeClassic(const Bytes& chunk) {
  Bytes output(std::max(0, LzhDecodedSize(chunk)) + 60);
  output.resize(classic::LzhDecode(chunk.data(), output.data(), chunk.size()));
  return output;
}

// A chunk written symbol by symbol: literal bytes, or one match.
struct Symbols {
  Bytes Literals;
  unsigned Distance = 0;
  unsigned Length = 0;
};
Symbols L(const Bytes& bytes) { return {bytes}; }
Symbols L(std::string_view text) { return {Text(text)}; }
Symbols M(unsigned distance, unsigned length) { return {{}, distance, length}; }

Bytes Chunk(std::int32_t decodedSize, const std::vector<Symbols>& symbols) {
  LzhStreamWriter writer(decodedSize);
  for (const Symbols& s : symbols) {
    for (std::uint8_t b : s.Literals) {
      writer.Literal(b);
    }
    if (s.Length > 0) {
      writer.Match(s.Distance, s.Length);
    }
  }
  return writer.Finish();
}

struct StreamCase {
  const char* Name;
  Bytes Chunk;
  Bytes Expected;
};

TEST(LzhDecode, DecodesEachKindOfStreamAsTheClassicDecoderDoes) {
  Bytes window(4096);
  for (std::size_t i = 0; i < window.size(); ++i) {
    window[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  }
  Bytes windowThenRepeat = window;
  windowThenRepeat.insert(windowThenRepeat.end(), window.begin(), window.begin() + 10);

  // Skewed literals, enough symbols for the tree to be rebuilt (at root weight 0x8000) twice.
  Bytes skewed;
  for (unsigned i = 0; i < 70000; ++i) {
    skewed.push_back(static_cast<std::uint8_t>((i * i) % 7 == 0 ? i % 251 : 'e' + i % 3));
  }

  const StreamCase cases[] = {
      {"literals", Chunk(3, {L("ab\xFF")}), Text("ab\xFF")},
      {"distance 1 repeats the last byte", Chunk(12, {L("ab"), M(1, 10)}), Text("abbbbbbbbbbb")},
      {"distance 2 overlapping its own output", Chunk(9, {L("ab"), M(2, 7)}), Text("ababababa")},
      {"first match reaches into the initial spaces", Chunk(6, {L("x"), M(4, 5)}), Text("x   x ")},
      {"match of only initial spaces", Chunk(60, {M(4036, 60)}), Bytes(60, ' ')},
      {"the window before the initial spaces reads as spaces", Chunk(60, {M(4096, 60)}),
       Bytes(60, ' ')},
      {"distance 4096 after a full window", Chunk(4106, {L(window), M(4096, 10)}),
       windowThenRepeat},
      {"a last match runs past the decoded size and is copied whole", Chunk(5, {L("a"), M(1, 60)}),
       Bytes(61, 'a')},
      {"tree rebuilt on the way", Chunk(static_cast<std::int32_t>(skewed.size()), {L(skewed)}),
       skewed},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Decode(c.Chunk), c.Expected);
    EXPECT_EQ(DecodeClassic(c.Chunk), c.Expected);
  }
}

TEST(LzhDecode, ChunksOfNoBytesDecodeToNothing) {
  const struct {
    const char* Name;
    Bytes Chunk;
  } cases[] = {
      {"no input at all", {}},
      {"a size of 0 followed by code bits", {0, 0, 0, 0, 0xA5, 0x5A, 0xFF}},
      {"a negative size followed by code bits", {0xFB, 0xFF, 0xFF, 0xFF, 0xA5, 0x5A, 0xFF}},
      {"the size of INT32_MIN", {0x00, 0x00, 0x00, 0x80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes output(16, 0xEE);
    EXPECT_EQ(LzhDecode(c.Chunk, output), 0u);
    EXPECT_EQ(output, Bytes(16, 0xEE)) << "nothing is written";
  }
}

// The encoders write out every bit they code, the last byte filled up with 0 bits, so a chunk
// whose decoding needs bits past its end has lost some.
TEST(LzhDecode, CodeThatRunsPastTheChunkIsRefused) {
  Bytes data(2000);
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<std::uint8_t>(i % 13);
  }
  const Bytes full = Chunk(2000, {L(data)});
  ASSERT_EQ(Decode(full), data);
  const struct {
    const char* Name;
    std::size_t Kept;
    const char* MessagePart;
  } cases[] = {
      // The declared size alone shows that these cannot hold their code: nothing is decoded.
      {"half a size field", 2, "its 2 stored bytes can give at most 0"},
      {"the size field alone", 4, "its 4 stored bytes can give at most 0"},
      {"one byte of code", 5, "its 5 stored bytes can give at most 48"},
      {"seven bytes of code", 11, "its 11 stored bytes can give at most 336"},
      // These could hold it, until decoding runs out of bits.
      {"three hundred bytes", 300, "runs past its 300 stored bytes"},
      {"all but the last byte", full.size() - 1, "runs past its"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.Kept));
    EXPECT_THAT(DecodeError(cut), HasSubstr(c.MessagePart));
  }
}

// The bound is what a chunk's bytes can give at 6 bytes per bit of code: a chunk that declares
// more is refused before decoding, one that declares that much is decoded (and here found
// short). The bound is close: the most compressible data comes within a few percent of it.
TEST(LzhDecode, DeclaredSizesAreBoundedByTheCode) {
  auto declaring = [](std::uint8_t size) { return Bytes{size, 0, 0, 0, 0x00}; };
  EXPECT_EQ(LzhMostDecodedBytes(5), 48);
  EXPECT_THAT(DecodeError(declaring(49)), HasSubstr("its 5 stored bytes can give at most 48"));
  EXPECT_THAT(DecodeError(declaring(48)), HasSubstr("runs past its 5 stored bytes"));

  const Bytes same(130000, 'z');
  const Bytes chunk = LzhEncode(same);
  EXPECT_EQ(Decode(chunk), same);
  EXPECT_LT(LzhMostDecodedBytes(chunk.size()), static_cast<std::int64_t>(same.size()) * 21 / 20)
      << "the most compressible data codes to " << chunk.size() << " bytes";
}

// What both encoders write ends within its chunk, whether or not the last byte had to be
// filled up: every chunk decodes whole, and without its last byte is refused.
TEST(LzhDecode, ChunksOfBothEncodersEndWithinTheirBytes) {
  const std::pair<const char*, Bytes> data[] = {
      {"one byte", Text("x")},
      {"text", samples::TextLike(40000)},
      {"photograph", samples::Photograph(40000)},
      {"drawing", samples::ImageLike(40000)},
      {"random", samples::Random(40000)},
      {"runs", samples::Runs(40000)},
  };
  using Encoder = Bytes (*)(std::span<const std::uint8_t>);
  const std::pair<const char*, Encoder> encoders[] = {{"authoring side", &LzhEncode},
                                                      {"classic", &classic::LzhEncode}};
  bool someFilledTheirLastByte = false;
  for (const auto& [encoderName, encode] : encoders) {
    for (const auto& [dataName, bytes] : data) {
      SCOPED_TRACE(std::string(encoderName) + ", " + dataName);
      const Bytes chunk = encode(bytes);
      EXPECT_EQ(Decode(chunk), bytes);
      Bytes copy(bytes.size() + 60);
      std::uint64_t codeBits = 0;
      classic::LzhDecode(chunk.data(), copy.data(), chunk.size(), &codeBits);
      someFilledTheirLastByte = someFilledTheirLastByte || codeBits == 8 * (chunk.size() - 4);
      EXPECT_NE(DecodeError(Bytes(chunk.begin(), chunk.end() - 1)), "") << "a cut chunk decoded";
    }
  }
  EXPECT_TRUE(someFilledTheirLastByte) << "no chunk whose code ends at a byte boundary";
}

// The output area is bounded: nothing past it is touched, whatever the stream claims.
TEST(LzhDecode, NeverWritesPastTheOutputArea) {
  std::vector<Symbols> overrun = {L("a")};
  overrun.resize(1 + 2167, M(1, 60)); // the last match ends at 130021
  const struct {
    const char* Name;
    Bytes Chunk;
    std::size_t Capacity;
  } cases[] = {
      {"decoded size larger than the area", Chunk(11, {L("a"), M(1, 10)}), 10},
      {"a last match that would end past the area", Chunk(10, {L("ab"), M(1, 9)}), 10},
      {"a match past the area of the largest chunk", Chunk(130000, overrun), 130000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes area(c.Capacity + 64, 0xEE);
    EXPECT_THROW(LzhDecode(c.Chunk, std::span(area).first(c.Capacity)), ElzhException);
    EXPECT_TRUE(std::all_of(area.begin() + c.Capacity, area.end(), [](std::uint8_t b) {
      return b == 0xEE;
    })) << "bytes behind the area were overwritten";
  }
  // The same streams fit an area that is large enough.
  Bytes area(12);
  EXPECT_EQ(LzhDecode(cases[1].Chunk, area), 11u);
}

} // namespace
} // namespace kinovaly
