// kinovaly-tool: the player's engine without a window, for people who keep, inspect, convert
// and author saver files. Each command is a library of its own; this file only picks one.

#include "tools/export/ExportCommand.h"
#include "tools/extract/ExtractCommand.h"
#include "tools/info/InfoCommand.h"
#include "tools/pack/PackCommand.h"
#include "tools/picture/PictureCommand.h"
#include "tools/register/RegisterCommand.h"
#include "tools/render/RenderCommand.h"

#include <algorithm>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Name is compared exactly with the first argument. Run gets only the arguments after the name.
struct Command {
  std::string_view Name;
  std::string_view Summary;
  // Runs the command with the arguments after its name; returns the exit status.
  int (*Run)(std::span<const std::string> args, std::ostream& out, std::ostream& err);
};

// Usage lists the commands in this order. The first entry whose name matches is run.
constexpr Command Commands[] = {
    {"picture", "decode a BMP, JPEG or GIF picture or AVI frame as the player does, to PNG",
     kinovaly::RunPictureCommand},
    {"pack", "build a saver file from a JSON scene description and its media",
     kinovaly::RunPackCommand},
    {"info", "describe what a saver file holds, as text or JSON", kinovaly::RunInfoCommand},
    {"render", "play a saver file's scene headless and write its pictures as PNG",
     kinovaly::RunRenderCommand},
    {"extract", "write a saver file's pictures, clips, sounds and a scene.json that packs again",
     kinovaly::RunExtractCommand},
    {"export", "play a saver file's scene into a video or an animated GIF, with its sound",
     kinovaly::RunExportCommand},
    {"register", "make a saver file a screen saver of this user (xscreensaver and others)",
     kinovaly::RunRegisterCommand},
    {"unregister", "remove what register added", kinovaly::RunUnregisterCommand},
};

void PrintUsage(std::ostream& out) {
  out << "usage: kinovaly-tool COMMAND [ARGUMENTS]\n\ncommands:\n";
  for (const Command& command : Commands) {
    // Names are padded with spaces to 12 columns, so "info" gets 8 spaces before its summary.
    out << "  " << command.Name << std::string(12 - command.Name.size(), ' ') << command.Summary
        << "\n";
  }
  out << "\n`kinovaly-tool COMMAND --help` describes a command.\n";
}

} // namespace

int main(int argc, char** argv) {
  // argv[0] is skipped. std::min(argc, 1) keeps the start within the array when argc is 0, which
  // leaves args empty.
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  // With no arguments, the usage goes to standard error with status 2. With --help or -h, it goes
  // to standard output with status 0.
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    PrintUsage(args.empty() ? std::cerr : std::cout);
    return args.empty() ? 2 : 0;
  }
  for (const Command& command : Commands) {
    if (command.Name == args[0]) {
      // The command's return value becomes the process exit status.
      return command.Run(std::span(args).subspan(1), std::cout, std::cerr);
    }
  }
  // An unknown command prints the message and the usage on standard error and returns status 2.
  std::cerr << "kinovaly-tool: unknown command " << args[0] << "\n";
  PrintUsage(std::cerr);
  return 2;
}
