/*
 * Registers a saver through three separate writes: a copy of the saver file, an entry in the
 * xscreensaver settings file, and a theme file. Each write is skipped when the file already holds
 * what it would get, so running register again reports nothing. RegisteredPaths derives the three
 * locations and the entry marker from the name alone, which is how UnregisterSaver finds the same
 * things again. The settings text is edited with AddProgram and RemovePrograms, and
 * ReplaceSettings saves the old text as the backup before writing the new one. Each report line
 * records one step that was done.
 */
#include "Registration.h"

#include "XScreenSaverPrograms.h"

#include "platform/core/FileReplacing.h"
#include "platform/core/FileStream.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace kinovaly {

namespace fs = std::filesystem;

namespace {

// The validation limit; DefaultRegistrationName truncates to the same length.
constexpr std::size_t MaxNameLength = 64;

// The first line of a settings file that register made: xscreensaver reads it as a comment.
constexpr std::string_view MadeFileComment =
    "# Made by kinovaly-tool register for the screen savers below; xscreensaver adds its other\n"
    "# settings here when they change.\n";

// Written into each theme file with the copy's path. Unregister deletes a theme file only when it
// holds this line for that path, so a same-named file that holds no such line stays.
constexpr std::string_view ThemeMarkerKey = "X-Kinovaly-Saver=";

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '+' || c == '-';
}

// Only a path that does not exist (or whose existence cannot be checked) gives nullopt. An
// existing empty file gives "", so RegisterSaver edits it instead of starting from
// MadeFileComment.
std::optional<std::string> ReadText(const fs::path& path) {
  std::error_code error;
  if (!fs::exists(path, error)) {
    return std::nullopt;
  }
  const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

std::span<const std::uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Writes a file that holds `bytes` unless it holds them already; returns whether it wrote.
bool WriteIfDifferent(const fs::path& path, std::span<const std::uint8_t> bytes,
                      unsigned mode = 0644) {
  std::error_code error;
  // Sizes are compared first so the file is read only when they match; any error in these checks
  // leads to writing.
  if (fs::is_regular_file(path, error) && fs::file_size(path, error) == bytes.size() &&
      std::ranges::equal(ReadWholeFile(path), bytes)) {
    return false;
  }
  // This overload throws on failure, which stops the registration with what was written before
  // left in place.
  fs::create_directories(path.parent_path());
  WriteFileReplacing(path, bytes, mode);
  return true;
}

// The file the settings path names: the target of a link (the user's own arrangement, which
// stays), else the path itself.
fs::path SettingsTarget(const fs::path& config) {
  std::error_code error;
  // If canonical fails, e.g. on a dangling link, the link path itself is used.
  if (fs::is_symlink(config, error)) {
    const fs::path target = fs::canonical(config, error);
    if (!error) {
      return target;
    }
  }
  return config;
}

unsigned ModeOf(const fs::path& path) {
  std::error_code error;
  const fs::perms perms = fs::status(path, error).permissions();
  // Only permission bits are kept; a missing file or a failed status gives 0644.
  return error ? 0644u : static_cast<unsigned>(perms & fs::perms::all);
}

// Replaces the settings file with `text`, keeping what it held before as the backup.
void ReplaceSettings(const RegistrationPaths& paths, const std::string& old,
                     const std::string& text) {
  const fs::path target = SettingsTarget(paths.Config);
  const unsigned mode = ModeOf(target);
  // The backup is written first, so the old text is already saved if writing the new text throws.
  // Each change overwrites the previous backup.
  WriteFileReplacing(paths.Backup, BytesOf(old), mode);
  WriteFileReplacing(target, BytesOf(text), mode);
}

struct Registered {
  fs::path Copy;
  fs::path Theme;
  std::string Marker; // what identifies the entry in the programs list
};

Registered RegisteredPaths(const RegistrationPaths& paths, const std::string& name) {
  Registered registered;
  registered.Copy = paths.Savers / (name + ".scr");
  registered.Theme = paths.Themes / (name + ".desktop");
  // Escaped like the value so it matches the stored text. The trailing space keeps "/a/x.scr" from
  // matching an entry for "/a/x.scr2", since the command goes on with " --root".
  registered.Marker = ProgramsValueText(" --saver " + ShellWord(registered.Copy.string()) + " ");
  return registered;
}

// A text as the value of a theme file's key: backslashes escaped.
std::string DesktopValue(std::string_view text) {
  std::string value;
  for (const char c : text) {
    value += c == '\\' ? std::string("\\\\") : std::string(1, c);
  }
  return value;
}

// An argument of a theme file's Exec line: in double quotes where it holds a reserved
// character, with ", `, $ and \ escaped by a backslash inside them; % doubled.
std::string ExecArgument(std::string_view word) {
  // The empty word is not plain and becomes "".
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return std::string_view(" \t\n\"'\\><~|&;$*?#()`%=").find(c) == std::string_view::npos;
  });
  if (plain) {
    return std::string(word);
  }
  std::string quoted = "\"";
  for (const char c : word) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') {
      quoted += '\\';
    }
    // % is doubled whether or not the word is quoted.
    quoted += c == '%' ? std::string("%%") : std::string(1, c);
  }
  quoted += '"';
  return quoted;
}

