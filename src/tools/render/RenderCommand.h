#pragma once
// kinovaly-tool render SAVER -o FILE.png [--size WxH] [--ticks N] [--every K] [--seed S]
// [--desktop PICTURE.png]

#include <iosfwd>
#include <span>
#include <string>

namespace kinovaly {

// Runs the command with the arguments after "render" and returns the exit status: 0 when every
// picture was written (each named on `out`), 1 when the saver file or the desktop picture
// cannot be read or a picture cannot be written (the reason goes to `err`), 2 for a wrong
// command line.
int RunRenderCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace kinovaly
