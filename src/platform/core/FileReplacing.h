#pragma once
// Writing a file so that it is either complete or untouched: the bytes go to a new file
// beside the target, created exclusively under a temporary name (never through a link), which
// is flushed to the disk and renamed over the target once complete. A link at the target is
// itself replaced, never followed.

#include "FileStream.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace kinovaly {

class ReplacingFile {
public:
  // Creates the temporary file beside `target` with the permission bits `mode`. Raises
  // EFOpenError when it cannot be created.
  explicit ReplacingFile(const std::filesystem::path& target, unsigned mode = 0644);
  // Removes the temporary file unless it was committed.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  FileStream& File() { return *file_; }
  const std::filesystem::path& TemporaryPath() const { return temporary_; }
  const std::filesystem::path& Target() const { return target_; }

  // Flushes and closes the file and renames it over the target. Raises EWriteError or
  // EFOpenError; the temporary file is then removed and the target left as it was.
  void Commit();

private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::optional<FileStream> file_;
  bool committed_ = false;
};

// Writes the bytes to `target` through a ReplacingFile.
void WriteFileReplacing(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                        unsigned mode = 0644);

} // namespace kinovaly
