#include "ClipTempFiles.h"

#include "platform/core/TempFiles.h"
#include "platform/core/TickCount.h"

#include <set>
#include <string>
#include <unistd.h>

namespace kinovaly {

namespace {

// Names of the temporary files that clips of this process have made and not yet deleted.
std::set<std::filesystem::path>& NamesInUse() {
  static std::set<std::filesystem::path> names;
  return names;
}

std::filesystem::path NameFor(std::uint32_t tick, std::string_view suffix) {
  return TempDirectory() / (std::to_string(tick) + TempTag() + std::string(suffix));
}

} // namespace

ClipTempFile CreateClipTempFile(std::string_view suffix) {
  std::string reasons;
  for (std::uint32_t extra = 0; extra < 2; ++extra) {
    const std::filesystem::path path = NameFor(TickCount() + extra, suffix);
    if (NamesInUse().contains(path)) {
      reasons.append("\n").append(path.string()).append(": a clip still uses it");
      continue;
    }
    ::unlink(path.c_str());
    try {
      ClipTempFile created{path, FileStream::CreateExclusive(path)};
      NamesInUse().insert(path);
      return created;
    } catch (const EFOpenError& error) {
      reasons.append("\n").append(error.what());
    }
  }
  throw EFOpenError("Cannot create a temporary file for a clip:" + reasons);
}

void DeleteClipTempFile(const std::filesystem::path& path) {
  ::unlink(path.c_str());
  NamesInUse().erase(path);
}

} // namespace kinovaly
