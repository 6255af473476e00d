/*
 * Tests the host's command-line handling. TakeCommandLine moves the player's own options (--saver,
 * the window to draw into, --windowed, --fps, --help) out of the argument list. Their results go
 * into the shared Host() state and the returned PlayerOptions. ClassifyCommandLine then sets
 * Host().RunMode from OwnPath's extension and what is left of the arguments, so the tests always
 * take before they classify. A command line that cannot be followed throws ECommandLineError,
 * whose text names the problem. Every test works on the global Host() state set up by the HostTest
 * fixture.
 */
#include "host/CommandLine.h"

#include "HostTestSupport.h"

#include <gmock/gmock.h>

#include <unistd.h>

namespace kinovaly {
namespace {

using CommandLineTest = test::HostTest;

// The cases show the rule. With no matching switch, a name ending in ".exe" in any letter case
// gives demo and any other name gives config. Only the first argument counts, its first two
// characters compared without case, so "/S:123" is still a saver switch. A lone "s", "/", "/x" or
// an empty first argument falls back to the extension.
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
    // Preset to a mode that most cases do not expect, so a call that left RunMode alone would fail
    // them.
    Host().RunMode = rmFullScreenTest;
    ClassifyCommandLine();
    EXPECT_EQ(Host().RunMode, c.expected);
  }
}

// --saver takes the next argument as OwnPath and removes both, wherever the pair stands, and the
// other arguments stay in their order.
TEST_F(CommandLineTest, TheSaverOptionIsTakenOutBeforeTheModeIsChosen) {
  const std::vector<std::string> saverRun = {"--saver", "/savers/Aquarium.scr", "/s"};
  TakeCommandLine(saverRun);
  EXPECT_EQ(Host().OwnPath, "/savers/Aquarium.scr");
  EXPECT_EQ(Host().Arguments, std::vector<std::string>{"/s"});
  ClassifyCommandLine();
  EXPECT_EQ(Host().RunMode, rmSaver);

  // With nothing after the path, Arguments is empty, and a ".exe" name then gives demo.
  const std::vector<std::string> demo = {"--saver", "/savers/Aquarium.exe"};
  TakeCommandLine(demo);
  EXPECT_TRUE(Host().Arguments.empty());
  ClassifyCommandLine();
  EXPECT_EQ(Host().RunMode, rmDemo);

  const std::vector<std::string> after = {"/p", "1234", "--saver", "relative/Aquarium.scr"};
  TakeCommandLine(after);
  EXPECT_EQ(Host().Arguments, (std::vector<std::string>{"/p", "1234"}));
  // If getcwd fails, the test stops here rather than comparing against an unfilled buffer.
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(Host().OwnPath, std::string(cwd) + "/relative/Aquarium.scr")
      << "a relative name is taken from the current directory";
}

