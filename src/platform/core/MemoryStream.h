#pragma once
// Streams over bytes in memory: an owning, growable MemoryStream, a read-only view of bytes
// that live elsewhere, and a bounded window on another stream.

#include "Stream.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kinovaly {

// Growable stream that owns its bytes. Writing past the end extends it; a gap left by seeking
// past the end before writing is filled with zeros.
class MemoryStream : public Stream {
public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  std::int64_t Position() const override { return position_; }

  // Truncates or zero-extends; the position stays where it is.
  void SetSize(std::int64_t size);
  void Clear();
  void Reserve(std::size_t capacity) { bytes_.reserve(capacity); }

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::span<const std::uint8_t> View() const { return bytes_; }
  // Hands the bytes over and leaves the stream empty.
  std::vector<std::uint8_t> TakeBytes();

private:
  std::vector<std::uint8_t> bytes_;
  std::int64_t position_ = 0;
};

// Read-only stream over bytes it does not own; they must outlive the stream.
class MemoryViewStream : public Stream {
public:
  explicit MemoryViewStream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void*, std::size_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  std::int64_t Position() const override { return position_; }

private:
  std::span<const std::uint8_t> bytes_;
  std::int64_t position_ = 0;
};

// A read-only window of `length` bytes of `parent`, starting at `start`. A reader given a
// SubStream cannot run past its record. The parent must outlive it; the window keeps its own
// position and moves the parent's position as it reads.
class SubStream : public Stream {
public:
  SubStream(Stream& parent, std::int64_t start, std::int64_t length);

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void*, std::size_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t Size() const override { return length_; }
  std::int64_t Position() const override { return position_; }

private:
  Stream& parent_;
  std::int64_t start_;
  std::int64_t length_;
  std::int64_t position_ = 0;
};

// New position for a seek within a stream of `size` bytes now at `position`; raises
// EStreamError for a position before the start.
std::int64_t ResolveSeek(std::int64_t offset, SeekOrigin origin, std::int64_t position,
                         std::int64_t size);

} // namespace kinovaly
