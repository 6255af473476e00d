// The playlist's playback decisions at each scene tick.

#include "MyMPlayer.h"
#include "Playlist.h"

#include <exception>

namespace kinovaly {

namespace {

// Background sound never starts in the first three ticks of a cycle.
constexpr std::int32_t FirstBackgroundTick = 4;

class EEmptySoundName : public std::exception {
public:
  const char* what() const noexcept override { return "the sound entry names no file"; }
};

// Opens the entry's file on its device type and plays it unless the open failed. Raises for
// an empty file name.
void PlayWhole(const TAudioFile& entry, TMediaPlayer& player) {
  player.SetDeviceType(entry.DeviceType);
  if (entry.FileName.empty()) {
    throw EEmptySoundName();
  }
  player.FileName = entry.FileName;
  player.Open();
  if (!player.Failed) {
    player.Play();
  }
}

} // namespace

void TickPlaylist(std::vector<std::unique_ptr<TAudioFile>>& playlist, std::int32_t tick,
                  std::int32_t& nextAudioIndex, TMediaPlayer& player) {
  try {
    const auto count = static_cast<std::int64_t>(playlist.size());
    if (player.GetMode() != mpPlaying) {
      while (nextAudioIndex < count && player.GetMode() != mpPlaying) {
        TickAudioFile(*playlist[static_cast<std::size_t>(nextAudioIndex)], tick, player);
        ++nextAudioIndex;
      }
      if (nextAudioIndex >= count) {
        nextAudioIndex = 0;
      }
    } else {
      for (const auto& entry : playlist) {
        TickAudioFile(*entry, tick, player);
      }
    }
  } catch (const std::exception&) {
    // The rest of the step is skipped; the next tick polls again.
  }
}

void TickAudioFile(TAudioFile& entry, std::int32_t tick, TMediaPlayer& player) {
  if (player.Failed) {
    return;
  }
  try {
    if (entry.Items.empty() && player.GetMode() != mpPlaying && tick >= FirstBackgroundTick) {
      PlayWhole(entry, player);
    } else {
      for (const auto& item : entry.Items) {
        TickAudioItem(*item, tick, player);
      }
    }
  } catch (const std::exception&) {
    player.Failed = true;
  }
}

void TickAudioItem(TAudioItem& item, std::int32_t tick, TMediaPlayer& player) {
  if (player.Failed) {
    return;
  }
  if (tick == item.StartTick) {
    StartItem(item, player);
  }
  if (item.HasStop && tick == item.StopTick) {
    StopItem(item, player);
  }
}

void StartItem(TAudioItem& item, TMediaPlayer& player) {
  try {
    PlayWhole(*item.Owner, player);
  } catch (const std::exception&) {
    player.Failed = true;
  }
}

void StopItem(TAudioItem&, TMediaPlayer& player) {
  try {
    if (player.GetMode() == mpPlaying) {
      player.Stop();
    }
  } catch (const std::exception&) {
    // Stopping is best effort.
  }
}

} // namespace kinovaly
