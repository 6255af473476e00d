/*
 * Tests of the settings store in ordinary use: where its file lies, the modes it gets, values of
 * both types written and read back, names and keys it refuses, and files it must keep. Each test
 * gets a scratch folder as XDG_CONFIG_HOME, so all Registry objects in it share one file, and each
 * new Registry rereads that file rather than seeing another object's state.
 * RegistryDocument::Parse checks the file directly, and forked processes write at once to show
 * that the lock keeps every value.
 */
#include "platform/registry/Registry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kinovaly {
namespace {

constexpr const char* SaverKey = "SOFTWARE\\Qorvix\\Screen Savers\\Aquarium";

// Reads the whole file in binary mode, so bytes come back with no newline translation.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every test gets a store of its own.
class RegistryTest : public testing::Test {
protected:
  // Members are set up in declaration order: config_ before env_, which points XDG_CONFIG_HOME at
  // it, and file_ after. The test's name keeps each test's folder apart.
  std::filesystem::path config_ = test::MakeScratchSubdir(
      std::string("config-") + testing::UnitTest::GetInstance()->current_test_info()->name());
  test::ScopedEnv env_{"XDG_CONFIG_HOME", config_.c_str()};
  std::filesystem::path file_ = config_ / "kinovaly" / "registry";
};

TEST_F(RegistryTest, TheStoreLivesInTheConfigurationDirectory) {
  EXPECT_EQ(RegistryFilePath(), file_);
  // With XDG_CONFIG_HOME unset, the store falls back to HOME/.config.
  test::ScopedEnv unset("XDG_CONFIG_HOME", nullptr);
  test::ScopedEnv home("HOME", "/home/someone");
  EXPECT_EQ(RegistryFilePath(), "/home/someone/.config/kinovaly/registry");
  test::ScopedEnv relative("XDG_CONFIG_HOME", "relative/dir");
  EXPECT_EQ(RegistryFilePath(), "/home/someone/.config/kinovaly/registry")
      << "a relative XDG_CONFIG_HOME is ignored";
}

// Neither kind of open may create anything, not even the kinovaly folder.
TEST_F(RegistryTest, OpeningWithoutCreatingLeavesNoTrace) {
  Registry registry;
  EXPECT_FALSE(registry.OpenKeyReadOnly(SaverKey));
  EXPECT_FALSE(registry.OpenKey(SaverKey, false));
  EXPECT_FALSE(registry.HasCurrentKey());
  EXPECT_FALSE(std::filesystem::exists(file_.parent_path()));
}

TEST_F(RegistryTest, CreatingAKeyStoresItPrivatelyWithItsParents) {
  // A temporary Registry is enough: creating the key writes the file at once.
  ASSERT_TRUE(Registry().OpenKey(SaverKey, true));
  EXPECT_NE(
      FileText(file_).find("\n[HKEY_CURRENT_USER\\SOFTWARE\\Qorvix\\Screen Savers\\Aquarium]\n"),
      std::string::npos)
      << FileText(file_);
  struct stat info {};
  ASSERT_EQ(::stat(file_.c_str(), &info), 0);
  // The store is readable by its owner only (0600), and its folder is 0700.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(file_.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  Registry reader;
  EXPECT_TRUE(reader.OpenKeyReadOnly(SaverKey));
  // Keys are found whatever their letter case and with leading or trailing backslashes, and a
  // parent of a created key counts as existing.
  EXPECT_TRUE(reader.OpenKeyReadOnly("\\software\\QORVIX\\")) << "parents exist, any letter case";
  // A key that is only a prefix of a component does not exist.
  EXPECT_FALSE(reader.OpenKeyReadOnly("SOFTWARE\\Qorvix\\Screen"));
}

TEST_F(RegistryTest, ValuesRoundTripThroughTheFile) {
  // The names include the empty one, characters that mean something in the file's syntax, UTF-8,
  // and a lone Latin-1 byte that is not valid UTF-8.
  const std::pair<std::string, std::string> texts[] = {
      {"Timer Interval", "40"},
      {"", "the default value"},
      {"quote\" back\\slash [x] =y", "C:\\dir\\\"name\".scr"},
      {"Caf\xC3\xA9", "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87 \xE9 (a Latin-1 byte)"},
      {"empty", ""},
  };
  {
    Registry writer;
    ASSERT_TRUE(writer.OpenKey(SaverKey, true));
    for (const auto& [name, text] : texts) {
      // Each value is written twice, so the second write must replace the first rather than add
      // another.
      writer.WriteString(name, "to be replaced");
      writer.WriteString(name, text);
    }
    writer.WriteInteger("Negative", -10);
  }
  Registry reader;
  ASSERT_TRUE(reader.OpenKeyReadOnly(SaverKey));
  for (const auto& [name, text] : texts) {
    EXPECT_EQ(reader.ReadString(name), text) << "value '" << name << "'";
  }
  // Value names are found whatever their letter case.
  EXPECT_EQ(reader.ReadString("TIMER INTERVAL"), "40");
  EXPECT_EQ(reader.ReadInteger("Negative"), -10);
  EXPECT_EQ(reader.ReadString("Absent"), std::nullopt);
  EXPECT_FALSE(reader.ValueExists("Absent"));
  EXPECT_TRUE(reader.ValueExists("Negative"));
}

// Reading a value as the other type throws, and so does reading an absent integer, while an absent
// string reads as nullopt.
TEST_F(RegistryTest, AValueOfAnotherTypeMakesTheReadFail) {
  Registry registry;
  ASSERT_TRUE(registry.OpenKey(SaverKey, true));
  registry.WriteInteger("Play Sound", 10);
  registry.WriteString("Timer Interval", "40");
  EXPECT_THROW(registry.ReadString("Play Sound"), ERegistryException);
  EXPECT_THROW(registry.ReadInteger("Timer Interval"), ERegistryException);
  EXPECT_THROW(registry.ReadInteger("Absent"), ERegistryException);
  registry.CloseKey();
  EXPECT_THROW(registry.ReadString("Timer Interval"), ERegistryException) << "no key open";
}

TEST_F(RegistryTest, WritesThatCannotBeStoredChangeNothing) {
  // The key is created first, so the bytes below are those of a store that exists.
  ASSERT_TRUE(Registry().OpenKey(SaverKey, true));
  const std::string before = FileText(file_);
  Registry registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly(SaverKey));
  // A key opened read-only refuses writes.
  EXPECT_THROW(registry.WriteString("Play Sound", "1"), ERegistryException) << "read-only key";
  ASSERT_TRUE(registry.OpenKey(SaverKey, false));
  // Names or texts holding line breaks or NUL bytes are refused, and each refusal leaves the file
  // byte for byte as it was.
  EXPECT_THROW(registry.WriteString("Two\nLines", "1"), ERegistryException);
  EXPECT_THROW(registry.WriteString("Name", "two\r\nlines"), ERegistryException);
  EXPECT_THROW(registry.WriteString("Name", std::string_view("nul\0byte", 8)), ERegistryException);
  EXPECT_EQ(FileText(file_), before);
}