// What the Linux options give: the window to draw into, the window size, the period, and
// what is left for the original switches.
TEST_F(CommandLineTest, TheLinuxOptionsAreTakenOutWhereverTheyStand) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    // Stands for the XSCREENSAVER_WINDOW variable, passed as TakeCommandLine's second argument;
    // nullptr means it is unset.
    const char* xscreensaverWindow;
    std::vector<std::string> rest;
    std::optional<ForeignWindowTarget> drawInto;
    std::optional<TSize> windowed;
    std::optional<std::int32_t> timerInterval;
    bool help;
    TRunMode mode;
  };
  // The root window target: Root set and Id 0.
  const ForeignWindowTarget root{true, 0};
  const Case cases[] = {
      {"no option", {"/s"}, nullptr, {"/s"}, {}, {}, {}, false, rmSaver},
      {"root", {"--root"}, nullptr, {}, root, {}, {}, false, rmSaver},
      {"decimal id",
       {"--window-id", "4194305"},
       nullptr,
       {},
       {{false, 4194305}},
       {},
       {},
       false,
       rmSaver},
      {"root, xscreensaver's spelling", {"-root"}, nullptr, {}, root, {}, {}, false, rmSaver},
      {"id, xscreensaver's spelling",
       {"-window-id", "0x400001"},
       nullptr,
       {},
       {{false, 0x400001}},
       {},
       {},
       false,
       rmSaver},
      {"hex id",
       {"--window-id", "0x400001"},
       nullptr,
       {},
       {{false, 0x400001}},
       {},
       {},
       false,
       rmSaver},
      {"xscreensaver's variable",
       {},
       "0x1E00007",
       {},
       {{false, 0x1E00007}},
       {},
       {},
       false,
       rmSaver},
      {"the variable names the window --root draws into",
       {"--root"},
       "0x1E00007",
       {},
       {{false, 0x1E00007}},
       {},
       {},
       false,
       rmSaver},
      {"an id given wins over --root",
       {"-root", "-window-id", "77"},
       nullptr,
       {},
       {{false, 77}},
       {},
       {},
       false,
       rmSaver},
      {"an id given wins over the variable",
       {"--window-id", "77"},
       "0x1E00007",
       {},
       {{false, 77}},
       {},
       {},
       false,
       rmSaver},
      {"windowed demo",
       {"--windowed", "800x600"},
       nullptr,
       {},
       {},
       TSize{800, 600},
       {},
       false,
       rmDemo},
      {"windowed, upper-case X",
       {"sp", "--windowed", "320X200"},
       nullptr,
       {"sp"},
       {},
       TSize{320, 200},
       {},
       false,
       rmFullScreenTest},
      {"20 frames a second", {"--fps", "20", "/s"}, nullptr, {"/s"}, {}, {}, 50, false, rmSaver},
      {"16 frames a second: 62.5 ms, halves to even",
       {"--fps", "16"},
       nullptr,
       {},
       {},
       {},
       62,
       false,
       rmDemo},
      {"the slowest", {"--fps", "1"}, nullptr, {}, {}, {}, 1000, false, rmDemo},
      {"the fastest", {"--fps", "100"}, nullptr, {}, {}, {}, 10, false, rmDemo},
      {"help", {"/c", "--help"}, nullptr, {"/c"}, {}, {}, {}, true, rmConfig},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for each case, so that Hack, the timer override or arguments from one case cannot
    // carry into the next.
    Host() = HostState{};
    // Every case starts from an ".exe" saver path, so cases with no switch left, such as the --fps
    // ones, classify as demo.
    std::vector<std::string> arguments = {"--saver", "/savers/Aquarium.exe"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    // A window id given with --window-id beats both --root and the variable. The variable in turn
    // replaces --root's root target with its own window.
    const PlayerOptions options = TakeCommandLine(arguments, c.xscreensaverWindow);
    EXPECT_EQ(Host().OwnPath, "/savers/Aquarium.exe");
    EXPECT_EQ(Host().Arguments, c.rest);
    ASSERT_EQ(options.DrawInto.has_value(), c.drawInto.has_value());
    if (c.drawInto) {
      EXPECT_EQ(options.DrawInto->Root, c.drawInto->Root);
      EXPECT_EQ(options.DrawInto->Id, c.drawInto->Id);
    }
    // Hack is set exactly when a window to draw into was chosen, by option or by variable.
    EXPECT_EQ(Host().Hack, c.drawInto.has_value());
    EXPECT_EQ(options.Windowed, c.windowed);
    // The override is 1000 divided by the fps value: 20 gives 50, and 16 gives 62.5, rounded half
    // to even to 62.
    EXPECT_EQ(Host().TimerIntervalOverride, c.timerInterval);
    EXPECT_EQ(options.Help, c.help);
    ClassifyCommandLine();
    EXPECT_EQ(Host().RunMode, c.mode);
  }
}

// Each case must throw. ADD_FAILURE marks a call that returned, and only a substring of the
// message is checked. Besides malformed numbers and sizes, the cases reject --windowed together
// with --root, a preview or config switch combined with drawing into a window, and unknown
// options.
TEST_F(CommandLineTest, AnOptionThatCannotBeFollowedSaysWhy) {
  const struct {
    std::vector<std::string> arguments;
    const char* xscreensaverWindow;
    const char* says;
  } cases[] = {
      {{"/s", "--saver"}, nullptr, "--saver needs a value"},
      {{"--saver", ""}, nullptr, "--saver needs the name of a saver file"},
      {{"--window-id"}, nullptr, "--window-id needs a value"},
      {{"--window-id", "0"}, nullptr, "not '0'"},
      {{"--window-id", "-5"}, nullptr, "not '-5'"},
      {{"--window-id", " 12"}, nullptr, "not ' 12'"},
      {{"--window-id", "12abc"}, nullptr, "not '12abc'"},
      {{"--window-id", "0x"}, nullptr, "not '0x'"},
      {{"--window-id", "4294967296"}, nullptr, "not '4294967296'"},
      {{}, "window", "XSCREENSAVER_WINDOW does not hold an X window id: 'window'"},
      {{"--windowed", "800"}, nullptr, "not '800'"},
      {{"--windowed", "800x"}, nullptr, "not '800x'"},
      {{"--windowed", "0x600"}, nullptr, "not '0x600'"},
      {{"--windowed", "+800x600"}, nullptr, "not '+800x600'"},
      {{"--windowed", "16385x600"}, nullptr, "not '16385x600'"},
      {{"--windowed", "800x600", "--root"}, nullptr, "--windowed cannot be used"},
      {{"--fps", "0"}, nullptr, "from 1 to 100, not '0'"},
      {{"--fps", "101"}, nullptr, "not '101'"},
      {{"--fps", "2.5"}, nullptr, "not '2.5'"},
      {{"--root", "/p", "1234"}, nullptr, "leave out '/p'"},
      {{"/c"}, "0x1E00007", "leave out '/c'"},
      {{"--speed", "3"}, nullptr, "unknown option '--speed'"},
  };
  for (const auto& c : cases) {
    std::string arguments;
    for (const auto& a : c.arguments) {
      arguments += " '" + a + "'";
    }
    SCOPED_TRACE(arguments);
    try {
      TakeCommandLine(c.arguments, c.xscreensaverWindow);
      ADD_FAILURE() << "taken";
    } catch (const ECommandLineError& error) {
      EXPECT_THAT(error.what(), testing::HasSubstr(c.says));
    }
  }
}

// Without --saver, OwnPath becomes the absolute path of the running test binary, checked against
// /proc/self/exe, and all arguments are kept.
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
