#pragma once
// kinovaly-tool info [--json] SAVER

#include <iosfwd>
#include <span>
#include <string>

namespace kinovaly {

// Runs the command with the arguments after "info" and returns the exit status: 0 when the
// saver file was loaded and described, 1 when it cannot be loaded ("Cannot read data from
// file." and the reason go to `err`), 2 for a wrong command line.
int RunInfoCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);

extern const char* const InfoUsage;

} // namespace kinovaly
