// The programs list of ~/.xscreensaver edited as text: an entry added at the end of the list
// in every shape the list comes in, replaced in its place, and removed again so that the file
// is what it was.

#include "tools/register/XScreenSaverPrograms.h"

#include <gtest/gtest.h>

namespace kinovaly {
namespace {

// Checks the text editing of the programs resource on its own, without touching files. AddProgram
// puts an entry for a saver at the end of the list, or replaces the entry already carrying the
// same marker, and reports the changed text, whether anything changed and the entry's position
// from 1. RemovePrograms deletes entries whose text holds the whole marker. Each case runs add, a
// second add, remove, a second remove and add again, so the two functions are checked against each
// other. ShellWord and ProgramsValueText quote a word first for the shell and then for the
// resource value.
constexpr std::string_view Marker = " --saver /s/Fish.scr ";
constexpr std::string_view Command = "/bin/kinovaly --saver /s/Fish.scr --root";

TEST(XScreenSaverPrograms, AnEntryGoesToTheEndOfTheListAndComesOutAgain) {
  const struct {
    const char* Name;
    std::string File;
    std::string Added;      // the file with the entry
    std::size_t Position;   // the entry's number in the list
    bool RemovedIsOriginal; // removing the entry gives back the file byte for byte
  } cases[] = {
      {"as xscreensaver writes it",
       "mode:\t\trandom\nprograms:\t\t\\\n\t\t\t\tmaze --root\t\\n\\\n- GL:\t\t\t\tsproingies "
       "--root\t\\n\\\n\nlock:\t\tFalse\n",
       "mode:\t\trandom\nprograms:\t\t\\\n\t\t\t\tmaze --root\t\\n\\\n- GL:\t\t\t\tsproingies "
       "--root\t\\n\\\n  \"Fish\"  /bin/kinovaly --saver /s/Fish.scr --root \\n\\\n\nlock:\t\t"
       "False\n",
       3, true},
      {"closed by the end of the file", "programs:\t\\\n  qix --root \\n\\\n",
       "programs:\t\\\n  qix --root \\n\\\n  \"Fish\"  /bin/kinovaly --saver /s/Fish.scr --root "
       "\\n\n",
       2, false},
      {"last entry closes the list",
       "*programs: \\\n  qix --root \\n\\\n  maze --root \\n\nfade: False\n",
       "*programs: \\\n  qix --root \\n\\\n  maze --root \\n\\\n  \"Fish\"  /bin/kinovaly --saver "
       "/s/Fish.scr --root \\n\nfade: False\n",
       3, true},
      {"last entry without a separator", "xscreensaver.programs: qix --root\nfade: False",
       "xscreensaver.programs: qix --root \\n\\\n  \"Fish\"  /bin/kinovaly --saver /s/Fish.scr "
       "--root \\n\nfade: False",
       2, false},
      {"an entry that runs over two lines", "programs: \\\n  qix \\\n  --root\\\n\n",
       "programs: \\\n  qix \\\n  --root\\\n\\n  \"Fish\"  /bin/kinovaly --saver /s/Fish.scr "
       "--root \\n\\\n\n",
       2, true},
      {"an empty list", "programs:\n",
       "programs:\\\n  \"Fish\"  /bin/kinovaly --saver /s/Fish.scr --root \\n\n", 1, true},
      {"no list", "! programs: a comment\nfade: False\n",
       "! programs: a comment\nfade: False\nprograms:\t\t\\\n  \"Fish\"  /bin/kinovaly --saver "
       "/s/Fish.scr --root \\n\\\n\n",
       1, false},
      {"an empty file", "",
       "programs:\t\t\\\n  \"Fish\"  /bin/kinovaly --saver /s/Fish.scr "
       "--root \\n\\\n\n",
       1, false},
      {"another resource that mentions programs: in its value",
       "textProgram: \\\n programs: fortune\nprograms: \\\n  qix --root \\n\\\n\n",
       "textProgram: \\\n programs: fortune\nprograms: \\\n  qix --root \\n\\\n  \"Fish\"  "
       "/bin/kinovaly --saver /s/Fish.scr --root \\n\\\n\n",
       2, true},
  };
  // Each case checks that adding twice changes nothing and keeps the position, that removing twice
  // changes nothing, and that adding to what is left gives the same text as the first add.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // In the first case the list holds maze and sproingies, so Fish becomes entry 3.
    const ProgramsEdit added = AddProgram(c.File, "Fish", Command, Marker);
    EXPECT_TRUE(added.Changed);
    EXPECT_EQ(added.Text, c.Added);
    EXPECT_EQ(added.Position, c.Position);

    const ProgramsEdit again = AddProgram(added.Text, "Fish", Command, Marker);
    EXPECT_FALSE(again.Changed) << "adding it twice";
    EXPECT_EQ(again.Text, added.Text);
    EXPECT_EQ(again.Position, c.Position);

    const ProgramsEdit removed = RemovePrograms(added.Text, Marker);
    EXPECT_TRUE(removed.Changed);
    // Cases marked false change the list's shape when adding: they add a missing separator, close
    // the list or create a programs resource. Removing the entry keeps that shape, so only the
    // later checks apply to them.
    if (c.RemovedIsOriginal) {
      EXPECT_EQ(removed.Text, c.File);
    }
    EXPECT_EQ(RemovePrograms(removed.Text, Marker).Changed, false);
    EXPECT_EQ(AddProgram(removed.Text, "Fish", Command, Marker).Text, added.Text)
        << "what is left takes the entry in the same way";
  }
}

TEST(XScreenSaverPrograms, TheEntryOfTheSameSaverIsReplacedInItsPlace) {
  const std::string file = "programs: \\\n  \"Fish\"  /old/kinovaly --saver /s/Fish.scr --root "
                           "\\n\\\n  qix --root \\n\\\n\n";
  // The old Fish entry has a different player path but the same marker, so it is replaced where it
  // stands and stays at position 1.
  const ProgramsEdit edit = AddProgram(file, "Fish", Command, Marker);
  EXPECT_TRUE(edit.Changed);
  EXPECT_EQ(edit.Text, "programs: \\\n  \"Fish\"  /bin/kinovaly --saver /s/Fish.scr --root "
                       "\\n\\\n  qix --root \\n\\\n\n");
  EXPECT_EQ(edit.Position, 1u);
  const ProgramsEdit other = AddProgram(file, "Fish2", "/bin/kinovaly --saver /s/Fish2.scr --root",
                                        " --saver /s/Fish2.scr ");
  // The Fish2 marker matches neither existing entry, so the new entry goes after old Fish and qix
  // as number 3 and leaves old Fish untouched.
  EXPECT_EQ(other.Position, 3u) << "another saver's entry is added";
  EXPECT_NE(other.Text.find("/old/kinovaly --saver /s/Fish.scr"), std::string::npos);
  // The partial marker ends in a space, but in the text "Fis" is followed by "h", so nothing
  // matches.
  EXPECT_EQ(RemovePrograms(file, " --saver /s/Fis ").Changed, false) << "a marker is whole";
}

TEST(XScreenSaverPrograms, WordsAreQuotedForTheShellAndTheResource) {
  EXPECT_EQ(ShellWord("/home/ann/.local/share/kinovaly/savers/Fish_2.scr"),
            "/home/ann/.local/share/kinovaly/savers/Fish_2.scr");
  // A word with a space is wrapped in single quotes, and a word without special characters is left
  // as it is.
  EXPECT_EQ(ShellWord("/home/ann smith/x"), "'/home/ann smith/x'");
  // A quote inside becomes '\'' (end quote, escaped quote, reopen), and "$" stays literal inside
  // single quotes.
  EXPECT_EQ(ShellWord("/home/o'neil/$x"), "'/home/o'\\''neil/$x'");
  EXPECT_EQ(ShellWord(""), "''");
  // ProgramsValueText doubles each backslash, so the shell's '\'' is stored as '\\'' in the
  // resource value.
  EXPECT_EQ(ProgramsValueText("'/a'\\''b'"), "'/a'\\\\''b'");
}

} // namespace
} // namespace kinovaly
