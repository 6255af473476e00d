#pragma once
// Editing the programs list in xscreensaver's settings file (~/.xscreensaver) as text, so that
// every other line stays as it was, byte for byte.
//
// The file holds X resources: "name: value" lines, where a line ending in a backslash goes on
// in the next one. The programs value holds one command per entry, entries separated by the
// escape \n; xscreensaver writes one entry per line, each ending in "\n\", and closes the value
// with an empty line. An entry may start with a name in double quotes, which the settings
// show. Within the value a backslash is itself escaped as "\\".

#include <cstddef>
#include <string>
#include <string_view>

namespace kinovaly {

// Quotes a word for the shell that xscreensaver runs an entry's command with: as it is when it
// holds only characters the shell leaves alone, else in single quotes.
std::string ShellWord(std::string_view word);

// A command line as an entry of the programs value: backslashes escaped.
std::string ProgramsValueText(std::string_view command);

struct ProgramsEdit {
  std::string Text;         // the whole file after the edit
  bool Changed = false;     // Text differs from the file given
  std::size_t Position = 0; // the entry's number in the list (from 1), after AddProgram
};

// Adds the entry `"label"  command` at the end of the programs list, or replaces the entry
// whose line holds `marker` (which identifies the entry as ours) when it differs, or changes
// nothing when it is there already. Without a programs list the file gets one holding the
// entry. Only the line that closes the list may change besides the lines added.
ProgramsEdit AddProgram(std::string_view file, std::string_view label, std::string_view command,
                        std::string_view marker);

// Removes every entry of the programs list whose line holds `marker`; Changed is false when
// there is none.
ProgramsEdit RemovePrograms(std::string_view file, std::string_view marker);

} // namespace kinovaly