TEST_F(RegistryTest, OddKeyPathsRoundTripOrAreRefused) {
  // Key components holding brackets, quotes, non-ASCII bytes, a semicolon, an equals sign, an at
  // sign and outer spaces must be written and found again unchanged.
  const std::string_view stored[] = {
      "Screen Savers\\[Aquarium]",  "Screen Savers\\]x[",         "Screen Savers\\\"quoted\"",
      "Screen Savers\\Caf\xC3\xA9", "Screen Savers\\latin1 \xE9", "Screen Savers\\; not a comment",
      "Screen Savers\\a = b",       "Screen Savers\\@",           "Screen Savers\\ spaces ",
  };
  for (const std::string_view key : stored) {
    SCOPED_TRACE(std::string(key));
    {
      Registry writer;
      ASSERT_TRUE(writer.OpenKey(key, true));
      writer.WriteString("Name", std::string(key));
    }
    Registry reader;
    ASSERT_TRUE(reader.OpenKeyReadOnly(key));
    EXPECT_EQ(reader.ReadString("Name"), std::string(key));
  }
  const std::string before = FileText(file_);
  // Refused: the empty key, a lone backslash, an empty component, control characters and NUL.
  const std::string_view refused[] = {
      "",     "\\",        "Screen Savers\\\\x",         "Screen Savers\\line\nbreak",
      "a\rb", "tab\there", std::string_view("nul\0", 4),
  };
  for (const std::string_view key : refused) {
    Registry registry;
    EXPECT_FALSE(registry.OpenKey(key, true)) << "'" << key << "'";
    EXPECT_FALSE(registry.OpenKeyReadOnly(key)) << "'" << key << "'";
  }
  EXPECT_EQ(FileText(file_), before) << "a refused key writes nothing";
}

