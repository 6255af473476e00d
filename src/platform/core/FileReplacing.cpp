#include "FileReplacing.h"

#include "Errors.h"

#include <atomic>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace kinovaly {

namespace {

// Makes the rename itself last: the folder's entry is flushed too.
void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

} // namespace

ReplacingFile::ReplacingFile(const std::filesystem::path& target, unsigned mode) : target_(target) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path directory = target.parent_path();
  for (int attempt = 0; !file_; ++attempt) {
    // Appended piece by piece: GCC 12 wrongly flags the chain of + with -Wrestrict.
    std::string name = ".";
    name += target.filename().string();
    name += ".part-";
    name += std::to_string(::getpid());
    name += '-';
    name += std::to_string(counter++);
    temporary_ = directory / name;
    try {
      file_.emplace(FileStream::CreateExclusive(temporary_, mode));
    } catch (const EFOpenError&) {
      // Another file of that name: try the next number; anything else is a real failure.
      if (attempt >= 100 || !std::filesystem::exists(std::filesystem::symlink_status(temporary_))) {
        throw;
      }
    }
  }
}

ReplacingFile::~ReplacingFile() {
  if (!committed_) {
    file_.reset();
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
  }
}

void ReplacingFile::Commit() {
  file_->Sync();
  file_->Close();
  std::error_code error;
  std::filesystem::rename(temporary_, target_, error);
  if (error) {
    throw EFOpenError("cannot replace " + target_.string() + ": " + error.message());
  }
  committed_ = true;
  SyncFolder(target_.parent_path());
}

void WriteFileReplacing(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                        unsigned mode) {
  ReplacingFile file(target, mode);
  file.File().WriteBuffer(bytes.data(), bytes.size());
  file.Commit();
}

} // namespace kinovaly
