/*
 * Implements the register and unregister commands of kinovaly-tool. RunRegisterCommand parses its
 * arguments, loads the saver file to reject one the player cannot read, and works out the name and
 * the player. It then passes them to RegisterSaver and prints each report line with the name in
 * front. RunUnregisterCommand takes exactly one valid name and prints UnregisterSaver's report.
 * Both return exit status 0, 1 or 2, and put the usage text after a command-line error on err.
 */
#include "RegisterCommand.h"

#include "Registration.h"

#include "tools/info/LoadedSaver.h"

#include <optional>
#include <ostream>

namespace kinovaly {

const char* const RegisterUsage =
    "usage: kinovaly-tool register SAVER [--name NAME] [--player FILE]\n"
    "\n"
    "Makes the saver file SAVER a screen saver of this user: copies it to\n"
    "$XDG_DATA_HOME/kinovaly/savers/NAME.scr (XDG_DATA_HOME defaults to ~/.local/share),\n"
    "adds an entry that plays it to the programs of ~/.xscreensaver (every other line of the\n"
    "file stays as it was; the file as it was is kept as ~/.xscreensaver.kinovaly-backup), and\n"
    "writes $XDG_DATA_HOME/applications/screensavers/NAME.desktop for the screen savers that\n"
    "read such theme files. Registering the same file again changes nothing.\n"
    "\n"
    "  --name NAME     the name it is listed under: letters, digits and . _ + -, at most 64\n"
    "                  (default: the file's name without its extension)\n"
    "  --player FILE   the player to run it with (default: kinovaly beside kinovaly-tool,\n"
    "                  else on the PATH)\n"
    "\n"
    "Exit status: 0 registered, 1 the saver file cannot be read or a file cannot be written,\n"
    "2 usage.\n";

const char* const UnregisterUsage =
    "usage: kinovaly-tool unregister NAME\n"
    "\n"
    "Removes what `kinovaly-tool register` added under NAME: the copy of the saver file, its\n"
    "entry in the programs of ~/.xscreensaver (the file as it was is kept as\n"
    "~/.xscreensaver.kinovaly-backup) and its theme file.\n"
    "\n"
    "Exit status: 0 removed, 1 nothing is registered under NAME or a file cannot be written,\n"
    "2 usage.\n";

namespace {

// Name and Player stay empty when their options are absent, so their defaults are worked out only
// after parsing succeeds.
struct RegisterArguments {
  std::string Saver;
  std::optional<std::string> Name;
  std::optional<std::string> Player;
  bool Help = false;
};

std::optional<RegisterArguments> ParseArguments(std::span<const std::string> args,
                                                std::string& error) {
  RegisterArguments parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The missing-value check comes before the branches, so a trailing `--name` fails instead of
    // reading past the end. A value is taken as it is even when it starts with '-': `--name -x`
    // sets Name to "-x", which the name check below rejects.
    const bool takesValue = arg == "--name" || arg == "--player";
    if (takesValue && i + 1 >= args.size()) {
      error = arg + " needs a value";
      return std::nullopt;
    }
    if (arg == "--help" || arg == "-h") {
      parsed.Help = true;
    } else if (arg == "--name") {
      parsed.Name = args[++i];
    } else if (arg == "--player") {
      parsed.Player = args[++i];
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
  // Help skips only the checks made after the loop; an unknown option after --help has already
  // failed above.
  if (parsed.Help) {
    return parsed;
  }
  if (parsed.Saver.empty()) {
    error = "a saver file is needed";
    return std::nullopt;
  }
  if (parsed.Name && !IsRegistrationName(*parsed.Name)) {
    error = "the name \"" + *parsed.Name +
            "\" is not one of 1 to 64 letters, digits and . _ + - (not starting with . or -)";
    return std::nullopt;
  }
  return parsed;
}

// Each line is prefixed with the name, e.g. "mysaver: copied a.scr to …".
void PrintReport(const std::string& name, const Report& report, std::ostream& out) {
  for (const std::string& line : report) {
    out << name << ": " << line << "\n";
  }
}

} // namespace

int RunRegisterCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::optional<RegisterArguments> parsed = ParseArguments(args, error);
  if (!parsed) {
    err << "kinovaly-tool register: " << error << "\n" << RegisterUsage;
    return 2;
  }
  if (parsed->Help) {
    out << RegisterUsage;
    return 0;
  }
  try {
    // The loaded saver is discarded; the call only stops a broken file before anything is written.
    LoadSaver(parsed->Saver);
  } catch (const ESaverLoadError& e) {
    err << e.Message << "\n" << parsed->Saver << ": " << e.what() << "\n";
    return 1;
  }
  // Example: "/tmp/My Saver.scr" without --name gives "My_Saver".
  const std::string name = parsed->Name.value_or(DefaultRegistrationName(parsed->Saver));
  try {
    const std::filesystem::path player = FindPlayer(
        parsed->Player ? std::optional<std::filesystem::path>(*parsed->Player) : std::nullopt);
    const Report report =
        RegisterSaver(RegistrationPaths::FromEnvironment(), parsed->Saver, name, player);
    // An empty report means the copy, the entry and the theme file were already as they would be
    // written, so PrintReport prints nothing after this line.
    if (report.empty()) {
      out << name << ": already registered as it is; nothing changed\n";
    }
    PrintReport(name, report, out);
    return 0;
  } catch (const std::exception& e) {
    err << "kinovaly-tool register: " << e.what() << "\n";
  }
  return 1;
}

int RunUnregisterCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  // Help counts only as the sole argument; `unregister x --help` is a usage error.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << UnregisterUsage;
    return 0;
  }
  // The same rule as for --name: no '/' and no leading '.', so the derived file names stay inside
  // the savers and themes folders.
  if (args.size() != 1 || !IsRegistrationName(args[0])) {
    err << "kinovaly-tool unregister: "
        << (args.size() == 1 ? "\"" + args[0] + "\" is not a name register gives"
                             : std::string("one name is needed"))
        << "\n"
        << UnregisterUsage;
    return 2;
  }
  try {
    // UnregisterSaver throws when nothing is registered under the name, which ends in status 1
    // below.
    PrintReport(args[0], UnregisterSaver(RegistrationPaths::FromEnvironment(), args[0]), out);
    return 0;
  } catch (const std::exception& e) {
    err << "kinovaly-tool unregister: " << e.what() << "\n";
  }
  return 1;
}

} // namespace kinovaly
