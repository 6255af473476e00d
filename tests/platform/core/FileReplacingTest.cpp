/*
 * Checks that WriteFileReplacing and ReplacingFile write to a temporary file in the target's
 * directory and put it in place only on success. A failed or uncommitted write leaves the target
 * as it was and leaves no temporary file behind, as the directory entry counts show.
 */
#include "platform/core/FileReplacing.h"

#include "platform/core/Errors.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace kinovaly {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Counts the entries in a directory, which shows whether a temporary file stayed behind.
std::ptrdiff_t EntriesIn(const fs::path& dir) {
  return std::distance(fs::directory_iterator(dir), fs::directory_iterator());
}

TEST(FileReplacing, ReplacesTheTargetAndLeavesNothingElseBehind) {
  const auto dir = test::MakeScratchSubdir("replacing");
  const auto target = dir / "saver.scr";
  test::WriteFileText(target, "old");
  // The permission argument 0600 must give owner read and write only.
  WriteFileReplacing(target, Bytes{'n', 'e', 'w'}, 0600);
  EXPECT_EQ(test::ReadFileBytes(target), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(EntriesIn(dir), 1);

  // A missing parent directory fails at open with EFOpenError.
  EXPECT_THROW(WriteFileReplacing(dir / "missing" / "saver.scr", Bytes{1}), EFOpenError);
  // A directory at the target makes the final step fail. The directory must survive, and only
  // saver.scr and taken.scr remain.
  fs::create_directory(dir / "taken.scr");
  EXPECT_ANY_THROW(WriteFileReplacing(dir / "taken.scr", Bytes{1}));
  EXPECT_TRUE(fs::is_directory(dir / "taken.scr"));
  EXPECT_EQ(EntriesIn(dir), 2) << "the temporary file is removed when the rename fails";
}

TEST(FileReplacing, AFileDroppedBeforeItIsCommittedLeavesTheTargetAlone) {
  const auto dir = test::MakeScratchSubdir("dropped");
  const auto target = dir / "video.mp4";
  test::WriteFileText(target, "old");
  {
    // The file is destroyed without being committed. Until then its temporary file exists next to
    // the target.
    ReplacingFile file(target);
    file.File().WriteBuffer("half", 4);
    EXPECT_EQ(file.TemporaryPath().parent_path(), dir);
    EXPECT_TRUE(fs::exists(file.TemporaryPath()));
  }
  EXPECT_EQ(test::ReadFileBytes(target), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(EntriesIn(dir), 1);
}

// A link at the target is replaced by the new file; what it pointed to stays as it was.
TEST(FileReplacing, ALinkAtTheTargetIsReplacedNotFollowed) {
  const auto dir = test::MakeScratchSubdir("link");
  test::WriteFileText(dir / "elsewhere", "keep");
  // picture.bmp is a link to elsewhere, which holds "keep".
  fs::create_symlink(dir / "elsewhere", dir / "picture.bmp");
  WriteFileReplacing(dir / "picture.bmp", Bytes{'B', 'M'});
  EXPECT_FALSE(fs::is_symlink(dir / "picture.bmp"));
  EXPECT_EQ(test::ReadFileBytes(dir / "picture.bmp"), (Bytes{'B', 'M'}));
  EXPECT_EQ(test::ReadFileBytes(dir / "elsewhere"), (Bytes{'k', 'e', 'e', 'p'}));
}

} // namespace
} // namespace kinovaly
