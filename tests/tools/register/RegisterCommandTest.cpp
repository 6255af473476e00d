// kinovaly-tool register and unregister against a home folder made for the test: the copy,
// the entry in an ~/.xscreensaver full of other settings (kept byte for byte), the theme file,
// a second registration that changes nothing, and unregister removing exactly what register
// added.

#include "tools/register/RegisterCommand.h"

#include "platform/core/FileStream.h"
#include "support/TestSupport.h"
#include "tools/pack/SaverFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace kinovaly {
namespace {

namespace fs = std::filesystem;

// A settings file as xscreensaver's settings program writes it, with a comment and a setting
// added by hand.
const std::string Settings =
    "# XScreenSaver Preferences File\n"
    "# Written by xscreensaver-settings 6.06 for ann on Mon Mar  4 10:12:03 2024.\n"
    "# https://www.jwz.org/xscreensaver/\n"
    "\n"
    "timeout:\t0:10:00\n"
    "cycle:\t\t0:10:00\n"
    "lock:\t\tTrue\n"
    "lockTimeout:\t0:00:00\n"
    "passwdTimeout:\t0:00:30\n"
    "visualID:\tdefault\n"
    "installColormap: True\n"
    "verbose:\tFalse\n"
    "splash:\t\tTrue\n"
    "splashDuration:\t0:00:05\n"
    "demoCommand:\txscreensaver-settings\n"
    "nice:\t\t10\n"
    "fade:\t\tTrue\n"
    "unfade:\t\tTrue\n"
    "fadeSeconds:\t0:00:03\n"
    "ignoreUninstalledPrograms:False\n"
    "font:\t\t*-medium-r-*-140-*-m-*\n"
    "dpmsEnabled:\tFalse\n"
    "dpmsQuickOff:\tFalse\n"
    "grabDesktopImages:   True\n"
    "chooseRandomImages: False\n"
    "imageDirectory:\t\n"
    "mode:\t\tone\n"
    "selected:\t2\n"
    "textMode:\tdate\n"
    "textLiteral:\tXScreenSaver\n"
    "textProgram:\tfortune\n"
    "textURL:\thttps://en.wikipedia.org/w/index.php?title=Special:NewPages&feed=rss\n"
    "! my own note: keep the lock on\n"
    "\n"
    "programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
    "\t\t\t\tattraction --root\t\t\t    \\n\\\n"
    "  \"Qix (solid)\" \tqix --root --solid --segments 100\t    \\n\\\n"
    "-\t\t\t\tflame --root\t\t\t\t    \\n\\\n"
    "\n"
    "\n"
    "pointerHysteresis: 10\n"
    "authWarningSlack: 20\n";

// Drives the register and unregister commands in-process, inside a scratch home folder with HOME
// set to it and XDG_DATA_HOME unset. Command runs either command function with string streams and
// collects status and text into a CommandRun. Snapshot records every file's bytes and change time,
// so a test can prove that a failed or repeated call touched nothing. ExecArguments reads the
// theme file's Exec line as a desktop environment would, and a shell run of the stub player checks
// the settings entry. Settings is a full, hand-edited settings file that must come back byte for
// byte after unregister.
struct CommandRun {
  int Status = 0;
  std::string Out, Err;
};

// The command functions take arguments without a program name and write to the given streams, so a
// test sees their status and text without starting a process.
CommandRun Command(int (*run)(std::span<const std::string>, std::ostream&, std::ostream&),
                   const std::vector<std::string>& args) {
  std::ostringstream out, err;
  CommandRun result;
  result.Status = run(args, out, err);
  result.Out = out.str();
  result.Err = err.str();
  return result;
}

std::string ReadText(const fs::path& path) {
  const auto bytes = test::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Every file below a folder with its bytes and time of change.
std::map<std::string, std::pair<std::string, fs::file_time_type>> Snapshot(const fs::path& dir) {
  // Keys are paths relative to the folder, so two snapshots of the same folder compare equal only
  // if the same files exist with the same bytes and the same change times.
  std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), dir).string()] = {ReadText(entry.path()),
                                                         entry.last_write_time()};
    }
  }
  return files;
}

