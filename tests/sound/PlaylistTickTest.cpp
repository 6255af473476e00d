// The playlist's playback decisions tick by tick: background sound from tick 4 whenever nothing
// plays, entries taken in turn, timed starts and stops, and the first failure silencing the
// rest of the run. The media driver tells what plays (PlaybackMci).

#include "PlaybackMci.h"

#include "sound/MyMPlayer.h"
#include "sound/Playlist.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace kinovaly {
namespace {

using Events = std::vector<std::string>;

// One playlist entry as a case describes it; an entry with no items is what the case names call
// background sound.
struct Entry {
  std::string FileName;
  std::vector<TAudioItem> Items; // StartTick, StopTick, HasStop
};

// Each item is handed to AddItem only as its three timing values, so the owner that Item gave it
// is not passed on.
std::vector<std::unique_ptr<TAudioFile>> MakePlaylist(const std::vector<Entry>& entries) {
  std::vector<std::unique_ptr<TAudioFile>> playlist;
  for (const Entry& entry : entries) {
    auto& file = *playlist.emplace_back(std::make_unique<TAudioFile>());
    file.FileName = entry.FileName;
    for (const TAudioItem& item : entry.Items) {
      AddItem(file, item.StartTick, item.StopTick, item.HasStop);
    }
  }
  return playlist;
}

// TAudioItem needs an owning file to be built, so one static file serves every item made here;
// only the timing fields matter to MakePlaylist.
TAudioItem Item(std::int32_t start, std::int32_t stop = 0, bool hasStop = false) {
  static TAudioFile owner;
  TAudioItem item(owner);
  item.StartTick = start;
  item.StopTick = stop;
  item.HasStop = hasStop;
  return item;
}

struct TickCase {
  const char* Name;
  std::vector<Entry> Playlist;
  // The loop runs ticks 1 through Ticks.
  int Ticks;
  std::set<int> EndsBefore;                 // the sound ends just before these ticks
  std::map<int, Events> Expected;           // what each tick does; other ticks do nothing
  // Entry i is checked after tick i + 1; an empty list skips the check. In the two-entry case, {0,
  // 0, 0, 1, 1, 0, 0, 1, 0} shows the index moving to b after a starts at tick 4, back to a after
  // b starts at tick 6, and wrapping after the last entry.
  std::vector<std::int32_t> NextIndex = {}; // NextAudioIndex after each tick, when given
};

TEST(PlaylistTick, WhatPlaysWhen) {
  const Events playA = {"open a.wav", "play"};
  const Events playB = {"open b.wav", "play"};
  const TickCase cases[] = {
      {"background sound starts at tick 4 and again when it has ended",
       {{"a.wav", {}}},
       8,
       {7},
       {{4, playA}, {7, playA}}},
      {"two background entries take turns",
       {{"a.wav", {}}, {"b.wav", {}}},
       9,
       {6, 8, 9},
       {{4, playA}, {6, playB}, {8, playA}, {9, playB}},
       {0, 0, 0, 1, 1, 0, 0, 1, 0}},
      {"a timed entry starts and stops at its ticks",
       {{"a.wav", {Item(3, 6, true)}}},
       8,
       {},
       {{3, playA}, {6, {"stop"}}}},
      {"without its stop flag the sound plays on",
       {{"a.wav", {Item(3, 6, false)}}},
       8,
       {},
       {{3, playA}}},
      {"a start tick of 0 never comes", {{"a.wav", {Item(0)}}}, 6, {}, {}},
      {"a timed start cuts off the background sound",
       {{"a.wav", {}}, {"b.wav", {Item(6)}}},
       7,
       {},
       {{4, playA}, {6, playB}}},
      {"a stop tick stops whatever plays",
       {{"a.wav", {}}, {"b.wav", {Item(1, 5, true)}}},
       6,
       {},
       {{1, playB}, {5, {"stop"}}, {6, playA}}},
      {"polling stops at the entry that starts something",
       {{"a.wav", {Item(9)}}, {"b.wav", {}}, {"c.wav", {}}},
       4,
       {},
       {{4, playB}},
       {0, 0, 0, 2}},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(c.Name);
    test::PlaybackMci mci;
    ScopedMciDriver driver(mci);
    TMediaPlayer player;
    auto playlist = MakePlaylist(c.Playlist);
    std::int32_t next = 0;
    for (int tick = 1; tick <= c.Ticks; ++tick) {
      SCOPED_TRACE("tick " + std::to_string(tick));
      // Ending the sound before the tick lets TickPlaylist see it as finished on that tick, e.g.
      // {7} with one background entry restarts a.wav at tick 7.
      if (c.EndsBefore.contains(tick)) {
        mci.EndSound();
      }
      // Clearing first leaves only this tick's commands to compare.
      mci.ClearLog();
      TickPlaylist(playlist, tick, next, player);
      const auto expected = c.Expected.find(tick);
      // A tick missing from Expected must issue no command at all.
      EXPECT_EQ(mci.Events(), expected == c.Expected.end() ? Events{} : expected->second);
      if (!c.NextIndex.empty()) {
        EXPECT_EQ(next, c.NextIndex[static_cast<std::size_t>(tick - 1)]);
      }
    }
    EXPECT_FALSE(player.Failed);
  }
}

TEST(PlaylistTick, TheFirstFailureSilencesThePlaylist) {
  struct FailureCase {
    const char* Name;
    std::vector<Entry> Playlist;
    // With 0 the driver never fails, and the failure has to come from the entry's empty file name.
    std::uint32_t FailingCommand; // 0: none
  };
  const FailureCase cases[] = {
      {"a sound that cannot be opened", {{"a.wav", {}}}, MCI_OPEN},
      {"a sound that cannot be played", {{"a.wav", {}}}, MCI_PLAY},
      {"an entry that names no file", {{"", {}}}, 0},
      {"a timed entry that names no file", {{"", {Item(4)}}}, 0},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.Name);
    test::PlaybackMci mci;
    ScopedMciDriver driver(mci);
    TMediaPlayer player;
    // A timed entry after the failing one would start at tick 5.
    std::vector<Entry> entries = c.Playlist;
    // b.wav starts at tick 5, after the failure at tick 4, so an empty log later shows that timed
    // starts are silenced as well as background ones.
    entries.push_back({"b.wav", {Item(5)}});
    auto playlist = MakePlaylist(entries);
    if (c.FailingCommand != 0) {
      mci.SetResult(c.FailingCommand, MCIERR_FILE_NOT_FOUND);
    }
    std::int32_t next = 0;
    // Ticks 1 to 4 reach tick 4, where both the background entry and the timed entry at Item(4)
    // start.
    for (int tick = 1; tick <= 4; ++tick) {
      TickPlaylist(playlist, tick, next, player);
    }
    EXPECT_TRUE(player.Failed);
    // The driver would now succeed, so an empty log after tick 12 comes from the playlist keeping
    // quiet, not from the driver failing again.
    mci.SetResult(c.FailingCommand, 0);
    mci.ClearLog();
    for (int tick = 5; tick <= 12; ++tick) {
      TickPlaylist(playlist, tick, next, player);
    }
    EXPECT_THAT(mci.Events(), ::testing::IsEmpty()) << "nothing is opened after the failure";
  }
}

} // namespace
} // namespace kinovaly
