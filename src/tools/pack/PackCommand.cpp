/*
 * Runs the pack subcommand. The command line is parsed into a PackArguments, and the description
 * is read with the command-line overrides. Its warnings are printed, the scene is built onto
 * either the given player program or the built-in stub, and the result is written over the output
 * path. Usage errors return 2 with the usage text on err, and --help prints that text on out. Any
 * exception while reading, building or writing returns 1 with its message.
 */
#include "PackCommand.h"

#include "SaverFile.h"
#include "SceneDescription.h"

#include "platform/core/FileReplacing.h"
#include "platform/core/FileStream.h"
#include "scenefile/SceneVersion.h"

#include <charconv>
#include <optional>
#include <ostream>

namespace kinovaly {

const char* const PackUsage =
    "usage: kinovaly-tool pack SCENE.json -o SAVER [--player FILE] [--signature-index N]\n"
    "                          [--uncompressed]\n"
    "\n"
    "Builds the saver file SAVER from the scene described in SCENE.json (see\n"
    "docs/scene-json.md) and the media files it names, relative to its folder.\n"
    "The output of `kinovaly-tool info --json` packs again; it names no media files, so\n"
    "pack warns of each picture or sound that the new file will lack.\n"
    "\n"
    "  -o, --output SAVER     the saver file to write; it is replaced only once complete\n"
    "  --player FILE          the player program the scene is appended to (default: a\n"
    "                         small shell script that runs `kinovaly --saver` on the file)\n"
    "  --signature-index N    the version of the scene format, 1 to 16 (default: the\n"
    "                         description's version_index or signature, else 16)\n"
    "  --uncompressed         store the scene body without chunks\n"
    "\n"
    "Exit status: 0 written, 1 the description or a file cannot be packed, 2 usage.\n";

namespace {

// Description and Output stay empty when not given; Overrides carries --signature-index and
// --uncompressed into ReadSceneDescription.
struct PackArguments {
  std::string Description;
  std::string Output;
  std::optional<std::string> Player;
  DescriptionOverrides Overrides;
  bool Help = false;
};

// The arguments, or the reason they are wrong.
std::optional<PackArguments> ParseArguments(std::span<const std::string> args, std::string& error) {
  PackArguments parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the next argument as this option's value and advances i past it, so the value is not
    // read again as an option or description. At the end of the list it sets error and returns
    // nullptr instead.
    auto value = [&]() -> const std::string* {
      if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return nullptr;
      }
      return &args[++i];
    };
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on after --help, so a later bad option still makes the command line wrong.
      parsed.Help = true;
    } else if (arg == "-o" || arg == "--output") {
      const std::string* output = value();
      if (output == nullptr) {
        return std::nullopt;
      }
      // A repeated option keeps its last value.
      parsed.Output = *output;
    } else if (arg == "--player") {
      const std::string* player = value();
      if (player == nullptr) {
        return std::nullopt;
      }
      parsed.Player = *player;
    } else if (arg == "--signature-index") {
      const std::string* text = value();
      if (text == nullptr) {
        return std::nullopt;
      }
      int index = 0;
      // The end check refuses trailing text such as "3x", and from_chars takes no plus sign or
      // leading spaces, so "+3" fails as well.
      const auto [end, status] = std::from_chars(text->data(), text->data() + text->size(), index);
      if (status != std::errc() || end != text->data() + text->size() || index < 1 ||
          index > NewestSceneVersion) {
        error = "--signature-index takes a number from 1 to " + std::to_string(NewestSceneVersion) +
                ", not \"" + *text + "\"";
        return std::nullopt;
      }
      parsed.Overrides.VersionIndex = index;
    } else if (arg == "--uncompressed") {
      parsed.Overrides.Uncompressed = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + arg;
      return std::nullopt;
    } else if (parsed.Description.empty()) {
      parsed.Description = arg;
    } else {
      error = "more than one description given: " + parsed.Description + " and " + arg;
      return std::nullopt;
    }
  }
  // With --help, neither the description nor -o is required.
  if (!parsed.Help && (parsed.Description.empty() || parsed.Output.empty())) {
    error = "a description and -o SAVER are needed";
    return std::nullopt;
  }
  return parsed;
}

} // namespace

int RunPackCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::optional<PackArguments> parsed = ParseArguments(args, error);
  if (!parsed) {
    err << "kinovaly-tool pack: " << error << "\n" << PackUsage;
    return 2;
  }
  if (parsed->Help) {
    out << PackUsage;
    return 0;
  }
  try {
    const SaverDescription saver = ReadSceneDescription(parsed->Description, parsed->Overrides);
    for (const std::string& warning : saver.Warnings) {
      err << "kinovaly-tool pack: warning: " << warning << "\n";
    }
    // The stub is copied first and replaced only when --player is given.
    std::vector<std::uint8_t> player(PlayerStub.begin(), PlayerStub.end());
    if (parsed->Player) {
      player = ReadWholeFile(*parsed->Player);
    }
    const std::vector<std::uint8_t> file = BuildSaverFile(saver, player);
    WriteFileReplacing(parsed->Output, file);
    // VersionIndex counts from 1, so version 1 is signature entry 0.
    out << parsed->Output << ": " << file.size() << " bytes, scene version " << saver.VersionIndex
        << " (" << SceneVersionSignatures[saver.VersionIndex - 1] << "), "
        << (saver.Compressed ? "compressed" : "uncompressed") << "\n";
    return 0;
  } catch (const EDescriptionError& e) {
    // Description errors get the description's path in front, since their own messages name only a
    // JSON path inside it. Other failures, such as reading the player or writing the output, print
    // bare.
    err << "kinovaly-tool pack: " << parsed->Description << ": " << e.what() << "\n";
  } catch (const std::exception& e) {
    err << "kinovaly-tool pack: " << e.what() << "\n";
  }
  return 1;
}

} // namespace kinovaly
