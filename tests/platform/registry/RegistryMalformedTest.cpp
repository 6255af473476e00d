// Store files that cannot be trusted: the player reads them as empty, keeps them, and never
// crashes, hangs or overwrites them.

#include "platform/registry/Registry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kinovaly {
namespace {

// The key path as the tests pass it to Registry, without a hive; GoodSection below is the same key
// as a section header under HKEY_CURRENT_USER.
constexpr const char* SaverKey = "SOFTWARE\\Qorvix\\Screen Savers\\Aquarium";
constexpr const char* GoodSection =
    "[HKEY_CURRENT_USER\\SOFTWARE\\Qorvix\\Screen Savers\\Aquarium]\n";

// Each row is a text that Parse must refuse, with the 1-based line its problem message must start
// with as "line N:".
TEST(RegistryMalformed, BrokenSyntaxIsRejectedWithTheLineItIsOn) {
  // The text is a std::string so that embedded NUL bytes survive; the rows that hold them pass
  // their length (16 and 11) explicitly, since a plain literal would stop at the first NUL.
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
  // Every row is checked even after a failure, and SCOPED_TRACE tags each failure with the row's
  // name.
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    std::string problem;
    EXPECT_FALSE(RegistryDocument::Parse(row.text, &problem));
    EXPECT_EQ(problem.rfind("line " + std::to_string(row.line) + ":", 0), 0u) << problem;
  }
}

// Section names repeat every 20000 passes, so after the first 20000 each section names a key seen
// before, and Parse must merge it into that key rather than add a new one.
TEST(RegistryMalformed, AFileOfManyShortLinesParsesInOnePass) {
  // Near the size limit: quadratic lookups would take minutes here.
  std::string text;
  // The size is checked before each append, and one pass adds far fewer than 64 bytes, so the text
  // ends just under MaxRegistryFileSize and is not refused for its size.
  for (int i = 0; text.size() < MaxRegistryFileSize - 64; ++i) {
    // The key comes from i modulo 20000 and the value name from i itself, so every value name is
    // distinct while the keys recur.
    text += "[K\\" + std::to_string(i % 20000) + "]\n\"" + std::to_string(i) + "\"=\"\"\n";
  }
  const std::optional<RegistryDocument> document = RegistryDocument::Parse(text);
  ASSERT_TRUE(document);
  // Exactly 20000 keys shows that repeated sections were merged.
  EXPECT_EQ(document->Keys().size(), 20000u);
}

// The kinds of store file that cannot be trusted, each made in place of the store.
struct UntrustedFile {
  const char* name;
  // Builds the untrusted thing at the store's path; it may be a directory, FIFO or socket rather
  // than a regular file.
  void (*make)(const std::filesystem::path& file);
  bool keepsBytes; // a regular file whose bytes must survive as they were
};

// A good header and value come before a line of control bytes, so the parse fails only after a
// well-formed start.
void MakeGarbage(const std::filesystem::path& file) {
  test::WriteFileText(file, std::string(GoodSection) + "\"Play Sound\"=\"3\"\n\x01\x02garbage\n");
}
// MaxRegistryFileSize semicolons plus the header exceed the limit by the header's length, so the
// size alone makes this file untrusted.
void MakeHuge(const std::filesystem::path& file) {
  // Well-formed, but far larger than any real store: comments only.
  test::WriteFileText(file, std::string(GoodSection) + std::string(MaxRegistryFileSize, ';'));
}
void MakeDirectory(const std::filesystem::path& file) { std::filesystem::create_directory(file); }
// mkfifo makes a named pipe, which is not a regular file; a failed ASSERT here only returns from
// this helper.
void MakeFifo(const std::filesystem::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }
// Binding a Unix socket leaves a socket entry at the path; closing the descriptor does not remove
// it.
void MakeSocket(const std::filesystem::path& file) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path has a fixed size; requiring the length to be below it leaves room for the terminating
  // NUL that strcpy writes.
  ASSERT_LT(file.string().size(), sizeof(address.sun_path)) << "socket path too long";
  std::strcpy(address.sun_path, file.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);
}

