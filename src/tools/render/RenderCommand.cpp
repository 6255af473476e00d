/*
 * Runs the render command. It parses the arguments, installs a headless window driver sized like
 * the picture, a tick source read from a local counter and an optional fixed random seed. It then
 * sets the desktop picture if one is given and loads the saver. Finally it runs the scene tick by
 * tick into one bitmap and saves that bitmap as PNG after the chosen ticks. The driver, clock and
 * seed are created before the saver is loaded and live until the function returns.
 */
#include "RenderCommand.h"

#include "OutputName.h"

#include "platform/core/Random.h"
#include "platform/core/TickCount.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/PngReader.h"
#include "platform/gdi/PngWriter.h"
#include "platform/win/Window.h"
#include "platform/win/headless/HeadlessWindowDriver.h"
#include "tools/info/LoadedSaver.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>

namespace kinovaly {

namespace {

// Printed whole only for -h or --help; a wrong command line gets the one-line usage in
// RunRenderCommand instead.
constexpr const char* Usage = R"(usage: kinovaly-tool render SAVER -o FILE.png [options]

Plays the scene of the saver file SAVER without a window or sound and writes what the player
would show as PNG pictures. The scene is loaded as the player loads it (the sprites of display
class 1 are left out) and run tick by tick through the player's own tick and
compositing, with the file's own timer interval as the time between ticks (clips follow that
clock). The settings the player keeps for a saver are not read.

options:
  -o, --output FILE.png  the picture to write after the last tick (replaced when it exists);
                         with --every, the name holds the tick number as %d, or zero-padded as
                         %0Nd (e.g. frame-%04d.png); %% is a percent sign
  --out FILE.png         the same as --output
  --size WxH             the size of the scene's picture (default 640x480)
  --ticks N              ticks to run, from 1 (default 1)
  --every K              write a picture after every K-th tick instead of after the last
  --seed S               seed of the random generator (0 to 4294967295), so that the same
                         command gives the same pictures; without it the clock seeds it
  --desktop PICTURE.png  the screen a scene with a copy of the screen as its background sees,
                         from its top left corner (black where it shows nothing, and without
                         this option)
  -h, --help             show this text

Each picture written is named on standard output.

exit status: 0 when every picture was written; 1 when SAVER or PICTURE.png cannot be read or a
picture cannot be written (the reason goes to standard error); 2 for a wrong command line.
)";

// An empty Every writes only after the last tick, an empty Seed leaves the clock seed, and an
// empty Desktop sets no desktop picture.
struct RenderArguments {
  std::string Saver;
  std::optional<OutputName> Out;
  int Width = 640;
  int Height = 480;
  std::int32_t Ticks = 1;
  std::optional<std::int32_t> Every;
  std::optional<std::uint32_t> Seed;
  std::string Desktop;
};

// The whole text must be a number of type T, no smaller than `lowest`. "12x" fails because parsing
// stops at 'x', an empty text fails, a value too large for T fails, and "-1" fails for an unsigned
// T.
template <class T> std::optional<T> Number(const std::string& text, T lowest) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < lowest) {
    return std::nullopt;
  }
  return value;
}

// "WxH" with both sides from 1 and a picture the raster layer can hold.
bool ParseSize(const std::string& text, RenderArguments& parsed) {
  // "640x480" splits into "640" and "480"; with "640x480x2" the height text "480x2" fails in
  // Number.
  const auto x = text.find('x');
  if (x == std::string::npos) {
    return false;
  }
  const auto width = Number<int>(text.substr(0, x), 1);
  const auto height = Number<int>(text.substr(x + 1), 1);
  // The area is multiplied in 64 bits, so 65535 * 65535 * 4 cannot overflow an int. `parsed` is
  // changed only when both sides pass.
  if (!width || !height || *width > MaxBitmapSide || *height > MaxBitmapSide ||
      std::int64_t{*width} * *height * 4 > MaxBitmapBytes) {
    return false;
  }
  parsed.Width = *width;
  parsed.Height = *height;
  return true;
}

// Empty when the arguments are right; otherwise what is wrong.
std::string Parse(std::span<const std::string> args, RenderArguments& parsed, bool& help) {
  // Options come in any order and a repeated option overwrites the earlier one. -h returns at
  // once, so arguments after it are not checked, but an error before it still wins.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help") {
      help = true;
      return {};
    }
    const bool output = arg == "-o" || arg == "--output" || arg == "--out";
    const bool takesValue = output || arg == "--size" || arg == "--ticks" || arg == "--every" ||
                            arg == "--seed" || arg == "--desktop";
    // Checked before args[++i] so the index never runs past the end.
    if (takesValue && i + 1 == args.size()) {
      return arg + " needs a value";
    }
    if (output) {
      std::string error;
      parsed.Out = OutputName::Parse(args[++i], error);
      if (!parsed.Out) {
        return arg + " " + args[i] + ": " + error;
      }
    } else if (arg == "--size") {
      if (!ParseSize(args[++i], parsed)) {
        return "--size needs WxH with both sides from 1, and at most 65535 and 64 megapixels, "
               "not \"" +
               args[i] + "\"";
      }
    } else if (arg == "--ticks" || arg == "--every") {
      const auto value = Number<std::int32_t>(args[++i], 1);
      if (!value) {
        return arg + " needs a number from 1, not \"" + args[i] + "\"";
      }
      (arg == "--ticks" ? parsed.Ticks : parsed.Every.emplace()) = *value;
    } else if (arg == "--seed") {
      parsed.Seed = Number<std::uint32_t>(args[++i], 0);
      if (!parsed.Seed) {
        return "--seed needs a number from 0 to 4294967295, not \"" + args[i] + "\"";
      }
    } else if (arg == "--desktop") {
      parsed.Desktop = args[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option " + arg;
    } else if (!parsed.Saver.empty()) {
      return "one SAVER only, not also " + arg;
    } else {
      parsed.Saver = arg;
    }
  }
  if (parsed.Saver.empty()) {
    return "SAVER is missing";
  }
  if (!parsed.Out) {
    return "--output FILE.png is missing";
  }
  // These checks come after the loop because --every and --output may appear in either order.
  if (parsed.Every && !parsed.Out->HasTickNumber()) {
    return "with --every, the name given with --output needs %d for the tick number";
  }
  // For example, --ticks 10 --every 20 would reach no multiple of 20.
  if (parsed.Every && *parsed.Every > parsed.Ticks) {
    return "--every " + std::to_string(*parsed.Every) + " is more than --ticks " +
           std::to_string(parsed.Ticks) + ": no picture would be written";
  }
  return {};
}

