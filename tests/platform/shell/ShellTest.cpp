// Opening links: which texts are opened and how, with a fake opener, and the real starter
// with a fake xdg-open on PATH that records its arguments.

#include "platform/shell/Shell.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace kinovaly {
namespace {

// The fake starter records each command instead of running it; OpenLink returns true only for
// texts it hands on.
TEST(Shell, OnlyWebAndMailLinksAreOpened) {
  // The row with the lone byte 0xE9 expects it passed on as the UTF-8 pair C3 A9, with this
  // variable unset.
  test::ScopedEnv codePage("KINOVALY_CODEPAGE", nullptr);
  struct Case {
    const char* text;
    std::optional<std::string> opened;
  };
  const std::vector<Case> cases = {
      {"http://example.org/a?b=c&d", "http://example.org/a?b=c&d"},
      {"HTTPS://example.org", "HTTPS://example.org"},
      {"mailto:author@example.org", "mailto:author@example.org"},
      {"www.example.org", "http://www.example.org"},
      {"  http://example.org  ", "http://example.org"},
      {"http://example.org/caf\xE9", "http://example.org/caf\xC3\xA9"},
      {"file:///etc/passwd", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"/usr/bin/xterm", std::nullopt},
      {"-h", std::nullopt},
      {"example.org", std::nullopt},
      {"http://example.org\nsecond line", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::vector<std::string>> started;
    ScopedProgramStarter fake([&](const std::vector<std::string>& argv) {
      started.push_back(argv);
      return true;
    });
    EXPECT_EQ(OpenLink(c.text), c.opened.has_value());
    if (c.opened) {
      EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"xdg-open", *c.opened}}));
    } else {
      EXPECT_TRUE(started.empty());
    }
  }
}

// A fake xdg-open that writes its arguments, one per line, then waits until it is let go.
class FakeOpener {
public:
  // Puts the scratch folder first on PATH, so xdg-open resolves to the script. The script writes
  // .args.part and then renames it to .args, so a reader never sees half a list; it waits up to
  // 200 × 0.05 s for .go, then touches .done.
  FakeOpener()
      : dir_(test::MakeScratchSubdir("fake-opener")),
        path_("PATH", (dir_.string() + ":" + std::getenv("PATH")).c_str()) {
    test::WriteFileText(
        dir_ / "xdg-open",
        "#!/bin/sh\n"
        "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.part\"\n"
        "mv \"$0.args.part\" \"$0.args\"\n"
        "i=0; while [ ! -e \"$0.go\" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n"
        "touch \"$0.done\"\n");
    // owner_all gives the owner execute permission, which running the script needs.
    std::filesystem::permissions(dir_ / "xdg-open", std::filesystem::perms::owner_all);
  }
  std::filesystem::path File(const char* suffix) const {
    return dir_ / (std::string("xdg-open") + suffix);
  }
  // Polls up to 200 times 50 ms, about 10 s, and reports whether the file exists at the end.
  bool WaitFor(const char* suffix) const {
    for (int i = 0; i < 200 && !std::filesystem::exists(File(suffix)); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::filesystem::exists(File(suffix));
  }

private:
  // dir_ is declared before path_, so it is set up first; path_'s initializer reads dir_.
  std::filesystem::path dir_;
  test::ScopedEnv path_;
};

TEST(Shell, TheOpenerGetsTheLinkAsOneArgumentWithoutAShellAndIsNotAwaited) {
  FakeOpener opener;
  // Were a shell to read this link, $(touch pwned) would create a file in the working folder;
  // quotes, backticks and * must reach the opener unchanged.
  const std::string link = "http://example.org/$(touch pwned);x=`id` 'quoted' \"*\"";
  ASSERT_TRUE(OpenLink(link));
  // OpenLink returned while the opener still waits to be let go.
  ASSERT_TRUE(opener.WaitFor(".args"));
  // .done cannot exist yet, since the script is still waiting for .go, so OpenLink returned
  // without waiting for it.
  EXPECT_FALSE(std::filesystem::exists(opener.File(".done")));
  std::ifstream args(opener.File(".args"));
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(args, line)) {
    lines.push_back(line);
  }
  // One line means the whole link came as a single argument.
  EXPECT_EQ(lines, (std::vector<std::string>{link}));
  test::WriteFileText(opener.File(".go"), "");
  EXPECT_TRUE(opener.WaitFor(".done"));
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

// PATH holds only an empty folder, so no xdg-open is found and OpenLink returns false.
TEST(Shell, AMissingOpenerIsReportedNotAwaited) {
  const std::filesystem::path empty = test::MakeScratchSubdir("no-opener");
  test::ScopedEnv path("PATH", empty.c_str());
  EXPECT_FALSE(OpenLink("http://example.org"));
}

} // namespace
} // namespace kinovaly
