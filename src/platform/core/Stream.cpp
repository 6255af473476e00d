/*
 * Builds the exact-count operations on top of each stream's Read, Write, Seek, Size and Position.
 */
#include "Stream.h"

#include "Errors.h"

#include <algorithm>
#include <array>
#include <string>

namespace kinovaly {

std::int64_t Stream::Remaining() const { return std::max<std::int64_t>(0, Size() - Position()); }

void Stream::ReadBuffer(void* buffer, std::size_t count) {
  const std::size_t got = Read(buffer, count);
  if (got != count) {
    throw EReadError("Stream read error: " + std::to_string(count) + " bytes wanted, " +
                     std::to_string(got) + " left");
  }
}

void Stream::WriteBuffer(const void* buffer, std::size_t count) {
  if (Write(buffer, count) != count) {
    throw EWriteError("Stream write error");
  }
}

std::int64_t Stream::CopyFrom(Stream& source, std::int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // Because the count is checked against Remaining before the loop, a negative count or a short
  // source raises with nothing written.
  if (count < 0 || count > source.Remaining()) {
    throw EReadError("Stream read error: " + std::to_string(count) + " bytes wanted, " +
                     std::to_string(source.Remaining()) + " left");
  }
  std::array<std::byte, 65536> chunk;
  std::int64_t left = count;
  // Copies through a 64 KiB stack buffer: 150000 bytes go as 65536, 65536 and 18928.
  while (left > 0) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, chunk.size()));
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    left -= static_cast<std::int64_t>(n);
  }
  return count;
}

} // namespace kinovaly
