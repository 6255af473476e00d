/*
 * Deletes an entry's extracted sound copy along with the entry, and builds items that point back
 * at their owning entry.
 */
#include "Playlist.h"

#include "platform/core/TempFiles.h"

namespace kinovaly {

TAudioFile::~TAudioFile() {
  if (IsTemporary) {
    RemoveTempFile(FileName);
  }
}

TAudioItem& AddItem(TAudioFile& entry, std::int32_t startTick, std::int32_t stopTick,
                    bool hasStop) {
  // Items are held on the heap, so references to earlier items stay valid when Items grows.
  auto& item = *entry.Items.emplace_back(std::make_unique<TAudioItem>(entry));
  item.StartTick = startTick;
  item.StopTick = stopTick;
  item.HasStop = hasStop;
  return item;
}

} // namespace kinovaly
