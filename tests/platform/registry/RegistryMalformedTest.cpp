// Store files that cannot be trusted: the player reads them as empty, keeps them, and never
// crashes, hangs or overwrites them.

#include "platform/registry/Registry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace kinovaly {
namespace {

constexpr const char* SaverKey = "SOFTWARE\\Qorvix\\Screen Savers\\Aquarium";
constexpr const char* GoodSection =
    "[HKEY_CURRENT_USER\\SOFTWARE\\Qorvix\\Screen Savers\\Aquarium]\n";

TEST(RegistryMalformed, BrokenSyntaxIsRejectedWithTheLineItIsOn) {
  const struct {
    const char* name;
    std::string text;
    int line;
  } cases[] = {
      {"binary junk", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), 1},
      {"value before any section", "\"Play Sound\"=\"10\"\n", 1},
      {"section not closed", std::string(GoodSection) + "[HKEY_CURRENT_USER\\x\n", 2},
      {"empty key component", "[HKEY_CURRENT_USER\\\\x]\n", 1},
      {"empty section", "[]\n", 1},
      {"control character in a key", "[HKEY_CURRENT_USER\\a\tb]\n", 1},
      {"unknown escape", std::string(GoodSection) + "\"a\"=\"C:\\Windows\"\n", 2},
      {"unterminated text", std::string(GoodSection) + "\"a\"=\"10\n", 2},
      {"text followed by more", std::string(GoodSection) + "\"a\"=\"10\" ; note\n", 2},
      {"name not closed", std::string(GoodSection) + "\"a=\"10\"\n", 2},
      {"no '='", std::string(GoodSection) + "\"a\" \"10\"\n", 2},
      {"nul in a name", std::string(GoodSection) + std::string("\"a\0b\"=\"1\"\n", 11), 2},
      {"nine-digit dword", std::string(GoodSection) + "\"a\"=dword:000000001\n", 2},
      {"dword without digits", std::string(GoodSection) + "\"a\"=dword:\n", 2},
      {"dword not hex", std::string(GoodSection) + "\"a\"=dword:0000000g\n", 2},
      {"unknown type", std::string(GoodSection) + "\"a\"=qword:1\n", 2},
      {"hex byte too long", std::string(GoodSection) + "\"a\"=hex:01,234\n", 2},
      {"hex trailing comma", std::string(GoodSection) + "\"a\"=hex:01,\n", 2},
      {"hex type not hex", std::string(GoodSection) + "\"a\"=hex(z):01\n", 2},
      {"continuation at the end", std::string(GoodSection) + "\"a\"=hex:01,\\\n", 2},
      {"stray text", std::string(GoodSection) + "Timer Interval=40\n", 2},
      {"header after content", std::string(GoodSection) + "REGEDIT4\n", 2},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    std::string problem;
    EXPECT_FALSE(RegistryDocument::Parse(row.text, &problem));
    EXPECT_EQ(problem.rfind("line " + std::to_string(row.line) + ":", 0), 0u) << problem;
  }
}

TEST(RegistryMalformed, AFileOfManyShortLinesParsesInOnePass) {
  // Near the size limit: quadratic lookups would take minutes here.
  std::string text;
  for (int i = 0; text.size() < MaxRegistryFileSize - 64; ++i) {
    text += "[K\\" + std::to_string(i % 20000) + "]\n\"" + std::to_string(i) + "\"=\"\"\n";
  }
  const std::optional<RegistryDocument> document = RegistryDocument::Parse(text);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->Keys().size(), 20000u);
}

// The kinds of store file that cannot be trusted, each made in place of the store.
struct UntrustedFile {
  const char* name;
  void (*make)(const std::filesystem::path& file);
  bool keepsBytes; // a regular file whose bytes must survive as they were
};

void MakeGarbage(const std::filesystem::path& file) {
  test::WriteFileText(file, std::string(GoodSection) + "\"Play Sound\"=\"3\"\n\x01\x02garbage\n");
}
void MakeHuge(const std::filesystem::path& file) {
  // Well-formed, but far larger than any real store: comments only.
  test::WriteFileText(file, std::string(GoodSection) + std::string(MaxRegistryFileSize, ';'));
}
void MakeDirectory(const std::filesystem::path& file) { std::filesystem::create_directory(file); }
void MakeFifo(const std::filesystem::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }
void MakeUnreadable(const std::filesystem::path& file) {
  test::WriteFileText(file, std::string(GoodSection) + "\"Play Sound\"=\"3\"\n");
  ::chmod(file.c_str(), 0);
}

TEST(RegistryMalformed, AnUntrustedStoreReadsAsEmptyAndIsKeptAside) {
  const UntrustedFile kinds[] = {
      {"garbage", MakeGarbage, true},        {"huge", MakeHuge, true},
      {"directory", MakeDirectory, false},   {"fifo", MakeFifo, false},
      {"unreadable", MakeUnreadable, false},
  };
  for (const UntrustedFile& kind : kinds) {
    SCOPED_TRACE(kind.name);
    if (std::string(kind.name) == "unreadable" && ::geteuid() == 0) {
      continue; // root reads every file
    }
    const auto config = test::MakeScratchSubdir(std::string("untrusted-") + kind.name);
    test::ScopedEnv env("XDG_CONFIG_HOME", config.c_str());
    const auto file = config / "kinovaly" / "registry";
    std::filesystem::create_directories(file.parent_path());
    kind.make(file);
    const std::vector<std::uint8_t> original =
        kind.keepsBytes ? test::ReadFileBytes(file) : std::vector<std::uint8_t>{};

    testing::internal::CaptureStderr();
    Registry registry;
    const bool opened = registry.OpenKeyReadOnly(SaverKey);
    const std::string readWarning = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(opened) << "the untrusted file reads as empty";
    EXPECT_NE(readWarning.find(file.string()), std::string::npos) << readWarning;

    testing::internal::CaptureStderr();
    ASSERT_TRUE(registry.OpenKey(SaverKey, true));
    registry.WriteString("Play Sound", "10");
    const std::string writeWarning = testing::internal::GetCapturedStderr();
    EXPECT_NE(writeWarning.find(file.string() + ".bad"), std::string::npos) << writeWarning;

    const auto aside = file.string() + ".bad";
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(aside)));
    if (!original.empty()) {
      EXPECT_EQ(test::ReadFileBytes(aside), original) << "kept byte for byte";
    }
    Registry reader;
    ASSERT_TRUE(reader.OpenKeyReadOnly(SaverKey));
    EXPECT_EQ(reader.ReadString("Play Sound"), "10");
  }
}

TEST(RegistryMalformed, AnEarlierDamagedFileIsNotReplacedByALaterOne) {
  const auto config = test::MakeScratchSubdir("damaged-twice");
  test::ScopedEnv env("XDG_CONFIG_HOME", config.c_str());
  const auto file = config / "kinovaly" / "registry";
  std::filesystem::create_directories(file.parent_path());
  for (const char* garbage : {"first garbage\n", "second garbage\n"}) {
    test::WriteFileText(file, garbage);
    testing::internal::CaptureStderr();
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(SaverKey, true));
    testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(test::ReadFileBytes(file.string() + ".bad"),
            std::vector<std::uint8_t>(
                {'f', 'i', 'r', 's', 't', ' ', 'g', 'a', 'r', 'b', 'a', 'g', 'e', '\n'}));
  const auto second = test::ReadFileBytes(file.string() + ".bad.1");
  EXPECT_EQ(std::string(second.begin(), second.end()), "second garbage\n");
}

} // namespace
} // namespace kinovaly