std::string ThemeFile(const std::string& name, const fs::path& player, const fs::path& copy) {
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=" + name + "\n";
  text += "Comment=The saver file " + name + ", played by kinovaly\n";
  text += "TryExec=" + DesktopValue(player.string()) + "\n";
  // The arguments are quoted first and then escaped as a key value, so one backslash in a path
  // ends up as four.
  text += "Exec=" +
          DesktopValue(ExecArgument(player.string()) + " --saver " + ExecArgument(copy.string()) +
                       " --root") +
          "\n";
  text += "NoDisplay=true\n";
  text += "Categories=Screensaver;\n";
  // Escaped the same way UnregisterSaver builds the line it searches for.
  text += std::string(ThemeMarkerKey) + DesktopValue(copy.string()) + "\n";
  return text;
}

bool IsExecutable(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

RegistrationPaths RegistrationPaths::FromEnvironment() {
  const char* home = std::getenv("HOME");
  // HOME must be absolute; an unset or relative XDG_DATA_HOME leaves the default ~/.local/share.
  if (home == nullptr || home[0] != '/') {
    throw std::runtime_error("HOME is not set to a folder");
  }
  fs::path data = fs::path(home) / ".local" / "share";
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    data = xdg;
  }
  RegistrationPaths paths;
  paths.Savers = data / "kinovaly" / "savers";
  paths.Themes = data / "applications" / "screensavers";
  paths.Config = fs::path(home) / ".xscreensaver";
  paths.Backup = fs::path(home) / ".xscreensaver.kinovaly-backup";
  return paths;
}

bool IsRegistrationName(std::string_view name) {
  return !name.empty() && name.size() <= MaxNameLength && name[0] != '.' && name[0] != '-' &&
         std::all_of(name.begin(), name.end(), IsNameCharacter);
}

std::string DefaultRegistrationName(const fs::path& saver) {
  // Example: ".hidden-saver.scr" gives stem ".hidden-saver", then "hidden-saver". A stem of only
  // dots and dashes ends empty and becomes "saver". Truncating after the stripping cannot bring
  // back a leading '.' or '-'.
  std::string name = saver.stem().string();
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !IsNameCharacter(c); }, '_');
  while (!name.empty() && (name[0] == '.' || name[0] == '-')) {
    name.erase(0, 1);
  }
  name.resize(std::min(name.size(), MaxNameLength));
  return name.empty() ? std::string("saver") : name;
}

fs::path FindPlayer(const std::optional<fs::path>& given) {
  if (given) {
    const fs::path player = fs::absolute(*given);
    if (!IsExecutable(player)) {
      throw std::runtime_error(player.string() + " is not a program that can be run");
    }
    return player;
  }
  std::error_code error;
  // If the link cannot be read, the PATH search below decides.
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error && IsExecutable(self.parent_path() / "kinovaly")) {
    return self.parent_path() / "kinovaly";
  }
  if (const char* path = std::getenv("PATH")) {
    std::string_view dirs = path;
    while (!dirs.empty()) {
      // Example: PATH "/usr/bin::bin" yields "/usr/bin", "" and "bin". The last two give relative
      // candidates and are skipped, and min() covers the last segment, which has no colon.
      const std::size_t colon = std::min(dirs.find(':'), dirs.size());
      const fs::path candidate = fs::path(dirs.substr(0, colon)) / "kinovaly";
      if (candidate.is_absolute() && IsExecutable(candidate)) {
        return candidate;
      }
      dirs.remove_prefix(std::min(colon + 1, dirs.size()));
    }
  }
  throw std::runtime_error("the player kinovaly is neither beside kinovaly-tool nor on the PATH; "
                           "give it with --player FILE");
}

