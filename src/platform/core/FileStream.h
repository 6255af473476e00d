#pragma once
// A stream on a file, in place of the class library's file stream. Small reads go through a
// read-ahead buffer, so field-by-field readers cost no system call per field; large reads go
// straight to the file.

#include "Stream.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace kinovaly {

class FileStream : public Stream {
public:
  // Opens an existing file for reading; other processes may read and write it meanwhile.
  static FileStream OpenRead(const std::filesystem::path& path);
  // Creates a new file for writing with the given permission bits. It fails when anything
  // exists at the path, a symbolic link included, so it never writes through a link.
  static FileStream CreateExclusive(const std::filesystem::path& path, unsigned mode = 0600);
  // Creates or truncates a file for writing (for files the user named, e.g. tool output).
  static FileStream CreateOrTruncate(const std::filesystem::path& path, unsigned mode = 0644);

  FileStream(FileStream&& other) noexcept;
  FileStream& operator=(FileStream&& other) noexcept;
  ~FileStream() override;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t Size() const override;
  std::int64_t Position() const override { return position_; }

  // Flushes the file's data to the disk (fsync); raises EWriteError on failure.
  void Sync();
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  const std::filesystem::path& Path() const { return path_; }

private:
  FileStream(int fd, std::filesystem::path path);
  std::size_t ReadDirect(void* buffer, std::size_t count);

  int fd_ = -1;
  std::filesystem::path path_;
  std::int64_t position_ = 0;        // logical position seen by the caller
  std::vector<std::uint8_t> buffer_; // read-ahead bytes of the file from bufferStart_
  std::int64_t bufferStart_ = 0;
};

// Reads a whole file into memory; raises EFOpenError or EReadError.
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path);

} // namespace kinovaly
