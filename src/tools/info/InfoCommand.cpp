/*
 * Runs the info command. The arguments are parsed into InfoArguments, the random seed is fixed,
 * and the saver is loaded through LoadSaver. The result is printed to `out` either as one JSON
 * object or as the text summary. A bad command line gives status 2 with the usage on `err`, and an
 * ESaverLoadError gives status 1. The seed is released again on both the success and the failure
 * path.
 */
#include "InfoCommand.h"

#include "LoadedSaver.h"
#include "SceneDescription.h"

#include "platform/core/Random.h"

#include <optional>
#include <ostream>

namespace kinovaly {

const char* const InfoUsage =
    "usage: kinovaly-tool info [--json] SAVER\n"
    "\n"
    "Loads the scene of the saver file SAVER as the player does, with all its sprites, and\n"
    "describes it: the format and checksum, timing, background, sounds, and each sprite's\n"
    "frames and steps.\n"
    "\n"
    "  --json    one JSON object with the names of docs/scene-json.md; it packs again with\n"
    "            `kinovaly-tool pack` (media are not included)\n"
    "\n"
    "The pictures of the scene may take 1024 MiB of memory together; set\n"
    "KINOVALY_PICTURE_BUDGET_MB to another number of MiB to allow more or less.\n"
    "\n"
    "Exit status: 0 described, 1 the file cannot be loaded, 2 usage.\n";

namespace {

// Random start points of Bounce steps are drawn from a fixed seed, so that the same file is
// described the same way every time.
constexpr std::uint32_t InfoRandomSeed = 1;

struct InfoArguments {
  std::string Saver;
  bool Json = false;
  bool Help = false;
};

// Arguments are taken in order, so an unknown option or a second path fails at once, even after
// --help. For example, "--help --x" returns nullopt. A lone "-" is too short to be an option and
// is taken as the saver path. With --help, no saver path is needed.
std::optional<InfoArguments> ParseArguments(std::span<const std::string> args, std::string& error) {
  InfoArguments parsed;
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      parsed.Help = true;
    } else if (arg == "--json") {
      parsed.Json = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + arg;
      return std::nullopt;
    } else if (parsed.Saver.empty()) {
      parsed.Saver = arg;
    } else {
      error = "more than one saver file given: " + parsed.Saver + " and " + arg;
      return std::nullopt;
    }
  }
  if (!parsed.Help && parsed.Saver.empty()) {
    error = "a saver file is needed";
    return std::nullopt;
  }
  return parsed;
}

} // namespace

int RunInfoCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::optional<InfoArguments> parsed = ParseArguments(args, error);
  if (!parsed) {
    err << "kinovaly-tool info: " << error << "\n" << InfoUsage;
    return 2;
  }
  if (parsed->Help) {
    out << InfoUsage;
    return 0;
  }
  // The seed is set before LoadSaver, so every random draw made while loading and describing comes
  // from the same sequence.
  FixRandomSeed(InfoRandomSeed);
  try {
    const LoadedSaver saver = LoadSaver(parsed->Saver);
    if (parsed->Json) {
      WriteSceneJson(saver, out);
    } else {
      // Only the text form starts with the path line, so the JSON output stays a single object.
      out << parsed->Saver << "\n";
      WriteSceneSummary(saver, out);
    }
    // The seed is reset with nullopt on this return and again after the catch, so the fixed seed
    // does not outlast the command.
    FixRandomSeed(std::nullopt);
    return 0;
  } catch (const ESaverLoadError& e) {
    err << e.Message << "\n" << parsed->Saver << ": " << e.what() << "\n";
  }
  FixRandomSeed(std::nullopt);
  return 1;
}

} // namespace kinovaly
