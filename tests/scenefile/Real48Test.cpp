/*
 * Checks conversion between double and the 6-byte Real48. The known encodings show byte 0 as the
 * exponent, with 129 standing for 2^0, bit 7 of byte 5 as the sign, and the other 39 bits as the
 * fraction below an implied leading 1, with byte 5 the highest. An exponent byte of 0 means zero.
 * DoubleToReal48 rounds to the nearest real with ties to even and returns no value outside the
 * range. For such values WriteReal48 throws and writes nothing, and ReadReal48 returns false on
 * data cut short.
 */
#include "scenefile/Real48.h"
#include "platform/core/Errors.h"
#include "platform/core/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace kinovaly {
namespace {

TEST(Real48, KnownEncodings) {
  struct Case {
    const char* name;
    double value;
    Real48 bytes;
  };
  // Worked case: 40 is 1.25 × 2^5, so the exponent byte is 129 + 5 = 134, and the fraction .01
  // sets bit 5 of byte 5, giving 0x20. Likewise 100 is 1.5625 × 2^6, which gives 135 and the
  // fraction .1001, or 0x48.
  const Case cases[] = {
      {"1.0", 1.0, {129, 0, 0, 0, 0, 0x00}},
      {"40.0", 40.0, {134, 0, 0, 0, 0, 0x20}},
      {"100.0", 100.0, {135, 0, 0, 0, 0, 0x48}},
      {"-1.0", -1.0, {129, 0, 0, 0, 0, 0x80}},
      {"0", 0.0, {0, 0, 0, 0, 0, 0}},
      {"0.5", 0.5, {128, 0, 0, 0, 0, 0}},
      {"smallest", std::ldexp(1.0, -128), {1, 0, 0, 0, 0, 0}},
      {"largest", MaxReal48, {255, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"lowest fraction bit", 1.0 + std::ldexp(1.0, -39), {129, 1, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Real48ToDouble(c.bytes), c.value);
    const auto encoded = DoubleToReal48(c.value);
    ASSERT_TRUE(encoded.has_value());
    EXPECT_EQ(*encoded, c.bytes);
  }
}

TEST(Real48, ZeroExponentIsZeroWhateverTheOtherBits) {
  EXPECT_EQ(Real48ToDouble({0, 0x12, 0x34, 0x56, 0x78, 0xFF}), 0.0);
  // Negative zero loses its sign and encodes as all zeros.
  EXPECT_EQ(DoubleToReal48(-0.0), (Real48{0, 0, 0, 0, 0, 0}));
}

// Every 6-byte real is a double exactly: bytes -> double -> bytes gives the same bytes.
TEST(Real48, EveryRealRoundTripsThroughADouble) {
  // A fixed seed keeps the 100000 cases the same on every run.
  std::mt19937_64 generator(12345);
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t bits = generator();
    Real48 bytes{};
    for (int b = 0; b < 6; ++b) {
      bytes[b] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
    // Any real with a zero exponent decodes to 0, which encodes back as all zeros, so only that
    // form of zero can round-trip.
    if (bytes[0] == 0) {
      bytes = {};
    }
    const double value = Real48ToDouble(bytes);
    const auto again = DoubleToReal48(value);
    ASSERT_TRUE(again.has_value()) << value;
    ASSERT_EQ(*again, bytes) << "value " << value;
  }
}

TEST(Real48, DoublesRoundToTheNearestReal) {
  // With 39 fraction bits, the spacing is 2^-39 where the exponent stands for 2^0.
  const double ulp = std::ldexp(1.0, -39); // spacing of reals in [1, 2)
  struct Case {
    const char* name;
    double value;
    double expected;
  };
  // The value 2 - ulp/4 is nearer to 2 than to 2 - ulp, so rounding overflows the fraction and the
  // exponent byte rises to 130.
  const Case cases[] = {
      {"below half an ulp rounds down", 1.0 + ulp * 0.499, 1.0},
      {"above half an ulp rounds up", 1.0 + ulp * 0.501, 1.0 + ulp},
      {"a tie goes to the even fraction (down)", 1.0 + ulp * 0.5, 1.0},
      {"a tie goes to the even fraction (up)", 1.0 + ulp * 1.5, 1.0 + 2 * ulp},
      {"a carry moves into the exponent", 2.0 - ulp * 0.25, 2.0},
      {"0.1 is the nearest real", 0.1, 0x1.999999999ap-4},
      {"negative values round by magnitude", -(1.0 + ulp * 0.501), -(1.0 + ulp)},
      {"far below the smallest is 0", std::ldexp(1.0, -140), 0.0},
      {"just above half the smallest is the smallest", std::ldexp(1.5, -129),
       std::ldexp(1.0, -128)},
      {"half the smallest is 0", std::ldexp(1.0, -129), 0.0},
      {"denormal doubles are 0", std::numeric_limits<double>::denorm_min(), 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = DoubleToReal48(c.value);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(Real48ToDouble(*bytes), c.expected);
  }
}

TEST(Real48, ValuesOutsideTheRangeAreRefused) {
  // This is the spacing of reals at the top exponent, 2^(126 - 39). A value more than half of it
  // above MaxReal48 rounds beyond the range.
  const double ulpAtTop = std::ldexp(1.0, 126 - 39);
  const double refused[] = {
      MaxReal48 + ulpAtTop / 2, // rounds up beyond the largest exponent
      std::ldexp(1.0, 127),
      -std::ldexp(1.0, 200),
      1e300,
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(),
  };
  for (const double value : refused) {
    SCOPED_TRACE(value);
    EXPECT_FALSE(DoubleToReal48(value).has_value());
    MemoryStream stream;
    EXPECT_THROW(WriteReal48(stream, value), EWriteError);
    EXPECT_EQ(stream.Size(), 0);
  }
  // A quarter of that spacing above MaxReal48 rounds down to it and is accepted.
  EXPECT_TRUE(DoubleToReal48(MaxReal48 + ulpAtTop / 4).has_value())
      << "a value that rounds down to the largest real is in range";
}

TEST(Real48, StreamReadAndWrite) {
  MemoryStream stream;
  WriteReal48(stream, 40.0);
  WriteReal48(stream, -1.0);
  EXPECT_EQ(stream.Bytes(),
            (std::vector<std::uint8_t>{134, 0, 0, 0, 0, 0x20, 129, 0, 0, 0, 0, 0x80}));

  // Three bytes of a third real follow the two whole ones.
  stream.Write("\x81\x00\x00", 3); // a real cut short by the end of the data
  stream.SetPosition(0);
  double value = 7.0;
  EXPECT_TRUE(ReadReal48(stream, value));
  EXPECT_EQ(value, 40.0);
  EXPECT_TRUE(ReadReal48(stream, value));
  EXPECT_EQ(value, -1.0);
  value = 7.0;
  // The six bytes cannot all be read, so the call reports failure.
  EXPECT_FALSE(ReadReal48(stream, value));
  EXPECT_EQ(value, 7.0) << "a real cut short keeps the previous value";
  EXPECT_EQ(stream.Remaining(), 0) << "the bytes that were there are consumed";
}

} // namespace
} // namespace kinovaly
