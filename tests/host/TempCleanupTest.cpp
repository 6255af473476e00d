/*
 * Checks CleanTempFiles against a temporary directory placed under a private XDG_RUNTIME_DIR.
 * Files whose names contain the exact, case-sensitive tag are deleted wherever the tag sits in the
 * name. Near misses, directories and the targets of links survive, and a temporary directory
 * others can write to is left alone.
 */
#include "host/TempCleanup.h"

#include "HostTestSupport.h"
#include "platform/core/TempFiles.h"

namespace kinovaly {
namespace {

using TempCleanupTest = test::HostTest;

TEST_F(TempCleanupTest, LeftoversWithTheTagAreDeletedAndNothingElse) {
  const auto runtime = dir_ / "runtime";
  std::filesystem::create_directory(runtime);
  // Owner-only permissions on the runtime directory; the second test shows that a directory others
  // can write to is passed over.
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.c_str());
  const auto temp = TempDirectory();

  // Several tagged files: a listing has no fixed order, so none may be passed over.
  const std::vector<std::string> leftovers = {"12345(QX_temporary)_SSclip.avi", "(QX_temporary)_SS",
                                              "a(QX_temporary)_SS.wav", "x(QX_temporary)_SSy",
                                              "z.(QX_temporary)_SS.tmp"};
  // Each kept name misses the tag by one detail: no "_SS", lower case, no tag at all, or the last
  // character cut off.
  const std::vector<std::string> kept = {"12345(QX_temporary)clip.avi", "(qx_temporary)_ss.avi",
                                         "clip.avi", "(QX_temporary)_S"};
  for (const auto& name : leftovers) {
    test::WriteFileText(temp / name, "x");
  }
  for (const auto& name : kept) {
    test::WriteFileText(temp / name, "x");
  }
  std::filesystem::create_directory(temp / "dir(QX_temporary)_SS");
  const auto outside = dir_ / "outside.wav";
  test::WriteFileText(outside, "not ours");
  // A tagged link to a file outside the temporary directory; deleting through the link would lose
  // that file.
  std::filesystem::create_symlink(outside, temp / "link(QX_temporary)_SS");

  CleanTempFiles();

  for (const auto& name : leftovers) {
    EXPECT_FALSE(std::filesystem::exists(temp / name)) << name;
  }
  for (const auto& name : kept) {
    EXPECT_TRUE(std::filesystem::exists(temp / name)) << name;
  }
  EXPECT_TRUE(std::filesystem::is_directory(temp / "dir(QX_temporary)_SS"))
      << "only files are deleted";
  // symlink_status looks at the link itself, so a dangling link would still count as existing
  // here.
  EXPECT_FALSE(
      std::filesystem::exists(std::filesystem::symlink_status(temp / "link(QX_temporary)_SS")));
  EXPECT_TRUE(std::filesystem::exists(outside)) << "a link is removed, not what it points to";
}

TEST_F(TempCleanupTest, AnUnusableTemporaryDirectoryIsPassedOver) {
  const auto runtime = dir_ / "unsafe";
  std::filesystem::create_directories(runtime / "kinovaly");
  // perms::all makes the directory writable by everyone, which is the case CleanTempFiles must
  // refuse without throwing.
  std::filesystem::permissions(runtime / "kinovaly", std::filesystem::perms::all);
  test::WriteFileText(runtime / "kinovaly" / "a(QX_temporary)_SS", "x");
  test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.c_str());
  EXPECT_NO_THROW(CleanTempFiles());
  EXPECT_TRUE(std::filesystem::exists(runtime / "kinovaly" / "a(QX_temporary)_SS"))
      << "a directory that others can write to is not touched";
}

} // namespace
} // namespace kinovaly
