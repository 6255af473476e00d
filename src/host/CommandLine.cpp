/*
 * Turns the Linux command line into player options and host state. Known options are looked up in
 * a table and applied to a TakenOptions record. An unknown argument that starts with two dashes
 * raises, and every other argument is kept in order as a switch. TakeCommandLine then picks the
 * drawing target, rejects combinations that conflict, and writes the player's own path, the kept
 * switches, the hack flag and any frame-rate override into Host(). ClassifyCommandLine reads those
 * fields, so it must run afterwards.
 */
#include "CommandLine.h"

#include "SettingsDialog.h"
#include "utils.h"

#include <filesystem>
#include <system_error>

namespace kinovaly {

namespace {

// What the Linux options collect before they are checked against each other.
struct TakenOptions {
  // Empty when --saver was not given; TakeCommandLine then plays the running executable itself.
  std::string SaverFile;
  std::optional<std::uint32_t> WindowId;
  bool Root = false;
  std::optional<TSize> Windowed;
  std::optional<std::int32_t> FramesPerSecond;
  bool Help = false;
};

// The largest side --windowed takes.
constexpr int MaxWindowSide = 16384;

// A whole decimal number from `low` to `high`, or nothing.
std::optional<std::int32_t> DecimalInRange(std::string_view text, std::int32_t low,
                                           std::int32_t high) {
  // Only plain digits pass, so '+5', '-1', ' 5' and '' fail before conversion. An empty TextToInt
  // result or the range check rejects the rest, such as 0 or 20000 for a window side.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const std::optional<std::int32_t> value = TextToInt(text);
  if (!value || *value < low || *value > high) {
    return std::nullopt;
  }
  return value;
}

void TakeSaver(TakenOptions& options, std::string_view value) {
  if (value.empty()) {
    throw ECommandLineError("--saver needs the name of a saver file");
  }
  options.SaverFile = value;
}

void TakeWindowId(TakenOptions& options, std::string_view value) {
  // A failed parse raises, naming the text that was given.
  options.WindowId = ParseWindowId(value);
  if (!options.WindowId) {
    throw ECommandLineError("--window-id needs an X window id (decimal or 0x and hexadecimal "
                            "digits), not '" +
                            std::string(value) + "'");
  }
}

void TakeWindowed(TakenOptions& options, std::string_view value) {
  // The split is at the first 'x' or 'X': '800x600' gives 800 and 600. '800' has no height, and
  // '800x600x2' leaves '600x2', which fails the digit check, so both raise.
  const std::size_t x = value.find_first_of("xX");
  const auto width = DecimalInRange(value.substr(0, x), 1, MaxWindowSide);
  const auto height = x == std::string_view::npos
                          ? std::nullopt
                          : DecimalInRange(value.substr(x + 1), 1, MaxWindowSide);
  if (!width || !height) {
    throw ECommandLineError("--windowed needs a size WIDTHxHEIGHT of 1 to " +
                            std::to_string(MaxWindowSide) + " pixels, such as 800x600, not '" +
                            std::string(value) + "'");
  }
  options.Windowed = TSize{*width, *height};
}

void TakeFramesPerSecond(TakenOptions& options, std::string_view value) {
  options.FramesPerSecond = DecimalInRange(value, 1, MaxFramesPerSecond);
  if (!options.FramesPerSecond) {
    throw ECommandLineError("--fps needs a number of frames per second from 1 to " +
                            std::to_string(MaxFramesPerSecond) + ", not '" + std::string(value) +
                            "'");
  }
}

struct LinuxOption {
  std::string_view Name;
  // When true, the argument after the option name is consumed as its value.
  bool TakesValue;
  void (*Take)(TakenOptions& options, std::string_view value);
};

void TakeRoot(TakenOptions& options, std::string_view) { options.Root = true; }

// xscreensaver's own programs spell the window options with one dash; no original switch
// begins "-R" or "-W", so both spellings are taken.
constexpr LinuxOption LinuxOptions[] = {
    {"--saver", true, TakeSaver},
    {"--root", false, TakeRoot},
    {"-root", false, TakeRoot},
    {"--window-id", true, TakeWindowId},
    {"-window-id", true, TakeWindowId},
    {"--windowed", true, TakeWindowed},
    {"--fps", true, TakeFramesPerSecond},
    {"--help", false, [](TakenOptions& options, std::string_view) { options.Help = true; }},
};

// Names must match exactly, so '--fps=30' is not found and, because it starts with '--', raises as
// unknown.
const LinuxOption* FindOption(std::string_view argument) {
  for (const LinuxOption& option : LinuxOptions) {
    if (option.Name == argument) {
      return &option;
    }
  }
  return nullptr;
}

// The extension of a path, from the last '.' of its file name on, dot included.
std::string_view Extension(std::string_view path) {
  return path.substr(StripExtension(path).size());
}

std::string AbsolutePath(const std::string& file) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(file, error);
  // When an absolute path cannot be formed, the name is used as given.
  return error ? file : absolute.string();
}

} // namespace

