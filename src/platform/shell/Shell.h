#pragma once
// Opening links, in place of the platform shell's "Open" verb. Only web and mail links are
// opened: texts that begin with "http:", "https:" or "mailto:", and names that begin with
// "www.", which open as "http://" and the name. The desktop's opener (xdg-open) is started
// without a shell, with the link as its one argument, and runs on its own: nothing waits for
// it or looks at its result.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kinovaly {

// The argument vector that opens a link text (in the ANSI code page; blanks around it do not
// count), or nothing for a text that is no web or mail link or holds a control character.
std::optional<std::vector<std::string>> LinkCommand(std::string_view text);

// Opens the link in the background; false when the text was refused or the opener could not
// be started (the reason goes to standard error). Never waits for the opener.
bool OpenLink(std::string_view text);

// What starts a program in the background, given its argument vector; true when it started.
// The real one finds the program on PATH and starts it detached from this process.
using ProgramStarter = std::function<bool(const std::vector<std::string>& argv)>;

// Starts the program detached: in a session of its own, reading nothing, and never a child
// this process has to wait for; the program is found on PATH.
bool StartDetachedProgram(const std::vector<std::string>& argv);

// Puts a starter in place of the real one until the guard is destroyed (tests: a fake opener).
class ScopedProgramStarter {
public:
  explicit ScopedProgramStarter(ProgramStarter starter);
  ~ScopedProgramStarter();
  ScopedProgramStarter(const ScopedProgramStarter&) = delete;
  ScopedProgramStarter& operator=(const ScopedProgramStarter&) = delete;

private:
  ProgramStarter previous_;
};

} // namespace kinovaly
