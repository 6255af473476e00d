#pragma once
// The checksum in the last 4 bytes of a saver file, with which the player verifies that its
// own file arrived whole. The authoring side stores it with the same functions.
//
// The file is read from its start in chunks of 65000 bytes. Each chunk gives one entry of a
// table, the BlockChecksum of the chunk's bytes without the 4 checksum bytes; the file's
// checksum is the BlockChecksum of the table, each entry laid out as 4 little-endian bytes.
//
// Where the checksum bytes are left out:
// - A file whose length is a multiple of 65000 has no short last chunk, and every chunk is
//   summed whole: such a file sums its own checksum bytes. (A writer should avoid the length.)
// - Otherwise the 4 checksum bytes are left out of whichever chunks hold them. When the file
//   length modulo 65000 is 4 or more, that is the last chunk; when it is 1 to 3, the checksum
//   bytes straddle two chunks: the last full chunk is summed up to the first checksum byte,
//   and the short last chunk, holding nothing but checksum bytes, gives the entry 0.
// So every chunk read adds an entry, and apart from the first case the checksum is the same
// as that of the file's other bytes alone (an entry of 0 adds nothing to the table's sum).
//
// The table grows with the file (4 bytes per chunk), so files of any length are checked.

#include "platform/core/Stream.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kinovaly {

inline constexpr std::size_t SaverChecksumChunkSize = 65000;

// Low 16 bits: the sum of each byte times the low byte of its position counted from 1,
// modulo 65536. Bits 16-23: the XOR of all bytes. An empty block gives 0.
std::uint32_t BlockChecksum(std::span<const std::uint8_t> block);

// The checksum of the whole file behind `file` (read from its start), or nothing when the
// file is shorter than 4 bytes or could not be read to its end.
std::optional<std::uint32_t> ComputeSaverChecksum(Stream& file);

// The checksum stored in the file's last 4 bytes (little-endian), or nothing when the file
// is shorter than that.
std::optional<std::uint32_t> StoredSaverChecksum(Stream& file);

} // namespace kinovaly