// The program and arguments of a theme file's Exec value, read by the desktop entry rules:
// the value's escapes first, then words split at spaces, double quotes holding spaces and
// escaping ", `, $ and \ with a backslash, and %% standing for %.
std::vector<std::string> ExecArguments(const std::string& value) {
  std::string text;
  // The first pass undoes the value's escapes. "\s", "\n" and "\t" become space, newline and tab,
  // any other escaped character stands for itself ("\\\\" gives "\\"), and a backslash at the very
  // end is kept.
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      text += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next;
    } else {
      text += value[i];
    }
  }
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, inWord = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Inside quotes a backslash takes the next character literally, so "\"" adds a quote to the
    // word instead of closing the quotes.
    if (quoted && c == '\\' && i + 1 < text.size()) {
      word += text[++i];
    } else if (c == '"') {
      // A quote marks the word as started, so a pair of quotes with nothing between them still
      // produces an empty word.
      quoted = !quoted;
      inWord = true;
    } else if (c == ' ' && !quoted) {
      if (inWord) {
        words.push_back(word);
      }
      word.clear();
      inWord = false;
    } else if (c == '%' && i + 1 < text.size() && text[i + 1] == '%') {
      word += text[++i];
      inWord = true;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) {
    words.push_back(word);
  }
  return words;
}

class RegisterCommandTest : public testing::Test {
protected:
  // Each test gets its own scratch root holding the home folder, the stub player and the saver
  // file.
  void SetUp() override {
    root_ = test::MakeScratchSubdir("register");
    // Characters that the shell, the settings file and a theme file each quote their own way.
    home_ = root_ / "home of ann's $HOME \\ 50%";
    fs::create_directories(home_);
    // The expected location of copies and theme files when XDG_DATA_HOME is unset, which
    // dataVariable_ arranges.
    data_ = home_ / ".local" / "share";
    // A stand-in for the player that writes down how it was started.
    player_ = root_ / "bin" / "kinovaly";
    fs::create_directories(player_.parent_path());
    // The stub prints each argument in brackets, one per line, so a test can see exactly how a
    // shell split the command.
    test::WriteFileText(player_, "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done\n");
    // owner_all includes execute permission, which the shell needs to start the stub.
    fs::permissions(player_, fs::perms::owner_all);
    saver_ = root_ / "Aquarium.scr";
    WriteSaver(saver_, 40);
    // Kept in an optional so it can be created only once home_ is known.
    homeVariable_.emplace("HOME", home_.c_str());
  }

  // The interval is the only thing that differs, so savers written with 40, 60 or 80 have
  // different bytes; the newer-file test relies on this.
  static void WriteSaver(const fs::path& path, std::int32_t interval) {
    SaverDescription saver;
    saver.Scene.TimerInterval = interval;
    test::WriteFileBytes(
        path,
        BuildSaverFile(saver, std::span(reinterpret_cast<const std::uint8_t*>(PlayerStub.data()),
                                        PlayerStub.size())));
  }

  // Every call through this helper adds "--player" with the stub's path, so the entries written
  // name the stub.
  CommandRun Register(std::vector<std::string> args) {
    args.push_back("--player");
    args.push_back(player_.string());
    return Command(RunRegisterCommand, args);
  }
  CommandRun Unregister(const std::string& name) { return Command(RunUnregisterCommand, {name}); }

  // Where register keeps its copy of a saver, under the data folder.
  fs::path Copy(const std::string& name) const {
    return data_ / "kinovaly" / "savers" / (name + ".scr");
  }
  fs::path Theme(const std::string& name) const {
    return data_ / "applications" / "screensavers" / (name + ".desktop");
  }

  fs::path root_, home_, data_, player_, saver_;
  std::optional<test::ScopedEnv> homeVariable_;
  test::ScopedEnv dataVariable_{"XDG_DATA_HOME", nullptr};
};

