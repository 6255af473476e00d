/*
 * Checks the little-endian readers and writers over MemoryStream. The Read* functions report a
 * short read and leave the undelivered bytes of the target as they were. The Demand* functions and
 * over-long counts throw EReadError instead. The writers produce exactly what the readers take
 * back.
 */
#include "platform/core/BinaryIO.h"
#include "platform/core/Errors.h"
#include "platform/core/MemoryStream.h"

#include <gtest/gtest.h>

namespace kinovaly {
namespace {

// 78 56 34 12 reads as 0x12345678. FE FF FF FF is the two's complement of -2.
TEST(BinaryIO, Int32IsLittleEndianAndSigned) {
  MemoryStream stream({0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF});
  std::int32_t value = 0;
  EXPECT_TRUE(ReadInt32(stream, value));
  EXPECT_EQ(value, 0x12345678);
  EXPECT_TRUE(ReadInt32(stream, value));
  EXPECT_EQ(value, -2);
}

// The delivered bytes overwrite the low-order bytes of the target, and the rest keep their old
// value. For example, 0x11223344 with the single byte 01 becomes 0x11223301.
TEST(BinaryIO, PlainReadsPastTheEndKeepTheBytesThatWereNotDelivered) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::int32_t before;
    std::int32_t after;
    bool whole;
  };
  const Case cases[] = {
      {"nothing left", {}, 50, 50, false},
      {"one byte left", {0x01}, 0x11223344, 0x11223301, false},
      {"three bytes left", {0x01, 0x02, 0x03}, -1, static_cast<std::int32_t>(0xFF030201), false},
      {"all four", {0x01, 0x00, 0x00, 0x00}, 77, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream stream(c.bytes);
    std::int32_t value = c.before;
    EXPECT_EQ(ReadInt32(stream, value), c.whole);
    EXPECT_EQ(value, c.after);
  }
}

TEST(BinaryIO, FlagsAndShortStrings) {
  // A bool is one byte. A short string is a length byte followed by that many characters.
  MemoryStream stream({0x00, 0x02, 3, 'a', 'b', 'c', 5, 'x', 'y'});
  bool flag = true;
  EXPECT_TRUE(ReadBool(stream, flag));
  EXPECT_FALSE(flag);
  EXPECT_TRUE(ReadBool(stream, flag));
  EXPECT_TRUE(flag) << "any non-zero byte is true";
  std::string text = "old";
  ReadShortString(stream, text);
  EXPECT_EQ(text, "abc");
  ReadShortString(stream, text);
  EXPECT_EQ(text, "xy") << "a string cut by the end holds what was there";
  text = "kept";
  ReadShortString(stream, text);
  EXPECT_EQ(text, "kept") << "no length byte left: the target keeps its value";
}

// A list is an int32 count followed by short strings. Here the count is 2, then "a" with length 1,
// then an empty string with length 0.
TEST(BinaryIO, StringListsAndHostileCounts) {
  MemoryStream good({2, 0, 0, 0, 1, 'a', 0});
  std::vector<std::string> list = {"stale"};
  ReadStringList(good, list);
  EXPECT_EQ(list, (std::vector<std::string>{"a", ""}));

  for (const std::vector<std::uint8_t>& bytes :
       {std::vector<std::uint8_t>{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}, {}}) {
    MemoryStream empty(bytes);
    list = {"stale"};
    ReadStringList(empty, list);
    EXPECT_TRUE(list.empty()) << "count 0, negative or missing empties the list";
  }

  // The count 0x7FFFFFFE with two bytes left must throw instead of reserving room for that many
  // strings.
  MemoryStream hostile({0xFE, 0xFF, 0xFF, 0x7F, 1, 'a'});
  EXPECT_THROW(ReadStringList(hostile, list), EReadError)
      << "a count near 2^31 with two bytes left is a read error, not a huge allocation";
}

TEST(BinaryIO, WritersProduceWhatTheReadersRead) {
  MemoryStream stream;
  WriteInt32(stream, -123456);
  WriteByte(stream, 0xAB);
  WriteBool(stream, true);
  WriteShortString(stream, "hello");
  WriteStringList(stream, {"one", "", "three"});
  // A short string's length must fit in one byte, so 256 characters throw EWriteError.
  EXPECT_THROW(WriteShortString(stream, std::string(256, 'x')), EWriteError);

  stream.SetPosition(0);
  EXPECT_EQ(DemandInt32(stream), -123456);
  EXPECT_EQ(DemandByte(stream), 0xAB);
  bool flag = false;
  ReadBool(stream, flag);
  EXPECT_TRUE(flag);
  std::string text;
  ReadShortString(stream, text);
  EXPECT_EQ(text, "hello");
  std::vector<std::string> list;
  ReadStringList(stream, list);
  EXPECT_EQ(list, (std::vector<std::string>{"one", "", "three"}));
  // At the end of the stream, DemandByte throws where the Read* functions would only report
  // failure.
  EXPECT_THROW(DemandByte(stream), EReadError);
}

// SkipBytes returns how many bytes it passed: 4, then the 6 that remain of the 100 asked, and 0
// for a negative count.
TEST(BinaryIO, SkipStopsAtTheEnd) {
  MemoryStream stream(std::vector<std::uint8_t>(10));
  EXPECT_EQ(SkipBytes(stream, 4), 4);
  EXPECT_EQ(SkipBytes(stream, 100), 6);
  EXPECT_EQ(SkipBytes(stream, -3), 0);
  EXPECT_EQ(stream.Position(), 10);
}

} // namespace
} // namespace kinovaly
