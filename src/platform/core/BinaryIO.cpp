/*
 * Reads and writes the scene file's little-endian fields on a Stream. The plain readers go through
 * ReadLittleEndian, which overwrites only the bytes that arrived and reports false on a short
 * read. The Demand readers wrap these and raise EReadError instead. A count read from the file is
 * checked against Stream::Remaining before it sizes a list. The writers produce the same byte
 * order.
 */
#include "BinaryIO.h"

#include "Errors.h"

#include <algorithm>
#include <array>

namespace kinovaly {

namespace {

// Reads up to N little-endian bytes and replaces the corresponding bytes of value.
template <typename T> bool ReadLittleEndian(Stream& stream, T& value) {
  std::array<std::uint8_t, sizeof(T)> bytes{};
  const std::size_t got = stream.Read(bytes.data(), bytes.size());
  using U = std::make_unsigned_t<T>;
  auto bits = static_cast<U>(value);
  for (std::size_t i = 0; i < got; ++i) {
    // Each byte that arrived replaces its own byte of the old value: an int32 holding 0x11223344,
    // read with only AA BB left, becomes 0x1122BBAA.
    bits = static_cast<U>(bits & ~(U{0xFF} << (8 * i)));
    bits = static_cast<U>(bits | (U{bytes[i]} << (8 * i)));
  }
  value = static_cast<T>(bits);
  // A short read returns false even though the value may already have changed.
  return got == bytes.size();
}

template <typename T> void WriteLittleEndian(Stream& stream, T value) {
  std::array<std::uint8_t, sizeof(T)> bytes{};
  // The unsigned form is written lowest byte first, in two's complement for negative values: -2 is
  // written as FE FF FF FF.
  auto bits = static_cast<std::make_unsigned_t<T>>(value);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
  stream.WriteBuffer(bytes.data(), bytes.size());
}

} // namespace

bool ReadInt32(Stream& stream, std::int32_t& value) { return ReadLittleEndian(stream, value); }
bool ReadUInt32(Stream& stream, std::uint32_t& value) { return ReadLittleEndian(stream, value); }
bool ReadByte(Stream& stream, std::uint8_t& value) { return stream.Read(&value, 1) == 1; }

bool ReadBool(Stream& stream, bool& value) {
  std::uint8_t byte = 0;
  if (!ReadByte(stream, byte)) {
    return false;
  }
  value = byte != 0;
  return true;
}

void ReadShortString(Stream& stream, std::string& value) {
  std::uint8_t length = 0;
  // A missing length byte leaves the text as it was.
  if (!ReadByte(stream, length)) {
    return;
  }
  value.resize(length);
  // When the stream ends inside the text, it shrinks to the bytes actually delivered.
  value.resize(stream.Read(value.data(), length));
}

void ReadStringList(Stream& stream, std::vector<std::string>& list) {
  list.clear();
  std::int32_t count = 0;
  // A missing count stays 0, which gives an empty list.
  ReadInt32(stream, count);
  if (count <= 0) {
    return;
  }
  // Each string needs at least its length byte, so a count above the bytes remaining raises here.
  CheckRecordCount(stream, count, 1, "strings in a string list");
  list.resize(static_cast<std::size_t>(count));
  for (std::string& text : list) {
    ReadShortString(stream, text);
  }
}

std::int64_t SkipBytes(Stream& stream, std::int64_t count) {
  // A negative count skips nothing, and the skip stops at the end of the stream.
  const std::int64_t n = std::clamp<std::int64_t>(count, 0, stream.Remaining());
  stream.Seek(n, SeekOrigin::Current);
  return n;
}

std::int32_t DemandInt32(Stream& stream) {
  std::int32_t value = 0;
  if (!ReadInt32(stream, value)) {
    throw EReadError("Stream read error: an int32 field runs past the end");
  }
  return value;
}

std::uint8_t DemandByte(Stream& stream) {
  std::uint8_t value = 0;
  if (!ReadByte(stream, value)) {
    throw EReadError("Stream read error: a byte field runs past the end");
  }
  return value;
}

void CheckRecordCount(Stream& stream, std::int64_t count, std::int64_t minimumRecordSize,
                      std::string_view what) {
  const std::int64_t left = stream.Remaining();
  // Dividing the bytes left avoids the overflow that count times size could cause: 1000 records of
  // 4 bytes with 3999 bytes left gives 999, less than 1000, so it raises.
  if (count > 0 && minimumRecordSize > 0 && count > left / minimumRecordSize) {
    throw EReadError(std::to_string(count) + " " + std::string(what) + " of at least " +
                     std::to_string(minimumRecordSize) + " bytes each claimed, " +
                     std::to_string(left) + " bytes left");
  }
}

void WriteInt32(Stream& stream, std::int32_t value) { WriteLittleEndian(stream, value); }
void WriteUInt32(Stream& stream, std::uint32_t value) { WriteLittleEndian(stream, value); }
void WriteByte(Stream& stream, std::uint8_t value) { stream.WriteBuffer(&value, 1); }
void WriteBool(Stream& stream, bool value) { WriteByte(stream, value ? 1 : 0); }

void WriteShortString(Stream& stream, std::string_view value) {
  // This is checked before anything is written.
  if (value.size() > 255) {
    throw EWriteError("A short string holds at most 255 bytes, this one has " +
                      std::to_string(value.size()));
  }
  WriteByte(stream, static_cast<std::uint8_t>(value.size()));
  stream.WriteBuffer(value.data(), value.size());
}

void WriteStringList(Stream& stream, const std::vector<std::string>& list) {
  WriteInt32(stream, static_cast<std::int32_t>(list.size()));
  for (const std::string& text : list) {
    WriteShortString(stream, text);
  }
}

} // namespace kinovaly
