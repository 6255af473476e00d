/*
 * Shared helpers the record writers use to put counts, sized byte blocks, colours and fixed int32
 * arrays into a stream. CheckVersion rejects version indexes outside 1 to NewestSceneVersion with
 * std::invalid_argument. Counts and lengths are int32, so a size that does not fit raises
 * EWriteError before anything is written.
 */
#pragma once
// Small pieces shared by the record writers.

#include "platform/core/BinaryIO.h"
#include "platform/core/Errors.h"
#include "platform/core/Stream.h"
#include "scenefile/SceneVersion.h"

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kinovaly::writer {

// An int32 count or length; EWriteError when it does not fit.
inline void WriteCount(Stream& out, std::size_t count, std::string_view what) {
  // 2147483647 passes, while 2147483648 throws with a message naming the field.
  if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw EWriteError(std::string(what) + ": " + std::to_string(count) +
                      " does not fit in an int32");
  }
  WriteInt32(out, static_cast<std::int32_t>(count));
}

// An int32 length and that many bytes.
inline void WriteSizedBytes(Stream& out, std::span<const std::uint8_t> bytes,
                            std::string_view what) {
  // The length is checked first, so an oversized block throws with nothing written.
  WriteCount(out, bytes.size(), what);
  out.WriteBuffer(bytes.data(), bytes.size());
}

inline void WriteColor(Stream& out, std::uint32_t color) { WriteUInt32(out, color); }

// Writes the N values in order with no count, so the reader must expect the same N.
template <std::size_t N> void WriteInt32s(Stream& out, const std::array<std::int32_t, N>& values) {
  for (const std::int32_t value : values) {
    WriteInt32(out, value);
  }
}

inline void CheckVersion(int versionIndex) {
  // Both ends are valid: 1 and NewestSceneVersion pass, while 0 throws.
  if (versionIndex < 1 || versionIndex > NewestSceneVersion) {
    throw std::invalid_argument("scene version " + std::to_string(versionIndex) +
                                " is not one of 1 to " + std::to_string(NewestSceneVersion));
  }
}

} // namespace kinovaly::writer
