#include "host/CommandLine.h"

#include "HostTestSupport.h"

#include <unistd.h>

namespace kinovaly {
namespace {

using CommandLineTest = test::HostTest;

TEST_F(CommandLineTest, TheRunModeComesFromTheExtensionAndTheFirstTwoCharacters) {
  const struct {
    const char* ownPath;
    std::vector<std::string> arguments;
    TRunMode expected;
  } cases[] = {
      {"/savers/SAVER.EXE", {}, rmDemo},
      {"/savers/saver.exe", {}, rmDemo},
      {"/savers/saver.eXe", {"x"}, rmDemo},
      {"/savers/SAVER.SCR", {}, rmConfig},
      {"/savers/saver", {}, rmConfig},
      {"/savers.exe/saver", {}, rmConfig},
      {"/savers/saver.exe.bak", {}, rmConfig},
      {"/savers/saver.exe", {"/s"}, rmSaver},
      {"/savers/saver.scr", {"-S"}, rmSaver},
      {"/savers/saver.scr", {"/S:123"}, rmSaver},
      {"/savers/saver.scr", {"/p", "1234"}, rmPreview},
      {"/savers/saver.exe", {"-P"}, rmPreview},
      {"/savers/saver.exe", {"/c:1234"}, rmConfig},
      {"/savers/saver.exe", {"-c"}, rmConfig},
      {"/savers/saver.scr", {"pr"}, rmConfigNoSave},
      {"/savers/saver.scr", {"PRx"}, rmConfigNoSave},
      {"/savers/saver.scr", {"/a", "1234"}, rmChangePassword},
      {"/savers/saver.scr", {"-A"}, rmChangePassword},
      {"/savers/saver.scr", {"sp"}, rmFullScreenTest},
      {"/savers/saver.exe", {"/"}, rmDemo},
      {"/savers/saver.scr", {"s"}, rmConfig},
      {"/savers/saver.exe", {"/x"}, rmDemo},
      {"/savers/saver.exe", {"", "/s"}, rmDemo},
      {"/savers/saver.exe", {"x/s"}, rmDemo},
  };
  for (const auto& c : cases) {
    std::string arguments;
    for (const auto& a : c.arguments) {
      arguments += " '" + a + "'";
    }
    SCOPED_TRACE(std::string(c.ownPath) + arguments);
    Host().OwnPath = c.ownPath;
    Host().Arguments = c.arguments;
    Host().RunMode = rmFullScreenTest;
    ClassifyCommandLine();
    EXPECT_EQ(Host().RunMode, c.expected);
  }
}

TEST_F(CommandLineTest, TheSaverOptionIsTakenOutBeforeTheModeIsChosen) {
  const std::vector<std::string> saverRun = {"--saver", "/savers/Aquarium.scr", "/s"};
  TakeCommandLine(saverRun);
  EXPECT_EQ(Host().OwnPath, "/savers/Aquarium.scr");
  EXPECT_EQ(Host().Arguments, std::vector<std::string>{"/s"});
  ClassifyCommandLine();
  EXPECT_EQ(Host().RunMode, rmSaver);

  const std::vector<std::string> demo = {"--saver", "/savers/Aquarium.exe"};
  TakeCommandLine(demo);
  EXPECT_TRUE(Host().Arguments.empty());
  ClassifyCommandLine();
  EXPECT_EQ(Host().RunMode, rmDemo);

  const std::vector<std::string> after = {"/p", "1234", "--saver", "relative/Aquarium.scr"};
  TakeCommandLine(after);
  EXPECT_EQ(Host().Arguments, (std::vector<std::string>{"/p", "1234"}));
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(Host().OwnPath, std::string(cwd) + "/relative/Aquarium.scr")
      << "a relative name is taken from the current directory";

  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"/s", "--saver"}, std::vector<std::string>{"--saver", ""}}) {
    EXPECT_THROW(TakeCommandLine(wrong), ECommandLineError);
  }
}

TEST_F(CommandLineTest, WithoutTheSaverOptionThePlayerPlaysItsOwnFile) {
  const std::vector<std::string> arguments = {"/s"};
  TakeCommandLine(arguments);
  const std::filesystem::path own = Host().OwnPath;
  EXPECT_TRUE(own.is_absolute()) << own;
  EXPECT_EQ(own.filename(), "host_tests");
  EXPECT_TRUE(std::filesystem::equivalent(own, "/proc/self/exe"));
  EXPECT_EQ(Host().Arguments, arguments);
}

} // namespace
} // namespace kinovaly
