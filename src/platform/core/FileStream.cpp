/*
 * Reads and writes a file through a descriptor. The position is kept in position_ and passed to
 * pread and pwrite, so the descriptor's own offset is never used and Seek makes no system call.
 * Small reads are served from a read-ahead copy of the file that starts at bufferStart_: Read
 * refills it on a miss, and Write and Close drop it. The factory functions open through
 * OpenOrThrow, which retries on EINTR and raises EFOpenError on failure, and the stream closes the
 * descriptor in Close or on destruction.
 */
#include "FileStream.h"

#include "Errors.h"
#include "MemoryStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kinovaly {

namespace {

// Bytes fetched by one refill; a refill near the end of the file keeps only what was there, so the
// buffer can be shorter.
constexpr std::size_t ReadAheadSize = 64 * 1024;
// Reads at least this large go straight to the file: the buffer is for field-sized reads, and
// copying big chunks through it would only cost a second copy.
constexpr std::size_t DirectReadSize = 4 * 1024;

[[noreturn]] void ThrowOpenError(const std::string& what, const std::filesystem::path& path,
                                 int error) {
  throw EFOpenError("Cannot " + what + " file " + path.string() + ": " + std::strerror(error));
}

int OpenOrThrow(const std::filesystem::path& path, int flags, unsigned mode, const char* what) {
  int fd = -1;
  do {
    // O_CLOEXEC is added to every open so the descriptor is not inherited by programs started with
    // exec.
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    ThrowOpenError(what, path, errno);
  }
  return fd;
}

} // namespace

FileStream::FileStream(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}

FileStream FileStream::OpenRead(const std::filesystem::path& path) {
  // Opened without blocking, so that a FIFO with no writer cannot hold the open forever;
  // reads block as usual afterwards (and a FIFO without a writer reads as empty).
  const int fd = OpenOrThrow(path, O_RDONLY | O_NONBLOCK, 0, "open");
  struct stat info {};
  // A directory can be opened read-only, so it is rejected here with EISDIR instead of failing at
  // the first read; the descriptor is closed first because no stream will own it.
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    ThrowOpenError("open", path, EISDIR);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return FileStream(fd, path);
}

FileStream FileStream::CreateExclusive(const std::filesystem::path& path, unsigned mode) {
  return FileStream(OpenOrThrow(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode, "create"),
                    path);
}

FileStream FileStream::CreateOrTruncate(const std::filesystem::path& path, unsigned mode) {
  return FileStream(OpenOrThrow(path, O_RDWR | O_CREAT | O_TRUNC, mode, "create"), path);
}

// The moved-from stream is left with fd_ -1, so its Close and destructor leave the descriptor
// alone.
FileStream::FileStream(FileStream&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), position_(other.position_),
      buffer_(std::move(other.buffer_)), bufferStart_(other.bufferStart_) {}

FileStream& FileStream::operator=(FileStream&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    position_ = other.position_;
    buffer_ = std::move(other.buffer_);
    bufferStart_ = other.bufferStart_;
  }
  return *this;
}

FileStream::~FileStream() { Close(); }

void FileStream::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  buffer_.clear();
}

std::size_t FileStream::ReadDirect(void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    // Reads at position_ + done, so a short read resumes where the last one stopped without
    // touching any shared offset.
    const ssize_t n =
        ::pread(fd_, out + done, count - done, position_ + static_cast<std::int64_t>(done));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break; // end of file, or an I/O error: deliver what was read
    }
    done += static_cast<std::size_t>(n);
  }
  position_ += static_cast<std::int64_t>(done);
  return done;
}

std::size_t FileStream::Read(void* buffer, std::size_t count) {
  if (fd_ < 0 || count == 0) {
    return 0;
  }
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  // Serve what the read-ahead buffer holds at the position.
  const std::int64_t offset = position_ - bufferStart_;
  if (offset >= 0 && offset < static_cast<std::int64_t>(buffer_.size())) {
    const std::size_t n = std::min(count, buffer_.size() - static_cast<std::size_t>(offset));
    std::memcpy(out, buffer_.data() + offset, n);
    position_ += static_cast<std::int64_t>(n);
    done = n;
  }
  if (done == count) {
    return done;
  }
  // Only the missing part is measured: a 10-byte read that got 4 bytes from the buffer refills for
  // the other 6, while a missing part of 4096 bytes or more bypasses the buffer and leaves it as
  // it was.
  if (count - done >= DirectReadSize) {
    return done + ReadDirect(out + done, count - done);
  }
  // Refill the buffer at the position, then serve the rest from it.
  buffer_.resize(ReadAheadSize);
  bufferStart_ = position_;
  const std::size_t filled = ReadDirect(buffer_.data(), ReadAheadSize);
  buffer_.resize(filled);
  // ReadDirect moved position_ past the filled bytes, so it is put back to the buffer's start
  // before the caller's share is counted.
  position_ = bufferStart_;
  const std::size_t n = std::min(count - done, filled);
  std::memcpy(out + done, buffer_.data(), n);
  position_ += static_cast<std::int64_t>(n);
  return done + n;
}

std::size_t FileStream::Write(const void* buffer, std::size_t count) {
  if (fd_ < 0) {
    return 0;
  }
  buffer_.clear(); // the read-ahead copy may no longer match the file
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n =
        ::pwrite(fd_, in + done, count - done, position_ + static_cast<std::int64_t>(done));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  position_ += static_cast<std::int64_t>(done);
  return done;
}

std::int64_t FileStream::Seek(std::int64_t offset, SeekOrigin origin) {
  // Size is asked only for SeekOrigin::End, which spares an fstat for the other origins.
  position_ = ResolveSeek(offset, origin, position_, origin == SeekOrigin::End ? Size() : 0);
  return position_;
}

std::int64_t FileStream::Size() const {
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) {
    return 0;
  }
  return info.st_size;
}

void FileStream::Sync() {
  if (fd_ < 0 || ::fsync(fd_) != 0) {
    throw EWriteError("Cannot write file " + path_.string() + ": " + std::strerror(errno));
  }
}

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  FileStream file = FileStream::OpenRead(path);
  // The vector is sized from fstat; if fewer bytes can be read, for instance because the file
  // shrank, ReadBuffer raises EReadError. An empty file gives an empty vector.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Size()));
  file.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

} // namespace kinovaly