Report RegisterSaver(const RegistrationPaths& paths, const fs::path& saver, const std::string& name,
                     const fs::path& player) {
  const Registered registered = RegisteredPaths(paths, name);
  Report report;
  if (WriteIfDifferent(registered.Copy, ReadWholeFile(saver))) {
    report.push_back("copied " + saver.string() + " to " + registered.Copy.string());
  }

  // The words are shell-quoted here; AddProgram receives the command with backslashes escaped for
  // the value.
  const std::string command =
      ShellWord(player.string()) + " --saver " + ShellWord(registered.Copy.string()) + " --root";
  const std::optional<std::string> old = ReadText(paths.Config);
  // A missing file starts from MadeFileComment so that UnregisterSaver can later recognise a file
  // holding nothing but this entry.
  const ProgramsEdit edit = AddProgram(old.value_or(std::string(MadeFileComment)), name,
                                       ProgramsValueText(command), registered.Marker);
  if (!old) {
    // A new file is written without a backup, as there is no earlier text to keep.
    WriteFileReplacing(paths.Config, BytesOf(edit.Text));
    report.push_back("made " + paths.Config.string() + " with it in its programs");
  } else if (edit.Changed) {
    ReplaceSettings(paths, *old, edit.Text);
    report.push_back("added it to the programs of " + paths.Config.string() +
                     " (the file as it was is kept as " + paths.Backup.string() + ")");
  }
  // The position is reported only when the settings file was written.
  if (!old || edit.Changed) {
    report.push_back("it is number " + std::to_string(edit.Position) +
                     " there: `xscreensaver-command -select " + std::to_string(edit.Position) +
                     "` shows it now");
  }

  if (WriteIfDifferent(registered.Theme, BytesOf(ThemeFile(name, player, registered.Copy)))) {
    report.push_back("wrote the screen-saver theme file " + registered.Theme.string());
  }
  return report;
}

Report UnregisterSaver(const RegistrationPaths& paths, const std::string& name) {
  const Registered registered = RegisteredPaths(paths, name);
  Report report;
  if (const std::optional<std::string> old = ReadText(paths.Config)) {
    const ProgramsEdit edit = RemovePrograms(*old, registered.Marker);
    if (edit.Changed) {
      // A file that register made and that holds nothing else goes again.
      const std::string made =
          RemovePrograms(
              AddProgram(MadeFileComment, name, registered.Marker, registered.Marker).Text,
              registered.Marker)
              .Text;
      if (edit.Text == made) {
        fs::remove(paths.Config);
        report.push_back("removed " + paths.Config.string() + ", which held only its entry");
      } else {
        ReplaceSettings(paths, *old, edit.Text);
        report.push_back("removed it from the programs of " + paths.Config.string() +
                         " (the file as it was is kept as " + paths.Backup.string() + ")");
      }
    }
  }
  if (const std::optional<std::string> theme = ReadText(registered.Theme);
      theme && theme->find(std::string(ThemeMarkerKey) + DesktopValue(registered.Copy.string()) +
                           "\n") != std::string::npos) {
    fs::remove(registered.Theme);
    report.push_back("removed the screen-saver theme file " + registered.Theme.string());
  }
  std::error_code error;
  // The error_code overload returns false when there is no copy, instead of throwing.
  if (fs::remove(registered.Copy, error)) {
    report.push_back("removed " + registered.Copy.string());
  }
  // This throws only when none of the three things was found; removing any one of them counts as
  // success.
  if (report.empty()) {
    throw std::runtime_error("no saver file is registered as " + name);
  }
  return report;
}

} // namespace kinovaly
