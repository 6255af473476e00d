#pragma once
// The command line: which saver file is played, how the player shows it on Linux, and the run
// mode it asks for.
//
// On the original platform the player was the saver file itself and the window system was
// given. Here the player takes a few options of its own (the table in CommandLine.cpp:
// --saver FILE, --root, --window-id ID, --windowed WxH, --fps N, --help). They are taken out of
// the arguments, wherever they stand, before the original switches are classified, so
// "kinovaly --saver Aquarium.scr /s" runs the saver and "kinovaly --saver Aquarium.exe" the
// demo. An xscreensaver hack is told its window by the variable XSCREENSAVER_WINDOW.

#include "ScrSaver.h"

#include "platform/core/Errors.h"
#include "platform/win/sdl/SdlWindowDriver.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kinovaly {

// A command line the player cannot follow; the text says why.
class ECommandLineError : public Exception {
public:
  using Exception::Exception;
};

// What the Linux options ask of the window system and the player.
struct PlayerOptions {
  // --windowed WxH: top-level windows are framed windows of that size.
  std::optional<TSize> Windowed;
  // --window-id ID, XSCREENSAVER_WINDOW or --root: the player is a screen-saver hack that
  // draws into that window.
  std::optional<ForeignWindowTarget> DrawInto;
  bool Help = false;
};

// The variable in which xscreensaver names the window its hack draws into.
inline constexpr const char* XScreenSaverWindowVariable = "XSCREENSAVER_WINDOW";

// The most frames per second --fps takes: the timer's shortest period is 10 ms.
inline constexpr std::int32_t MaxFramesPerSecond = 100;

// Takes the Linux options out of the arguments after the program's name and fills
// Host().OwnPath (the --saver file made absolute, links not resolved so that the settings
// follow the name the user gave; else the real path of the running executable),
// Host().Arguments (what is left), Host().Hack and Host().TimerIntervalOverride (--fps).
// `xscreensaverWindow` is the value of XSCREENSAVER_WINDOW (nullptr when unset); it names the
// window when --window-id does not, and wins over --root. Raises ECommandLineError for an
// unknown option, an option without its value, a value that is not what the option takes,
// --windowed with a window to draw into, and a switch given to a hack (a hack always runs
// the saver).
PlayerOptions TakeCommandLine(std::span<const std::string> arguments,
                              const char* xscreensaverWindow = nullptr);

// The text of --help: the run modes and the Linux options.
std::string PlayerUsage();

// The real path of the running executable (/proc/self/exe); empty when it cannot be known.
std::string RunningExecutablePath();

// Sets Host().RunMode from the extension of OwnPath and the first argument; a hack runs the
// saver.
void ClassifyCommandLine();

} // namespace kinovaly
