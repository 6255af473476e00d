#pragma once
// kinovaly-tool export SAVER -o OUT.{mp4,webm,mkv,gif} [--size WxH] [--seconds S | --cycles N]
// [--fps F] [--seed S] [--no-sound] [--quiet]

#include <iosfwd>
#include <span>
#include <string>

namespace kinovaly {

// Runs the command with the arguments after "export" and returns the exit status: 0 when the
// film was written, 1 when the saver file cannot be read, the encoder is missing or OUT cannot
// be written (the reason goes to `err`, and no file is left behind), 2 for a wrong command
// line. Progress goes to `err`: a bar when it is the process's standard error on a terminal,
// otherwise one line at the end.
int RunExportCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace kinovaly