// For each kind: a read-only open fails and warns with the file's path, creating the key moves the
// thing to registry.bad and warns with that path, and a fresh store then holds the written value.
TEST(RegistryMalformed, AnUntrustedStoreReadsAsEmptyAndIsKeptAside) {
  const UntrustedFile kinds[] = {
      {"garbage", MakeGarbage, true},      {"huge", MakeHuge, true},
      {"directory", MakeDirectory, false}, {"fifo", MakeFifo, false},
      {"socket", MakeSocket, false},
  };
  for (const UntrustedFile& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // Each kind gets its own scratch folder as XDG_CONFIG_HOME, so the store is
    // config/kinovaly/registry and no kind sees another's leftovers.
    const auto config = test::MakeScratchSubdir(std::string("untrusted-") + kind.name);
    test::ScopedEnv env("XDG_CONFIG_HOME", config.c_str());
    const auto file = config / "kinovaly" / "registry";
    std::filesystem::create_directories(file.parent_path());
    kind.make(file);
    // Taken before any Registry touches the file; non-regular kinds keep an empty vector, which
    // the check further down skips.
    const std::vector<std::uint8_t> original =
        kind.keepsBytes ? test::ReadFileBytes(file) : std::vector<std::uint8_t>{};

    // Standard error is captured so the warning can be searched for the file's path.
    testing::internal::CaptureStderr();
    Registry registry;
    const bool opened = registry.OpenKeyReadOnly(SaverKey);
    const std::string readWarning = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(opened) << "the untrusted file reads as empty";
    EXPECT_NE(readWarning.find(file.string()), std::string::npos) << readWarning;

    testing::internal::CaptureStderr();
    // Creating the key forces a write, which is what moves the untrusted thing aside.
    ASSERT_TRUE(registry.OpenKey(SaverKey, true));
    registry.WriteString("Play Sound", "10");
    const std::string writeWarning = testing::internal::GetCapturedStderr();
    EXPECT_NE(writeWarning.find(file.string() + ".bad"), std::string::npos) << writeWarning;

    const auto aside = file.string() + ".bad";
    // symlink_status looks at the entry itself, so a FIFO or socket counts as existing without
    // being opened.
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(aside)));
    if (!original.empty()) {
      EXPECT_EQ(test::ReadFileBytes(aside), original) << "kept byte for byte";
    }
    // A second Registry rereads the store from the file, so the value must have reached the disk.
    Registry reader;
    ASSERT_TRUE(reader.OpenKeyReadOnly(SaverKey));
    EXPECT_EQ(reader.ReadString("Play Sound"), "10");
  }
}

// The first damaged file takes registry.bad; the second must take registry.bad.1 and leave the
// first one's bytes alone.
TEST(RegistryMalformed, AnEarlierDamagedFileIsNotReplacedByALaterOne) {
  const auto config = test::MakeScratchSubdir("damaged-twice");
  test::ScopedEnv env("XDG_CONFIG_HOME", config.c_str());
  const auto file = config / "kinovaly" / "registry";
  std::filesystem::create_directories(file.parent_path());
  // Each pass overwrites the new store left by the pass before with garbage, then creates the key,
  // which moves that garbage aside.
  for (const char* garbage : {"first garbage\n", "second garbage\n"}) {
    test::WriteFileText(file, garbage);
    testing::internal::CaptureStderr();
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(SaverKey, true));
    // The captured warnings are dropped; capturing only keeps them out of the test output.
    testing::internal::GetCapturedStderr();
  }
  // The bytes of "first garbage\n", one by one.
  EXPECT_EQ(test::ReadFileBytes(file.string() + ".bad"),
            std::vector<std::uint8_t>(
                {'f', 'i', 'r', 's', 't', ' ', 'g', 'a', 'r', 'b', 'a', 'g', 'e', '\n'}));
  const auto second = test::ReadFileBytes(file.string() + ".bad.1");
  EXPECT_EQ(std::string(second.begin(), second.end()), "second garbage\n");
}

