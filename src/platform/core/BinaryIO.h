#pragma once
// Little-endian fields of the scene file: int32, byte, short string, string list.
//
// The plain Read* functions are the readers' "reads that do not fail": they take what the
// stream delivers and never raise for short data. Bytes that are not there leave the target's
// corresponding bytes unchanged, so a field past the end keeps its default. Only the string
// list checks its count, because a count drives a loop: a list that claims more strings than
// there are bytes left (each string takes at least its length byte) raises EReadError instead
// of reading billions of empty strings.
//
// The Demand* functions raise EReadError when the bytes are not there.

#include "Stream.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kinovaly {

// Plain reads; they return whether the whole field was there.
bool ReadInt32(Stream& stream, std::int32_t& value);
bool ReadUInt32(Stream& stream, std::uint32_t& value);
bool ReadByte(Stream& stream, std::uint8_t& value);
// A byte flag: non-zero is true. Unchanged when the byte is not there.
bool ReadBool(Stream& stream, bool& value);
// A length byte and that many bytes; past the end the text holds the bytes that were there.
void ReadShortString(Stream& stream, std::string& value);
// Empties the list, reads the int32 count (0 when it is not there) and that many short
// strings. A count of 0 or less is an empty list.
void ReadStringList(Stream& stream, std::vector<std::string>& list);
// Moves the position forward by count bytes, at most to the end; returns the bytes skipped.
std::int64_t SkipBytes(Stream& stream, std::int64_t count);

// Reads that fail.
std::int32_t DemandInt32(Stream& stream);
std::uint8_t DemandByte(Stream& stream);
// Raises EReadError unless `count` records of at least `minimumRecordSize` bytes each can
// still be in the stream. `what` names the records in the message.
void CheckRecordCount(Stream& stream, std::int64_t count, std::int64_t minimumRecordSize,
                      std::string_view what);

// Writers of the same encodings (for the authoring side and tests).
void WriteInt32(Stream& stream, std::int32_t value);
void WriteUInt32(Stream& stream, std::uint32_t value);
void WriteByte(Stream& stream, std::uint8_t value);
void WriteBool(Stream& stream, bool value);
// Raises EWriteError for a text longer than 255 bytes, which a length byte cannot hold.
void WriteShortString(Stream& stream, std::string_view value);
void WriteStringList(Stream& stream, const std::vector<std::string>& list);

} // namespace kinovaly
