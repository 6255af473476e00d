#pragma once
// The scene's playlist: sound files, each embedded in the scene file or named by path, played
// whole as background sound whenever nothing else plays (an entry without items) or started
// and stopped at given ticks of the scene (its items).
//
// Record of an entry in the scene body, the same at every version of the format:
//   file name      short string    name of the sound file, possibly with a path
//   device type    byte            DeviceType
//   data size N    int32           number of embedded bytes that follow; 0: none
//   data           N bytes         the complete sound file
//   item count M   int32
//   items          M × 9 bytes     start tick (int32), stop tick (int32), stop flag (byte)
// An embedded sound is written to the private temporary directory under its bare file name,
// so its extension still tells the media player which device to use, and the file is deleted
// when the entry is destroyed.

#include "platform/core/Stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kinovaly {

class TAudioFile;
class TMediaPlayer;

// A timed start, and optionally a stop, of its entry's file.
class TAudioItem {
public:
  explicit TAudioItem(TAudioFile& owner) : Owner(&owner) {}

  std::int32_t StartTick = 0; // scene tick at which the owner's file is started
  std::int32_t StopTick = 0;  // scene tick at which the player is stopped, with HasStop
  bool HasStop = false;
  TAudioFile* Owner; // the entry the item belongs to
};

class TAudioFile {
public:
  // The device type index of "WaveAudio" in the media player's table.
  static constexpr std::uint8_t WaveAudioDeviceType = 12;

  TAudioFile() = default;
  // Deletes the extracted copy when the entry made one.
  ~TAudioFile();
  TAudioFile(const TAudioFile&) = delete;
  TAudioFile& operator=(const TAudioFile&) = delete;

  bool IsTemporary = false; // FileName is a copy extracted from the scene file
  std::uint8_t DeviceType = WaveAudioDeviceType;
  // The file to play, as the file system names it: the extracted copy, or the stored name.
  std::string FileName;
  std::vector<std::unique_ptr<TAudioItem>> Items; // empty: background sound

  // What the record stores, kept for inspection: the name in the ANSI code page and the
  // number of embedded bytes.
  std::string StoredFileName;
  std::int32_t EmbeddedSize = 0;
};

// The fewest bytes an entry's record takes (an empty name, no data, no items), and an item's.
inline constexpr std::int64_t MinAudioFileRecordSize = 1 + 1 + 4 + 4;
inline constexpr std::int64_t AudioItemRecordSize = 4 + 4 + 1;

// Fills a freshly added entry from its record at the stream's position and extracts an
// embedded copy. Raises EReadError for a record that the stream ends inside, a negative data
// size, or more items than the bytes left can hold. A copy that cannot be written is no
// error: the entry then names the target path anyway and playing it fails.
void ReadAudioFile(TAudioFile& entry, Stream& stream);

// Reads start tick, stop tick and stop flag; raises EReadError when they are not all there.
void ReadAudioItem(TAudioItem& item, Stream& stream);

// Appends an item with these values to the entry's Items and returns it.
TAudioItem& AddItem(TAudioFile& entry, std::int32_t startTick, std::int32_t stopTick, bool hasStop);

// Playback at the scene's ticks. All sound goes through the one player, so at most one sound
// plays; whatever plays is learnt by asking the player's mode. The first failure of the
// player (its sticky Failed flag) silences the whole playlist for the rest of the run.

// One playback step at scene tick `tick`. While nothing plays, the entries are polled from
// `nextAudioIndex` on until one of them starts something (the rest wait for a later tick),
// wrapping to the first entry after the last; while something plays, every entry sees the
// tick, so timed starts and stops happen. Any failure ends the step and is dropped.
void TickPlaylist(std::vector<std::unique_ptr<TAudioFile>>& playlist, std::int32_t tick,
                  std::int32_t& nextAudioIndex, TMediaPlayer& player);
// An entry without items plays whole, as background sound, when nothing plays and the tick is
// 4 or later; an entry with items passes the tick to each of them. A failure sets the player's
// Failed flag.
void TickAudioFile(TAudioFile& entry, std::int32_t tick, TMediaPlayer& player);
// Starts the owner's file at StartTick, and stops the player at StopTick when HasStop is set.
void TickAudioItem(TAudioItem& item, std::int32_t tick, TMediaPlayer& player);
// Opens the owner's file on its device type and plays it, cutting off whatever plays; an empty
// file name or any failure sets the player's Failed flag.
void StartItem(TAudioItem& item, TMediaPlayer& player);
// Stops the player when something plays, whatever it is; failures are dropped.
void StopItem(TAudioItem& item, TMediaPlayer& player);

} // namespace kinovaly
