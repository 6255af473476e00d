#pragma once
// Helpers of the record readers.

#include "platform/core/BinaryIO.h"
#include "platform/core/Errors.h"
#include "platform/core/MemoryStream.h"

#include <exception>
#include <string>
#include <vector>

namespace kinovaly {

// Load errors name their place: an error raised while one record is read goes on with the
// record's name before its text ("sprite 2: frame 3: ..."), so tool output and logs say where
// a file is damaged. The user's message box shows the system's own text regardless.
template <typename Read> void ReadInContext(const std::string& where, Read&& read) {
  try {
    read();
  } catch (const std::exception& e) {
    throw Exception(where + ": " + e.what());
  }
}

// "sprite 3" for the record at index 2.
inline std::string RecordName(const char* kind, std::size_t index) {
  return std::string(kind) + " " + std::to_string(index + 1);
}

// Raises EReadError unless `length` bytes of `what` are left in the stream.
inline void DemandBytesLeft(Stream& stream, std::int64_t length, const char* what) {
  if (length > stream.Remaining()) {
    throw EReadError(std::string(what) + ": " + std::to_string(length) + " bytes claimed, " +
                     std::to_string(stream.Remaining()) + " left");
  }
}

// Reads an embedded file of `length` bytes through a window on exactly those bytes, so that a
// reader cannot run past them, then moves the stream past them whatever the reader took.
// Raises EReadError when fewer bytes are left.
template <typename Read>
void ReadEmbeddedFile(Stream& stream, std::int64_t length, const char* what, Read&& read) {
  DemandBytesLeft(stream, length, what);
  const std::int64_t start = stream.Position();
  SubStream file(stream, start, length);
  read(file);
  stream.SetPosition(start + length);
}

// Fields the player reads in full and does not use; plain reads like the rest.
inline void SkipInt32(Stream& stream) {
  std::int32_t ignored = 0;
  ReadInt32(stream, ignored);
}

inline void SkipByte(Stream& stream) {
  std::uint8_t ignored = 0;
  ReadByte(stream, ignored);
}

inline void SkipShortString(Stream& stream) {
  std::string ignored;
  ReadShortString(stream, ignored);
}

inline void SkipStringList(Stream& stream) {
  std::vector<std::string> ignored;
  ReadStringList(stream, ignored);
}

} // namespace kinovaly