// Faults that may pass: the write fails and leaves the store as it was, so the settings in it
// survive to the next write.
TEST(RegistryMalformed, AStoreThatCannotBeOpenedIsNeitherMovedNorChanged) {
  // Each fault makes the store unreadable only in the forked writer; skipAsRoot marks faults that
  // do not hold for root.
  const struct {
    const char* name;
    void (*breakStore)(const std::filesystem::path& file); // called in the writing process
    bool skipAsRoot;
  } faults[] = {
      {"too many open files",
       [](const std::filesystem::path&) {
         // Every descriptor below the lowest free one is open: this leaves room for one more,
         // which the lock takes.
         const int lowest = ::dup(0);
         ::close(lowest);
         rlimit limit{};
         ::getrlimit(RLIMIT_NOFILE, &limit);
         // Lowering the soft limit to lowest + 1 allows descriptors 0 to lowest: with lowest at 5,
         // a limit of 6 permits exactly descriptor 5 more.
         limit.rlim_cur = static_cast<rlim_t>(lowest) + 1;
         ::setrlimit(RLIMIT_NOFILE, &limit);
       },
       false},
      {"no permission to read", [](const std::filesystem::path& file) { ::chmod(file.c_str(), 0); },
       true},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.name);
    // The permission fault cannot be made for root, so that row is skipped there.
    if (fault.skipAsRoot && ::geteuid() == 0) {
      continue; // root reads every file
    }
    const auto config = test::MakeScratchSubdir("cannot-open");
    test::ScopedEnv env("XDG_CONFIG_HOME", config.c_str());
    const auto file = config / "kinovaly" / "registry";
    {
      Registry registry;
      ASSERT_TRUE(registry.OpenKey(SaverKey, true));
      registry.WriteString("Timer Interval", "40");
    }
    const std::vector<std::uint8_t> before = test::ReadFileBytes(file);

    // The fault is made in a child so the lowered descriptor limit never reaches the test process;
    // the child reports by exit code: 0 for a failure that says why, 3 for a wrong message or a
    // failed open, 4 for another exception, 5 for a write that claimed success.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Registry registry;
      // The key is opened before the fault, so only the write meets it; the result is checked at
      // exit.
      const bool opened = registry.OpenKey(SaverKey, false);
      // The limit is saved before breakStore lowers it, so the catch can put it back.
      rlimit files{};
      ::getrlimit(RLIMIT_NOFILE, &files);
      fault.breakStore(file);
      try {
        registry.WriteString("Play Sound", "9");
      } catch (const ERegistryException& error) {
        ::setrlimit(RLIMIT_NOFILE, &files); // the sanitizers need descriptors to check calls
        const bool saysWhy = std::strstr(error.what(), "cannot be read") != nullptr;
        ::_exit(opened && saysWhy ? 0 : 3);
      } catch (...) {
        ::_exit(4);
      }
      ::_exit(5); // the write claimed success
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(file.c_str(), 0600);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the write must fail and say why; status " << status;

    // A store that merely cannot be opened must not be taken for a damaged one.
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".bad")) << "moved aside";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(test::ReadFileBytes(file), before);
    // With the fault gone, the same write succeeds and the value written before it is still there.
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(SaverKey, false));
    registry.WriteString("Play Sound", "9");
    EXPECT_EQ(registry.ReadString("Timer Interval"), "40") << "the first setting survives";
  }
}

// The writer must never make a file that its own reader refuses as too large.
TEST(RegistryMalformed, AWriteThatWouldPassTheSizeLimitIsRefused) {
  const auto config = test::MakeScratchSubdir("size-limit");
  test::ScopedEnv env("XDG_CONFIG_HOME", config.c_str());
  const auto file = config / "kinovaly" / "registry";
  Registry registry;
  ASSERT_TRUE(registry.OpenKey(SaverKey, true));
  // Ten values of 102400 bytes fit: 1024000 bytes plus the rest of the file; an eleventh makes
  // about 1126400, past the limit of 1048576.
  const std::string large(100 * 1024, 'x');
  for (int i = 0; i < 10; ++i) {
    registry.WriteString("Large " + std::to_string(i), large);
  }
  const std::vector<std::uint8_t> before = test::ReadFileBytes(file);
  // The eleventh write must throw, and its message must name the limit in bytes.
  try {
    registry.WriteString("Large 10", large);
    ADD_FAILURE() << "an eleventh value of 100 KB was written";
  } catch (const ERegistryException& error) {
    EXPECT_NE(std::string(error.what()).find("more than the limit of 1048576"), std::string::npos)
        << error.what();
  }
  // A refused write leaves the file as it was.
  EXPECT_TRUE(test::ReadFileBytes(file) == before) << "the refused write changed the file";

  // A small write still succeeds, and no .bad file appears, so the store was never judged too
  // large to read.
  registry.WriteString("Timer Interval", "40");
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".bad")) << "the store stayed readable";
  Registry reader;
  ASSERT_TRUE(reader.OpenKeyReadOnly(SaverKey));
  EXPECT_TRUE(reader.ReadString("Large 9") == large) << "the tenth value is lost";
  EXPECT_EQ(reader.ReadString("Timer Interval"), "40");
  EXPECT_FALSE(reader.ValueExists("Large 10"));
}

