#include "SaverFile.h"

#include "platform/core/FileStream.h"
#include "platform/core/MemoryStream.h"
#include "tools/authoring/SaverFileWriter.h"
#include "tools/scenewriter/RecordWriters.h"

#include <atomic>
#include <stdexcept>
#include <unistd.h>

namespace kinovaly {

std::vector<std::uint8_t> BuildSaverFile(const SaverDescription& saver,
                                         std::span<const std::uint8_t> player) {
  MemoryStream body;
  WriteSceneBody(body, saver.Scene, saver.VersionIndex);

  ContainerOptions options;
  options.VersionIndex = saver.VersionIndex;
  options.Compressed = saver.Compressed;
  options.Preview = saver.Preview;
  options.RingBufferSize = saver.RingBufferSize;
  options.LookaheadSize = saver.LookaheadSize;
  MemoryStream file;
  try {
    WriteSaverFile(file, player, body.View(), options);
  } catch (const std::invalid_argument& e) {
    throw EWriteError(e.what());
  }
  return file.TakeBytes();
}

void WriteFileReplacing(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path directory = target.parent_path();
  std::filesystem::path temporary;
  std::optional<FileStream> file;
  for (int attempt = 0; !file; ++attempt) {
    // Appended piece by piece: GCC 12 wrongly flags the chain of + with -Wrestrict.
    std::string name = ".";
    name += target.filename().string();
    name += ".pack-";
    name += std::to_string(::getpid());
    name += '-';
    name += std::to_string(counter++);
    temporary = directory / name;
    try {
      file.emplace(FileStream::CreateExclusive(temporary, 0644));
    } catch (const EFOpenError&) {
      if (attempt >= 100 || !std::filesystem::exists(std::filesystem::symlink_status(temporary))) {
        throw;
      }
    }
  }
  try {
    file->WriteBuffer(bytes.data(), bytes.size());
    file->Sync();
    file->Close();
    std::filesystem::rename(temporary, target);
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw;
  }
}

} // namespace kinovaly
