/*
 * Implements the three memory streams on shared rules. ResolveSeek computes every seek target, and
 * Available clips every read to the bytes between the position and the end, so a read past the end
 * delivers 0 instead of failing. MemoryStream grows its vector on writes, MemoryViewStream only
 * reads its span, and SubStream maps its own position onto the parent's.
 */
#include "MemoryStream.h"

#include "Errors.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace kinovaly {

std::int64_t ResolveSeek(std::int64_t offset, SeekOrigin origin, std::int64_t position,
                         std::int64_t size) {
  std::int64_t base = 0;
  switch (origin) {
  case SeekOrigin::Begin: base = 0; break;
  case SeekOrigin::Current: base = position; break;
  case SeekOrigin::End: base = size; break;
  }
  std::int64_t target = 0;
  // A sum beyond the int64 range is caught by __builtin_add_overflow and reported like a negative
  // target; a target past the end is accepted.
  if (__builtin_add_overflow(base, offset, &target) || target < 0) {
    throw EStreamError("Stream seek error: position " + std::to_string(base) + " + " +
                       std::to_string(offset) + " is outside the stream");
  }
  return target;
}

namespace {

// Bytes a read of `count` at `position` can deliver from `size` bytes.
std::size_t Available(std::int64_t position, std::int64_t size, std::size_t count) {
  // Seek allows a position past the end, and a read there delivers nothing; below this line size −
  // position is positive, so the unsigned cast keeps its value.
  if (position >= size) {
    return 0;
  }
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(count, static_cast<std::uint64_t>(size - position)));
}

} // namespace

std::size_t MemoryStream::Read(void* buffer, std::size_t count) {
  const std::size_t n = Available(position_, Size(), count);
  if (n > 0) {
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += static_cast<std::int64_t>(n);
  }
  return n;
}

std::size_t MemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) {
    return 0;
  }
  // The end is computed unsigned so position_ + count cannot overflow, and an end beyond max_size
  // writes nothing. The resize zero-fills any gap: writing 2 bytes at position 10 of a 4-byte
  // stream gives 12 bytes, with bytes 4..9 zero.
  const auto end = static_cast<std::uint64_t>(position_) + count;
  if (end > bytes_.max_size()) {
    return 0;
  }
  if (end > bytes_.size()) {
    bytes_.resize(static_cast<std::size_t>(end));
  }
  std::memcpy(bytes_.data() + position_, buffer, count);
  position_ = static_cast<std::int64_t>(end);
  return count;
}

std::int64_t MemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
  position_ = ResolveSeek(offset, origin, position_, Size());
  return position_;
}

void MemoryStream::SetSize(std::int64_t size) {
  // A negative size empties the stream; position_ may then lie past the end, where reads deliver
  // 0.
  bytes_.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, size)));
}

void MemoryStream::Clear() {
  bytes_.clear();
  position_ = 0;
}

std::vector<std::uint8_t> MemoryStream::TakeBytes() {
  position_ = 0;
  return std::exchange(bytes_, {});
}

std::size_t MemoryViewStream::Read(void* buffer, std::size_t count) {
  const std::size_t n = Available(position_, Size(), count);
  if (n > 0) {
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += static_cast<std::int64_t>(n);
  }
  return n;
}

std::int64_t MemoryViewStream::Seek(std::int64_t offset, SeekOrigin origin) {
  position_ = ResolveSeek(offset, origin, position_, Size());
  return position_;
}

SubStream::SubStream(Stream& parent, std::int64_t start, std::int64_t length)
    : parent_(parent), start_(start), length_(std::max<std::int64_t>(0, length)) {
  if (start < 0) {
    throw EStreamError("Stream seek error: a window cannot start before its stream");
  }
}

std::size_t SubStream::Read(void* buffer, std::size_t count) {
  const std::size_t n = Available(position_, length_, count);
  if (n == 0) {
    return 0;
  }
  // The parent is repositioned before every read, so other use of the parent between reads cannot
  // shift the window.
  parent_.SetPosition(start_ + position_);
  const std::size_t got = parent_.Read(buffer, n);
  position_ += static_cast<std::int64_t>(got);
  return got;
}

std::int64_t SubStream::Seek(std::int64_t offset, SeekOrigin origin) {
  position_ = ResolveSeek(offset, origin, position_, length_);
  return position_;
}

} // namespace kinovaly
