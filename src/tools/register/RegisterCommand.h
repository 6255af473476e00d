#pragma once
// kinovaly-tool register SAVER [--name NAME] [--player FILE]
// kinovaly-tool unregister NAME

#include <iosfwd>
#include <span>
#include <string>

namespace kinovaly {

// Run the commands with the arguments after their names and return the exit status: 0 done
// (also when there was nothing to change), 1 when the saver file cannot be read, a file cannot
// be written or (unregister) nothing is registered under the name, 2 for a wrong command line.
int RunRegisterCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);
int RunUnregisterCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);

extern const char* const RegisterUsage;
extern const char* const UnregisterUsage;

} // namespace kinovaly