// The screen of the given size, black where the picture does not reach.
void SetDesktop(const std::string& path, int width, int height) {
  const auto picture = LoadPngFile(path);
  // The screen is filled black first, so what the picture does not cover stays black. Errors from
  // loading the PNG reach the caller's catch of std::exception.
  Bitmap screen(width, height);
  screen.GetCanvas().Brush.Color = clBlack;
  screen.GetCanvas().FillRect({0, 0, width, height});
  BitBlt(screen, 0, 0, picture->Width(), picture->Height(), *picture, 0, 0);
  SetDesktopPicture(screen);
}

// Restores the clock-seeded generator when the command ends.
class SeedGuard {
public:
  explicit SeedGuard(std::optional<std::uint32_t> seed) {
    if (seed) {
      FixRandomSeed(*seed);
    }
  }
  // Runs even when no seed was given, passing std::nullopt.
  ~SeedGuard() { FixRandomSeed(std::nullopt); }
  SeedGuard(const SeedGuard&) = delete;
  SeedGuard& operator=(const SeedGuard&) = delete;
};

} // namespace

int RunRenderCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  RenderArguments parsed;
  bool help = false;
  if (const std::string error = Parse(args, parsed, help); !error.empty()) {
    err << "kinovaly-tool render: " << error << "\n"
        << "usage: kinovaly-tool render SAVER -o FILE.png [--size WxH] [--ticks N] "
           "[--every K] [--seed S] [--desktop PICTURE.png]\n";
    return 2;
  }
  if (help) {
    out << Usage;
    return 0;
  }

  // The screen is as large as the picture, and the clock moves by the timer interval per tick.
  HeadlessWindowDriver driver;
  driver.SetScreenSize(parsed.Width, parsed.Height);
  const ScopedWindowDriver screen(driver);
  // The lambda reads `now` by reference, so scene time moves only when the loop adds the interval.
  // Time starts at 0.
  std::uint32_t now = 0;
  const ScopedTickSource clock([&now] { return now; });
  const SeedGuard seed(parsed.Seed);

  if (!parsed.Desktop.empty()) {
    try {
      SetDesktop(parsed.Desktop, parsed.Width, parsed.Height);
    } catch (const std::exception& e) {
      err << "kinovaly-tool render: " << e.what() << "\n";
      return 1;
    }
  }
  LoadedSaver saver;
  try {
    TSaverLoadOptions options;
    // The callback runs during loading, so the scene gets the command's screen size and no sound.
    saver = LoadSaver(parsed.Saver, options, [&](TKinovalyScene& scene) {
      scene.ScreenWidth = parsed.Width;
      scene.ScreenHeight = parsed.Height;
      scene.SoundOn = false;
    });
  } catch (const ESaverLoadError& e) {
    err << e.Message << "\n" << parsed.Saver << ": " << e.what() << "\n";
    return 1;
  }

  TKinovalyScene& scene = *saver.Scene;
  Bitmap picture(parsed.Width, parsed.Height);
  // The scene composites each tick into this local bitmap, and the same bitmap is saved, so it
  // must outlive the loop.
  scene.TargetBitmap = &picture;
  // Like the player, the loaded scene is not rewound: the player rewinds its scene before the
  // first tick loads it, and a rewind after loading would take back the position change that
  // preparing the paths marks, so a sprite that has not moved would stay undrawn.
  const auto interval = static_cast<std::uint32_t>(TickIntervalOf(scene));
  for (std::int64_t tick = 1; tick <= parsed.Ticks; ++tick) {
    // The clock moves before Tick. With an interval of 50, tick 1 runs at 50 and tick 3 at 150.
    now += interval;
    scene.Tick();
    // With --ticks 10 --every 4, pictures are written after ticks 4 and 8 but not 10. Without
    // --every, only tick 10 is written.
    const bool write = parsed.Every ? tick % *parsed.Every == 0 : tick == parsed.Ticks;
    if (!write) {
      continue;
    }
    const std::string name = parsed.Out->For(tick);
    try {
      SavePngFile(picture, name);
    } catch (const std::exception& e) {
      // The first failed write ends the run; pictures written before it stay and have already been
      // named.
      err << "kinovaly-tool render: cannot write " << name << ": " << e.what() << "\n";
      return 1;
    }
    // The name is printed only after the save succeeded.
    out << name << "\n";
  }
  return 0;
}

} // namespace kinovaly
