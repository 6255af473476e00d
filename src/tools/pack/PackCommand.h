#pragma once
// kinovaly-tool pack SCENE.json -o SAVER [--player FILE] [--signature-index N] [--uncompressed]

#include <iosfwd>
#include <span>
#include <string>

namespace kinovaly {

// Runs the command with the arguments after "pack" and returns the exit status: 0 when the
// saver file was written, 1 when it could not be (the reason goes to `err`), 2 for a wrong
// command line.
int RunPackCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);

extern const char* const PackUsage;

} // namespace kinovaly
