#pragma once
// Making a saver file the user's screen saver: a copy under $XDG_DATA_HOME/kinovaly/savers/,
// an entry in the programs list of ~/.xscreensaver that runs the player on the copy, and a
// screen-saver theme file for the screen savers that read those
// ($XDG_DATA_HOME/applications/screensavers/NAME.desktop). Unregistering removes exactly
// these again.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kinovaly {

// Where a registration lives, from the environment: $HOME and $XDG_DATA_HOME (default
// ~/.local/share; a relative value is ignored, as the base directory rules say).
struct RegistrationPaths {
  std::filesystem::path Savers; // the copies
  std::filesystem::path Themes; // the theme files
  std::filesystem::path Config; // ~/.xscreensaver
  std::filesystem::path Backup; // the settings file as it was before the last change

  // Raises std::runtime_error when HOME is not set to an absolute path.
  static RegistrationPaths FromEnvironment();
};

// A name under which a saver file is registered: letters, digits and ". _ + -", 1 to 64 of
// them, not starting with "." or "-", so that it is safe as a file name, in a command line and
// in the settings file alike.
bool IsRegistrationName(std::string_view name);

// The name a saver file gets without --name: its file name without the extension, with every
// other character made "_".
std::string DefaultRegistrationName(const std::filesystem::path& saver);

// The player program: `given` when there is one (made absolute), else "kinovaly" beside the
// running program, else on the PATH. Raises std::runtime_error when there is none.
std::filesystem::path FindPlayer(const std::optional<std::filesystem::path>& given);

// One line for each thing done, for the user.
using Report = std::vector<std::string>;

// Registers the saver file under `name` with the player `player`. Registering the same file
// under the same name again changes nothing. Raises an exception when a file cannot be
// written; what was written before stays.
Report RegisterSaver(const RegistrationPaths& paths, const std::filesystem::path& saver,
                     const std::string& name, const std::filesystem::path& player);

// Removes what RegisterSaver added under `name`. Raises std::runtime_error when nothing is
// registered under it.
Report UnregisterSaver(const RegistrationPaths& paths, const std::string& name);

} // namespace kinovaly
