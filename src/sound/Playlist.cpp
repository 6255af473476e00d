#include "Playlist.h"

#include <filesystem>
#include <system_error>

namespace kinovaly {

TAudioFile::~TAudioFile() {
  if (IsTemporary) {
    std::error_code ignored;
    std::filesystem::remove(FileName, ignored);
  }
}

TAudioItem& AddItem(TAudioFile& entry, std::int32_t startTick, std::int32_t stopTick,
                    bool hasStop) {
  auto& item = *entry.Items.emplace_back(std::make_unique<TAudioItem>(entry));
  item.StartTick = startTick;
  item.StopTick = stopTick;
  item.HasStop = hasStop;
  return item;
}

} // namespace kinovaly