std::string RunningExecutablePath() {
  std::error_code error;
  // Resolves the link to the running binary; gives an empty string on failure.
  const std::filesystem::path path = std::filesystem::canonical("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

PlayerOptions TakeCommandLine(std::span<const std::string> arguments,
                              const char* xscreensaverWindow) {
  TakenOptions taken;
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const LinuxOption* option = FindOption(arguments[i]);
    if (option == nullptr) {
      // Only unknown words with two dashes raise; '/s', 'pr' or '-x' are kept for
      // ClassifyCommandLine.
      if (arguments[i].starts_with("--")) {
        throw ECommandLineError("unknown option '" + arguments[i] + "'");
      }
      rest.push_back(arguments[i]);
      continue;
    }
    // A value option given as the last argument has nothing to take.
    if (option->TakesValue && i + 1 == arguments.size()) {
      throw ECommandLineError(std::string(option->Name) + " needs a value");
    }
    // The value is the next argument, whatever it holds, and ++i skips it: '--saver --root' takes
    // '--root' as the file name.
    option->Take(taken, option->TakesValue ? std::string_view(arguments[++i]) : "");
  }

  PlayerOptions options;
  options.Help = taken.Help;
  options.Windowed = taken.Windowed;
  // The window named most precisely wins: xscreensaver's preview adds -window-id to a command
  // that may already hold -root.
  if (taken.WindowId) {
    options.DrawInto = ForeignWindowTarget{false, *taken.WindowId};
  } else if (xscreensaverWindow != nullptr) {
    // The variable must parse as a window id; a malformed value raises rather than falling back to
    // --root.
    const std::optional<std::uint32_t> id = ParseWindowId(xscreensaverWindow);
    if (!id) {
      throw ECommandLineError(std::string(XScreenSaverWindowVariable) +
                              " does not hold an X window id: '" + xscreensaverWindow + "'");
    }
    options.DrawInto = ForeignWindowTarget{false, *id};
  } else if (taken.Root) {
    options.DrawInto = ForeignWindowTarget{true, 0};
  }
  // Drawing into a foreign window, from any of the three sources, excludes --windowed and any kept
  // switch.
  if (options.DrawInto && options.Windowed) {
    throw ECommandLineError("--windowed cannot be used when the player draws into a given window");
  }
  if (options.DrawInto && !rest.empty()) {
    throw ECommandLineError("a screen-saver hack runs the saver; leave out '" + rest.front() + "'");
  }

  HostState& host = Host();
  // OwnPath is the saver file made absolute, or else the running executable, which is empty when
  // it cannot be resolved.
  host.OwnPath = taken.SaverFile.empty() ? RunningExecutablePath() : AbsolutePath(taken.SaverFile);
  host.Arguments = std::move(rest);
  host.Hack = options.DrawInto.has_value();
  if (taken.FramesPerSecond) {
    // The override is set only when --fps was given; otherwise the interval is left untouched.
    host.TimerIntervalOverride = TimerIntervalForFrames(*taken.FramesPerSecond);
  }
  return options;
}

std::string PlayerUsage() {
  return R"(Usage: kinovaly [--saver FILE] [OPTION]... [SWITCH [ID]]
Plays the scene of a saver file: full screen, as a preview inside another window, or as an
xscreensaver hack; or shows its settings.

Switches (the first argument; upper or lower case, '-' in place of '/'):
  /s          the screen saver: full screen, closes on input
  /p ID       the preview: drawn into X window ID of another program
  /c          the settings dialog; OK stores the speed and the sound switch
  pr          the settings dialog, storing nothing
  /a [ID]     change the screen-saver password: does nothing here (Linux locks the
              screen itself)
  sp          full screen, like the demo, but it neither closes at the end of the scene nor
              shows the About box
  (none)      a saver file whose name ends in .exe plays as a demo: full screen, closes on a
              key or a click and at the end of the scene; any other file shows the settings

Options:
  --saver FILE      play the scene of FILE (without it, the player's own file)
  --root            run as an xscreensaver hack: draw into the window that xscreensaver
                    names in XSCREENSAVER_WINDOW, else into the screen's root window
  --window-id ID    run as an xscreensaver hack drawing into X window ID (decimal, or 0x and
                    hexadecimal digits)
  --windowed WxH    play in a framed window of W x H pixels instead of full screen
  --fps N           play N frames per second (1 to 100) instead of the scene's or the
                    settings' speed
  --help            show this text and end

A hack plays the saver's scene without handling input: xscreensaver ends it, and locks the
screen when asked to. -root and -window-id ID, with one dash, are taken as well. The variable XSCREENSAVER_WINDOW counts as --window-id when neither
--root nor --window-id is given.
)";
}

// Must run after TakeCommandLine, because it reads Hack, OwnPath and Arguments from Host().
void ClassifyCommandLine() {
  HostState& host = Host();
  // A hack always runs as the saver, whatever its file name; TakeCommandLine has already refused
  // kept switches in that case.
  if (host.Hack) {
    host.RunMode = rmSaver;
    return;
  }
  // The default comes from the extension, compared in upper case: 'scene.exe' plays as a demo,
  // while 'scene.scr' or a name without an extension opens the settings.
  host.RunMode = UpperShortString(Extension(host.OwnPath)) == ".EXE" ? rmDemo : rmConfig;
  // An empty or one-character first argument leaves that default.
  if (host.Arguments.empty() || host.Arguments.front().size() < 2) {
    return;
  }
  // Only the first two characters count: "/c:1234" is "/C".
  const std::string sw = UpperShortString(std::string_view(host.Arguments.front()).substr(0, 2));
  // The tests all compare sw against different values, so at most one assigns; an unknown switch
  // such as '/X' keeps the default.
  if (sw == "/S" || sw == "-S") {
    host.RunMode = rmSaver;
  }
  if (sw == "/P" || sw == "-P") {
    host.RunMode = rmPreview;
  }
  if (sw == "/C" || sw == "-C") {
    host.RunMode = rmConfig;
  }
  if (sw == "PR") {
    host.RunMode = rmConfigNoSave;
  }
  if (sw == "/A" || sw == "-A") {
    host.RunMode = rmChangePassword;
  }
  if (sw == "SP") {
    host.RunMode = rmFullScreenTest;
  }
}

} // namespace kinovaly