TEST_F(RegistryTest, WritesKeepWhatThePlayerDoesNotUnderstand) {
  // Content of another hive, with a hex value continued over two lines, that must survive writes
  // verbatim.
  const std::string foreign = "[HKEY_LOCAL_MACHINE\\Other]\n"
                              "\"Binary\"=hex:01,02,\\\n"
                              "  03\n";
  std::filesystem::create_directories(file_.parent_path());
  test::WriteFileText(file_, foreign);
  Registry registry;
  ASSERT_TRUE(registry.OpenKey(SaverKey, true));
  registry.WriteString("CRC Checked", "1");
  const std::string text = FileText(file_);
  EXPECT_NE(text.find(foreign), std::string::npos) << text;
  EXPECT_FALSE(std::filesystem::exists(file_.string() + ".bad"));
  // Only the store and its lock may remain: no temporary file and no .bad copy.
  for (const auto& entry : std::filesystem::directory_iterator(file_.parent_path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "registry" || name == "registry.lock") << "left behind: " << name;
  }
}

// Two player processes (say a preview and a settings dialog) write at the same time. Each
// write reads the store, changes it and writes it back, so without the lock one would undo
// the other's values; and a reader meanwhile must always find a whole file.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int WritesPerProcess = 40;
  // The key is created first, so the children open it with create false.
  ASSERT_TRUE(Registry().OpenKey(SaverKey, true));
  pid_t children[2] = {};
  for (int child = 0; child < 2; ++child) {
    children[child] = ::fork();
    ASSERT_GE(children[child], 0);
    if (children[child] == 0) {
      int status = 0;
      try {
        Registry registry;
        for (int i = 0; i < WritesPerProcess; ++i) {
          // The key is opened again before each write, and any failure shows in the exit status.
          if (!registry.OpenKey(SaverKey, false)) {
            status = 1;
          }
          registry.WriteString(std::to_string(child) + "-" + std::to_string(i), "x");
        }
      } catch (...) {
        status = 2;
      }
      ::_exit(status);
    }
  }
  // The parent parses the file again and again while the children run: each read must parse, and
  // the number of values may only grow.
  std::size_t seen = 0;
  int running = 2;
  int failures = 0;
  while (running > 0) {
    const std::optional<RegistryDocument> document = RegistryDocument::Parse(FileText(file_));
    ASSERT_TRUE(document) << "a reader saw a partly written file";
    const RegistryKey* key = document->FindKey(std::string("HKEY_CURRENT_USER\\") + SaverKey);
    ASSERT_NE(key, nullptr);
    EXPECT_GE(key->Values.size(), seen) << "values disappeared";
    seen = key->Values.size();
    int status = 0;
    for (pid_t& child : children) {
      // WNOHANG reaps a finished child without blocking the polling; its pid is then set to 0, so
      // it is never waited for twice.
      if (child > 0 && ::waitpid(child, &status, WNOHANG) == child) {
        child = 0;
        --running;
        failures += (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? 0 : 1;
      }
    }
  }
  EXPECT_EQ(failures, 0);
  Registry reader;
  ASSERT_TRUE(reader.OpenKeyReadOnly(SaverKey));
  // All 80 values, 40 from each process, must be in the final file.
  for (int child = 0; child < 2; ++child) {
    for (int i = 0; i < WritesPerProcess; ++i) {
      EXPECT_TRUE(reader.ValueExists(std::to_string(child) + "-" + std::to_string(i)))
          << "lost the write " << i << " of process " << child;
    }
  }
}

} // namespace
} // namespace kinovaly
