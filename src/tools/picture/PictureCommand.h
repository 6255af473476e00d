#pragma once
// kinovaly-tool picture FILE -o OUT.png [--image N]

#include <iosfwd>
#include <span>
#include <string>

namespace kinovaly {

// Runs the command with the arguments after "picture" and returns the exit status: 0 when the
// PNG file was written, 1 when the picture could not be read or the PNG file not written (the
// reason goes to `err`), 2 for a wrong command line.
int RunPictureCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace kinovaly
