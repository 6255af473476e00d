/*
 * Creates and deletes the temporary files of clips, named from the tick count, TempTag and a
 * suffix in TempDirectory. Each created name is registered with RememberTempFile so that later
 * calls skip it, and DeleteClipTempFile hands the name to RemoveTempFile.
 */
#include "ClipTempFiles.h"

#include "platform/core/TempFiles.h"
#include "platform/core/TickCount.h"

#include <string>
#include <unistd.h>

namespace kinovaly {

namespace {

std::filesystem::path NameFor(std::uint32_t tick, std::string_view suffix) {
  return TempDirectory() / (std::to_string(tick) + TempTag() + std::string(suffix));
}

} // namespace

ClipTempFile CreateClipTempFile(std::string_view suffix) {
  std::string reasons;
  // Two attempts are made, at the tick count and one past it; each failure's reason is collected
  // for the final exception.
  for (std::uint32_t extra = 0; extra < 2; ++extra) {
    const std::filesystem::path path = NameFor(TickCount() + extra, suffix);
    if (IsRememberedTempFile(path)) {
      reasons.append("\n").append(path.string()).append(": a clip still uses it");
      continue;
    }
    ::unlink(path.c_str());
    try {
      ClipTempFile created{path, FileStream::CreateExclusive(path)};
      RememberTempFile(path);
      return created;
    } catch (const EFOpenError& error) {
      reasons.append("\n").append(error.what());
    }
  }
  throw EFOpenError("Cannot create a temporary file for a clip:" + reasons);
}

void DeleteClipTempFile(const std::filesystem::path& path) { RemoveTempFile(path); }

} // namespace kinovaly