// Sorted so that comparisons do not depend on the order in which the directory lists its entries.
std::vector<std::string> FileNamesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RegistryMalformed, TheTemporaryFileOfAKilledWriterIsRemovedByTheNext) {
  const auto config = test::MakeScratchSubdir("killed-writer");
  test::ScopedEnv env("XDG_CONFIG_HOME", config.c_str());
  const auto file = config / "kinovaly" / "registry";
  {
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(SaverKey, true));
    // 4000 bytes make the store larger than the 1000-byte file size limit the child sets, so the
    // child's rewrite cannot finish.
    registry.WriteString("Timer Interval", std::string(4000, '4'));
  }
  test::WriteFileText(file.parent_path() / "registry.backup", "the user's own copy\n");

  // A file size limit kills the writer with SIGXFSZ in the middle of writing its new file.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A core size of 0 keeps the killed child from writing a core file into the working folder.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // Writing past 1000 bytes raises SIGXFSZ, whose default action ends the process.
    const rlimit small{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &small);
    Registry registry;
    // The result is not checked; the key already exists, and the status check below is what
    // counts.
    registry.OpenKey(SaverKey, false);
    registry.WriteString("Play Sound", "9");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
  // Four entries are registry, registry.backup, registry.lock and the temporary file of the killed
  // writer.
  ASSERT_EQ(FileNamesIn(file.parent_path()).size(), 4u) << "the killed writer left its file";

  Registry registry;
  ASSERT_TRUE(registry.OpenKey(SaverKey, false));
  // The next write must remove the leftover temporary file but keep registry.backup, which is not
  // the writer's own.
  registry.WriteString("CRC Checked", "1");
  EXPECT_EQ(FileNamesIn(file.parent_path()),
            (std::vector<std::string>{"registry", "registry.backup", "registry.lock"}));
  EXPECT_TRUE(registry.ReadString("Timer Interval") == std::string(4000, '4'))
      << "the value written before the killed writer is lost";
}

// Creating a key fails for reasons the user can mend; each is said on standard error.
TEST(RegistryMalformed, AKeyThatCannotBeCreatedSaysWhy) {
  // Each row prepares a scratch folder and returns the configuration folder to use.
  const struct {
    // make prepares a scratch folder and returns what XDG_CONFIG_HOME becomes; reason is a text
    // that standard error must contain.
    const char* name;
    std::filesystem::path (*make)(const std::filesystem::path& scratch);
    const char* reason;
  } cases[] = {
      {"lock file is a directory",
       [](const std::filesystem::path& scratch) {
         // A directory where the lock file belongs makes opening the lock fail with the system's
         // "Is a directory".
         std::filesystem::create_directories(scratch / "kinovaly" / "registry.lock");
         return scratch;
       },
       "registry.lock: Is a directory"},
      {"every name for a damaged file taken",
       [](const std::filesystem::path& scratch) {
         const auto dir = scratch / "kinovaly";
         std::filesystem::create_directories(dir);
         test::WriteFileText(dir / "registry", "damaged\n");
         test::WriteFileText(dir / "registry.bad", "");
         // registry.bad and registry.bad.1 to registry.bad.99 are all taken, 100 names in all, so
         // the damaged store has nowhere to go.
         for (int i = 1; i < 100; ++i) {
           test::WriteFileText(dir / ("registry.bad." + std::to_string(i)), "");
         }
         return scratch;
       },
       "too many untrusted files"},
      {"our folder is a plain file",
       [](const std::filesystem::path& scratch) {
         test::WriteFileText(scratch / "kinovaly", "not a folder\n");
         return scratch;
       },
       "kinovaly is not a folder"},
      {"the configuration folder is a plain file",
       [](const std::filesystem::path& scratch) {
         // XDG_CONFIG_HOME itself is a plain file, so making config/kinovaly inside it fails with
         // "Not a directory".
         test::WriteFileText(scratch / "config", "not a folder\n");
         return scratch / "config";
       },
       "config/kinovaly: Not a directory"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const std::filesystem::path config = row.make(test::MakeScratchSubdir("cannot-create"));
    test::ScopedEnv env("XDG_CONFIG_HOME", config.c_str());
    testing::internal::CaptureStderr();
    Registry registry;
    EXPECT_FALSE(registry.OpenKey(SaverKey, true));
    const std::string said = testing::internal::GetCapturedStderr();
    // Every message starts with the same phrase, whatever the reason.
    EXPECT_NE(said.find("kinovaly: the settings key"), std::string::npos) << said;
    EXPECT_NE(said.find(row.reason), std::string::npos) << said;
  }
}

} // namespace
} // namespace kinovaly
