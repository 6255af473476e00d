#pragma once
// kinovaly-tool extract SAVER -o DIR [--force]

#include <iosfwd>
#include <span>
#include <string>

namespace kinovaly {

// Runs the command with the arguments after "extract" and returns the exit status: 0 when
// the media and scene.json were written, 1 when the saver file cannot be read or the folder
// cannot be written (the reason goes to `err`; nothing is left behind), 2 for a wrong command
// line.
int RunExtractCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);

extern const char* const ExtractUsage;

} // namespace kinovaly
