// Reading playlist records: embedded sounds extracted to the private temporary directory and
// deleted with their entry, items, and what the record keeps for inspection.

#include "sound/Playlist.h"

#include "platform/core/BinaryIO.h"
#include "platform/core/MemoryStream.h"
#include "platform/core/TempFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kinovaly {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct Item {
  std::int32_t Start, Stop;
  std::uint8_t Flag;
};

// The bytes of one entry's record; `data` is embedded unless `size` says otherwise.
Bytes Record(std::string_view name, std::uint8_t deviceType, const Bytes& data,
             const std::vector<Item>& items = {}, std::optional<std::int32_t> size = {}) {
  MemoryStream out;
  WriteShortString(out, name);
  WriteByte(out, deviceType);
  WriteInt32(out, size.value_or(static_cast<std::int32_t>(data.size())));
  out.WriteBuffer(data.data(), data.size());
  WriteInt32(out, static_cast<std::int32_t>(items.size()));
  for (const Item& item : items) {
    WriteInt32(out, item.Start);
    WriteInt32(out, item.Stop);
    WriteByte(out, item.Flag);
  }
  return out.Bytes();
}

Bytes WithTail(Bytes bytes, std::string_view tail) {
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

TEST(Playlist, AnEmbeddedSoundIsExtractedUnderItsBareNameAndDeletedWithItsEntry) {
  const Bytes sound = {'R', 'I', 'F', 'F', 1, 2, 3, 0, 0xFF};
  const Bytes bytes =
      WithTail(Record("C:\\Sounds\\M\xFCsik.wav", 0, sound, {{10, 50, 1}, {70, 0, 0}}), "next");
  const fs::path expected = TempDirectory() / "M\xC3\xBCsik.wav";
  {
    MemoryViewStream stream(bytes);
    TAudioFile entry;
    ReadAudioFile(entry, stream);

    EXPECT_TRUE(entry.IsTemporary);
    EXPECT_EQ(entry.FileName, expected.string());
    EXPECT_EQ(entry.StoredFileName, "C:\\Sounds\\M\xFCsik.wav");
    EXPECT_EQ(entry.EmbeddedSize, 9);
    EXPECT_EQ(entry.DeviceType, 0);
    EXPECT_EQ(test::ReadFileBytes(expected), sound);

    ASSERT_EQ(entry.Items.size(), 2u);
    EXPECT_EQ(entry.Items[0]->StartTick, 10);
    EXPECT_EQ(entry.Items[0]->StopTick, 50);
    EXPECT_TRUE(entry.Items[0]->HasStop);
    EXPECT_EQ(entry.Items[1]->StartTick, 70);
    EXPECT_FALSE(entry.Items[1]->HasStop);
    EXPECT_EQ(entry.Items[1]->Owner, &entry);
    EXPECT_EQ(stream.Remaining(), 4) << "the record ends after its last item";
  }
  EXPECT_FALSE(fs::exists(expected)) << "the entry deletes its copy";
}

TEST(Playlist, AnEntryWithoutDataNamesItsFileAndLeavesNothingBehind) {
  const Bytes bytes = Record("/music/theme.mid", 9, {});
  const auto before = std::distance(fs::directory_iterator(TempDirectory()), {});
  MemoryViewStream stream(bytes);
  {
    TAudioFile entry;
    ReadAudioFile(entry, stream);
    EXPECT_FALSE(entry.IsTemporary);
    EXPECT_EQ(entry.FileName, "/music/theme.mid");
    EXPECT_EQ(entry.DeviceType, 9);
    EXPECT_TRUE(entry.Items.empty()) << "no items: background sound";
  }
  EXPECT_EQ(stream.Remaining(), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(TempDirectory()), {}), before);
}

// What lies at the target path is removed first and never followed; the later of two entries
// with the same bare name replaces the earlier one's copy.
TEST(Playlist, TheTargetIsReplacedNeverFollowed) {
  const fs::path target = TempDirectory() / "sea.wav";
  const fs::path victim = test::MakeScratchSubdir("victim") / "keep.txt";
  test::WriteFileText(victim, "precious");
  fs::create_symlink(victim, target);

  const Bytes first = Record("a\\sea.wav", 12, {1, 1, 1});
  const Bytes second = Record("b/sea.wav", 12, {2, 2});
  MemoryViewStream firstStream(first);
  MemoryViewStream secondStream(second);
  TAudioFile a;
  ReadAudioFile(a, firstStream);
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(test::ReadFileBytes(victim), Bytes({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
  EXPECT_EQ(test::ReadFileBytes(target), Bytes({1, 1, 1}));

  TAudioFile b;
  ReadAudioFile(b, secondStream);
  EXPECT_EQ(a.FileName, b.FileName);
  EXPECT_EQ(test::ReadFileBytes(target), Bytes({2, 2}));
}

// A copy that cannot be written is no read error: the entry still names its target (playing
// it will fail) and the record is read to its end.
TEST(Playlist, ACopyThatCannotBeWrittenLosesNothingElse) {
  const fs::path blocker = TempDirectory() / "blocked.wav";
  fs::create_directories(blocker / "inside");
  const Bytes bytes = WithTail(Record("blocked.wav", 12, {9, 9, 9}, {{5, 6, 1}}), "!");
  MemoryViewStream stream(bytes);
  {
    TAudioFile entry;
    ReadAudioFile(entry, stream);
    EXPECT_TRUE(entry.IsTemporary);
    EXPECT_EQ(entry.FileName, blocker.string());
    ASSERT_EQ(entry.Items.size(), 1u);
    EXPECT_EQ(entry.Items[0]->StopTick, 6);
    EXPECT_EQ(stream.Remaining(), 1);
  }
  EXPECT_TRUE(fs::exists(blocker / "inside")) << "what it did not make stays";
}

TEST(Playlist, AddItemAppendsWithItsValues) {
  TAudioFile entry;
  AddItem(entry, 1, 2, false);
  TAudioItem& item = AddItem(entry, 30, 40, true);
  ASSERT_EQ(entry.Items.size(), 2u);
  EXPECT_EQ(entry.Items[1].get(), &item);
  EXPECT_EQ(item.StartTick, 30);
  EXPECT_EQ(item.StopTick, 40);
  EXPECT_TRUE(item.HasStop);
  EXPECT_EQ(item.Owner, &entry);
}

} // namespace
} // namespace kinovaly