TEST_F(RegisterCommandTest, RegisterAddsOneLineAndUnregisterRestoresTheSettingsByteForByte) {
  test::WriteFileText(home_ / ".xscreensaver", Settings);
  ::chmod((home_ / ".xscreensaver").c_str(), 0600);

  const CommandRun registered = Register({saver_.string()});
  ASSERT_EQ(registered.Status, 0) << registered.Err;
  // The settings list already has five programs (maze, superquadrics, attraction, qix, flame), so
  // the new one is number 6.
  EXPECT_NE(registered.Out.find("Aquarium: it is number 6 there: `xscreensaver-command -select 6`"),
            std::string::npos)
      << registered.Out;

  // One line more, after the last entry; every other line as it was.
  // The copy's path in single quotes, its own quote ended and escaped, backslashes doubled
  // for the settings file.
  std::string quotedCopy = "'";
  for (const char c : Copy("Aquarium").string()) {
    quotedCopy += c == '\''   ? std::string("'\\\\''")
                  : c == '\\' ? std::string("\\\\")
                              : std::string(1, c);
  }
  quotedCopy += "'";
  const std::string entry =
      "  \"Aquarium\"  " + player_.string() + " --saver " + quotedCopy + " --root \\n\\\n";
  std::string expected = Settings;
  // Inserted just after the last entry's line, before the two blank lines that end the list.
  expected.insert(expected.find("\n\n\npointerHysteresis") + 1, entry);
  EXPECT_EQ(ReadText(home_ / ".xscreensaver"), expected);
  EXPECT_EQ(fs::status(home_ / ".xscreensaver").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write)
      << "the settings keep their permissions";
  // The backup holds the file exactly as it was before register changed it.
  EXPECT_EQ(ReadText(home_ / ".xscreensaver.kinovaly-backup"), Settings);
  EXPECT_EQ(test::ReadFileBytes(Copy("Aquarium")), test::ReadFileBytes(saver_));
  const std::string theme = ReadText(Theme("Aquarium"));
  EXPECT_NE(theme.find("\nName=Aquarium\n"), std::string::npos) << theme;
  const std::size_t exec = theme.find("\nExec=");
  ASSERT_NE(exec, std::string::npos) << theme;
  // Exec's value runs from after "\nExec=" (six characters) to the end of that line.
  EXPECT_EQ(
      ExecArguments(theme.substr(exec + 6, theme.find('\n', exec + 1) - exec - 6)),
      (std::vector<std::string>{player_.string(), "--saver", Copy("Aquarium").string(), "--root"}))
      << theme;

  // The entry's command, as the shell that xscreensaver starts it with reads it.
  const fs::path args = root_ / "args.txt";
  // Takes the command from the player's path up to the " \n" that ends the entry.
  std::string command = entry.substr(entry.find(player_.string()));
  command = command.substr(0, command.find(" \\n"));
  std::string unescaped;
  // Undoes the settings file's backslash doubling: a backslash is kept and the character after it
  // skipped, so "\\" becomes "\".
  for (std::size_t i = 0; i < command.size(); ++i) {
    unescaped += command[i];
    i += command[i] == '\\' ? 1 : 0;
  }
  // exec makes the shell run the stub in its own place; the stub's output goes to args.txt.
  ASSERT_EQ(test::RunProgram({"/bin/sh", "-c", "exec " + unescaped}, args), 0);
  EXPECT_EQ(ReadText(args), "[--saver]\n[" + Copy("Aquarium").string() + "]\n[--root]\n");

  // A second time: nothing changes, not even a file's time.
  const auto before = Snapshot(home_);
  const CommandRun again = Register({saver_.string()});
  ASSERT_EQ(again.Status, 0) << again.Err;
  EXPECT_EQ(again.Out, "Aquarium: already registered as it is; nothing changed\n");
  // Comparing change times as well proves that the second register did not even rewrite identical
  // content.
  EXPECT_EQ(Snapshot(home_), before);

  const CommandRun removed = Unregister("Aquarium");
  ASSERT_EQ(removed.Status, 0) << removed.Err;
  EXPECT_EQ(ReadText(home_ / ".xscreensaver"), Settings);
  EXPECT_FALSE(fs::exists(Copy("Aquarium")));
  EXPECT_FALSE(fs::exists(Theme("Aquarium")));

  const CommandRun none = Unregister("Aquarium");
  // Unregistering a name that is not registered gives status 1 and leaves the settings as they
  // are.
  EXPECT_EQ(none.Status, 1);
  EXPECT_NE(none.Err.find("no saver file is registered as Aquarium"), std::string::npos);
  EXPECT_EQ(ReadText(home_ / ".xscreensaver"), Settings);
}

TEST_F(RegisterCommandTest, WithoutSettingsRegisterMakesThemAndUnregisterRemovesThemAgain) {
  // No settings file exists, so register has to create one with a programs list containing the
  // entry.
  ASSERT_EQ(Register({saver_.string(), "--name", "Sea_2"}).Status, 0);
  const std::string made = ReadText(home_ / ".xscreensaver");
  EXPECT_NE(made.find("\nprograms:"), std::string::npos) << made;
  EXPECT_NE(made.find("\"Sea_2\""), std::string::npos) << made;
  EXPECT_TRUE(fs::exists(Copy("Sea_2")));

  // A second saver, then the first goes: the file stays with the second.
  const fs::path other = root_ / "Other.scr";
  WriteSaver(other, 60);
  ASSERT_EQ(Register({other.string()}).Status, 0);
  ASSERT_EQ(Unregister("Sea_2").Status, 0);
  const std::string left = ReadText(home_ / ".xscreensaver");
  EXPECT_EQ(left.find("Sea_2"), std::string::npos) << left;
  EXPECT_NE(left.find("\"Other\""), std::string::npos) << left;
  EXPECT_TRUE(fs::exists(Copy("Other")));

  ASSERT_EQ(Unregister("Other").Status, 0);
  // Once the last entry is gone, the settings file register made no longer exists, while the copy
  // and theme folders stay behind empty.
  EXPECT_FALSE(fs::exists(home_ / ".xscreensaver"));
  EXPECT_TRUE(fs::is_empty(data_ / "kinovaly" / "savers"));
  EXPECT_TRUE(fs::is_empty(data_ / "applications" / "screensavers"));
}

