#pragma once
// The command line: which saver file is played, and the run mode it asks for.
//
// On the original platform the player was the saver file itself. Here the player may be
// given the saver file with "--saver FILE"; that option and its value are taken out of the
// arguments before anything else looks at them, so "kinovaly --saver Aquarium.scr /s" runs
// the saver and "kinovaly --saver Aquarium.exe" the demo.

#include "ScrSaver.h"

#include "platform/core/Errors.h"

#include <span>
#include <string>
#include <vector>

namespace kinovaly {

// A command line the player cannot follow; the text says why.
class ECommandLineError : public Exception {
public:
  using Exception::Exception;
};

// Fills Host().OwnPath and Host().Arguments from the arguments after the program's name.
// OwnPath is the --saver file made absolute (links are not resolved, so the settings follow
// the name the user gave), else the real path of the running executable. Raises
// ECommandLineError for a --saver without a file.
void TakeCommandLine(std::span<const std::string> arguments);

// The real path of the running executable (/proc/self/exe); empty when it cannot be known.
std::string RunningExecutablePath();

// Sets Host().RunMode from the extension of OwnPath and the first argument.
void ClassifyCommandLine();

} // namespace kinovaly
