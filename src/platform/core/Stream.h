#pragma once
// Seekable byte streams in place of the class library's streams.
//
// Two kinds of reads exist because the scene readers need both: Read delivers whatever bytes
// are there and never throws (past the end it delivers nothing), ReadBuffer demands the bytes
// and raises EReadError when fewer are left.

#include <cstddef>
#include <cstdint>

namespace kinovaly {

enum class SeekOrigin { Begin, Current, End };

class Stream {
public:
  Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  virtual ~Stream() = default;

  // Copies up to count bytes to buffer and returns how many were delivered; 0 at the end.
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  // Writes up to count bytes and returns how many were written.
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
  // Moves the position and returns the new one. A position before the start is an
  // EStreamError; a position past the end is allowed (reads there deliver nothing).
  virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
  virtual std::int64_t Size() const = 0;
  virtual std::int64_t Position() const = 0;

  void SetPosition(std::int64_t position) { Seek(position, SeekOrigin::Begin); }
  // Bytes between the position and the end; 0 when the position is past the end.
  std::int64_t Remaining() const;

  // Reads exactly count bytes or raises EReadError (the bytes that were there are consumed).
  void ReadBuffer(void* buffer, std::size_t count);
  // Writes exactly count bytes or raises EWriteError.
  void WriteBuffer(const void* buffer, std::size_t count);
  // Copies exactly count bytes from source's position to this stream's position. A count
  // larger than what source has left raises EReadError before anything is copied. A count
  // of 0 copies the whole of source from its start, as the class library does.
  std::int64_t CopyFrom(Stream& source, std::int64_t count);
};

} // namespace kinovaly