// The settings may be a link into the user's own collection of such files: it stays a link.
TEST_F(RegisterCommandTest, ALinkToTheSettingsStaysALink) {
  fs::create_directories(home_ / "dotfiles");
  test::WriteFileText(home_ / "dotfiles" / "xscreensaver", Settings);
  fs::create_symlink(home_ / "dotfiles" / "xscreensaver", home_ / ".xscreensaver");
  ASSERT_EQ(Register({saver_.string()}).Status, 0);
  // The link itself must survive, and the entry has to appear in the file it points to.
  EXPECT_TRUE(fs::is_symlink(home_ / ".xscreensaver"));
  EXPECT_NE(ReadText(home_ / "dotfiles" / "xscreensaver").find("\"Aquarium\""), std::string::npos);
  ASSERT_EQ(Unregister("Aquarium").Status, 0);
  EXPECT_EQ(ReadText(home_ / "dotfiles" / "xscreensaver"), Settings);
}

TEST_F(RegisterCommandTest, ANewerFileUnderTheSameNameReplacesTheCopyAndKeepsOneEntry) {
  test::WriteFileText(home_ / ".xscreensaver", Settings);
  ASSERT_EQ(Register({saver_.string()}).Status, 0);
  const std::string first = ReadText(home_ / ".xscreensaver");
  WriteSaver(saver_, 80);
  const CommandRun again = Register({saver_.string()});
  ASSERT_EQ(again.Status, 0);
  // A changed saver under the same name is copied again while its entry stays as it was, so the
  // settings file is unchanged.
  EXPECT_NE(again.Out.find("copied"), std::string::npos) << again.Out;
  EXPECT_EQ(test::ReadFileBytes(Copy("Aquarium")), test::ReadFileBytes(saver_));
  EXPECT_EQ(ReadText(home_ / ".xscreensaver"), first);
}

TEST_F(RegisterCommandTest, XdgDataHomeChoosesWhereTheCopiesGo) {
  const fs::path data = root_ / "data";
  // With XDG_DATA_HOME set, copies and theme files go under it and nothing goes under the home
  // folder's default data folder.
  test::ScopedEnv xdg("XDG_DATA_HOME", data.c_str());
  ASSERT_EQ(Register({saver_.string()}).Status, 0);
  EXPECT_TRUE(fs::exists(data / "kinovaly" / "savers" / "Aquarium.scr"));
  EXPECT_TRUE(fs::exists(data / "applications" / "screensavers" / "Aquarium.desktop"));
  EXPECT_FALSE(fs::exists(Copy("Aquarium")));
}

TEST_F(RegisterCommandTest, WhatCannotBeRegisteredChangesNothing) {
  test::WriteFileText(home_ / ".xscreensaver", Settings);
  test::WriteFileText(root_ / "broken.scr", "not a saver file");
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    int Status;
  } cases[] = {
      {"a file that cannot be read", {(root_ / "broken.scr").string()}, 1},
      {"a missing file", {(root_ / "missing.scr").string()}, 1},
      {"a name with a folder", {saver_.string(), "--name", "../x"}, 2},
      {"a name with a space", {saver_.string(), "--name", "a b"}, 2},
      {"a hidden name", {saver_.string(), "--name", ".x"}, 2},
      {"a name like an option", {saver_.string(), "--name", "-x"}, 2},
      {"an empty name", {saver_.string(), "--name", ""}, 2},
      {"a name too long", {saver_.string(), "--name", std::string(65, 'a')}, 2},
      {"a player that is not there", {saver_.string(), "--player", "/nonexistent/kinovaly"}, 1},
  };
  const auto before = Snapshot(home_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Command(RunRegisterCommand, c.Args).Status, c.Status);
    // After each case the home folder, including the settings, must be unchanged in bytes and
    // change times.
    EXPECT_EQ(Snapshot(home_), before);
  }
  EXPECT_EQ(Command(RunUnregisterCommand, {"../x"}).Status, 2);
  EXPECT_EQ(Command(RunUnregisterCommand, {}).Status, 2);
}

TEST_F(RegisterCommandTest, TheDefaultNameComesFromTheFileName) {
  const fs::path odd = root_ / "-My Fish (2).scr";
  fs::copy_file(saver_, odd);
  ASSERT_EQ(Register({odd.string()}).Status, 0);
  // The default name "-My Fish (2)" loses its leading dash, and its space and brackets become
  // underscores: "My_Fish__2_".
  EXPECT_TRUE(fs::exists(Copy("My_Fish__2_")));
}

} // namespace
} // namespace kinovaly
