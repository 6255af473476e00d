/*
 * Checks where the private temporary directory lives and what is refused there. It is
 * $XDG_RUNTIME_DIR/kinovaly with mode 0700, or $TMPDIR/kinovaly-<uid> when XDG_RUNTIME_DIR is
 * missing. A directory others can read, a link or a plain file is refused. Remembered temporary
 * files are deleted when the process exits. Names from Windows paths are reduced to a bare,
 * printable file name inside that directory.
 */
#include "platform/core/TempFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kinovaly {
namespace {

TEST(TempFiles, ThePrivateDirectoryIsMadeForThisUserOnly) {
  const auto runtime = test::MakeScratchSubdir("runtime-a");
  // The directory is created with mode 0700 when missing and reused when already present.
  test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.c_str());
  const auto dir = TempDirectory();
  EXPECT_EQ(dir, runtime / "kinovaly");
  struct stat info {};
  ASSERT_EQ(::stat(dir.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(TempDirectory(), dir) << "an existing private directory is used again";
}

TEST(TempFiles, WithoutARuntimeDirectoryItLivesInTmpdir) {
  const auto tmp = test::MakeScratchSubdir("tmp-b");
  test::ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  test::ScopedEnv tmpdir("TMPDIR", tmp.c_str());
  EXPECT_EQ(TempDirectory(), tmp / ("kinovaly-" + std::to_string(::getuid())));
}

TEST(TempFiles, AnUnsafeDirectoryIsRefused) {
  const auto runtime = test::MakeScratchSubdir("runtime-c");
  test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.c_str());
  const auto dir = runtime / "kinovaly";

  std::filesystem::create_directory(dir);
  ::chmod(dir.c_str(), 0755);
  // Mode 0755 lets others read the directory, so it is refused.
  EXPECT_THROW(TempDirectory(), ETempDirectoryError) << "readable by others";

  std::filesystem::remove(dir);
  const auto elsewhere = test::MakeScratchSubdir("elsewhere");
  ::chmod(elsewhere.c_str(), 0700);
  std::filesystem::create_directory_symlink(elsewhere, dir);
  EXPECT_THROW(TempDirectory(), ETempDirectoryError) << "a link";

  std::filesystem::remove(dir);
  test::WriteFileText(dir, "not a directory");
  try {
    TempDirectory();
    FAIL() << "a plain file was accepted";
  } catch (const ETempDirectoryError& error) {
    // The error for a plain file must say "not a directory".
    EXPECT_NE(std::string(error.what()).find("not a directory"), std::string::npos) << error.what();
  }
}

TEST(TempFiles, FilesStillInUseWhenTheProcessExitsAreRemoved) {
  const auto dir = test::MakeScratchSubdir("exit-d");
  const auto used = dir / "chime.wav";
  const auto removed = dir / "clip.avi";
  const auto strange = dir / "not ours.txt";
  // EXPECT_EXIT runs the block in a child process. The child exits with 3 only if the used file is
  // still remembered and the removed file is both forgotten and deleted.
  EXPECT_EXIT(
      {
        for (const auto& path : {used, removed, strange}) {
          test::WriteFileText(path, "data");
        }
        RememberTempFile(used);
        RememberTempFile(removed);
        RemoveTempFile(removed);
        std::exit(IsRememberedTempFile(used) && !IsRememberedTempFile(removed) &&
                          !std::filesystem::exists(removed)
                      ? 3
                      : 4);
      },
      ::testing::ExitedWithCode(3), "");
  // std::exit in the child must delete the remembered file that was still in use. The unregistered
  // file is left alone.
  EXPECT_FALSE(std::filesystem::exists(used)) << "exit() as Xlib calls it when the display goes";
  EXPECT_TRUE(std::filesystem::exists(strange)) << "only the process's own files go";
}

TEST(TempFiles, BareFileNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"clip.avi", "clip.avi"},
      {"C:\\Sounds\\wave.wav", "wave.wav"},
      {"D:music.mid", "music.mid"},
      {"../../etc/passwd", "passwd"},
      {"dir/sub\\mixed/name.wav", "name.wav"},
      {"..", "unnamed"},
      {"sounds\\..", "unnamed"},
      {"", "unnamed"},
      {"C:\\", "unnamed"},
      {"a\x01\tb\x7F.wav", "ab.wav"},
      {"\x05\x06", "unnamed"},
      {"name with spaces.wav", "name with spaces.wav"},
  };
  // Both slash and backslash separate directories, and a drive prefix like "D:" is dropped.
  // Control characters, including 0x7F, are removed, while spaces stay. Anything that leaves no
  // name, such as "..", an empty string or a bare root, becomes "unnamed".
  for (const auto& [given, expected] : cases) {
    EXPECT_EQ(BareFileName(given), expected) << "'" << given << "'";
  }
}

TEST(TempFiles, TagOfTemporaryFiles) { EXPECT_EQ(TempTag(), "(QX_temporary)_SS"); }

TEST(TempFiles, TempFilePathStaysInsideTheDirectory) {
  test::ScopedEnv codePage("KINOVALY_CODEPAGE", nullptr);
  // The name is cut down to its bare file name, converted from code page 1252 to UTF-8 and placed
  // directly in TempDirectory().
  const auto path = TempFilePath("C:\\x\\..\\Caf\xE9.wav");
  EXPECT_EQ(path.parent_path(), TempDirectory());
  EXPECT_EQ(path.filename().string(), "Caf\xC3\xA9.wav");
}

} // namespace
} // namespace kinovaly
