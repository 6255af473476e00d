// kinovaly, the player: takes its Linux options, starts the window system (SDL: a real
// display, another program's window, or xscreensaver's window) and runs the flow of the run
// mode. The flows end with exit code 0 on every path; only a command line that cannot be
// followed (2) or a window system that cannot start (1) ends otherwise, before any flow runs.
//
// KINOVALY_RANDOM_SEED, a number, fixes the seed of the random generator, so that a run can be
// compared picture for picture with kinovaly-tool render --seed (tests and benchmarks use it).

#include "host/CommandLine.h"
#include "host/Flows.h"
#include "host/utils.h"

#include "platform/core/Random.h"
#include "platform/win/MessageBox.h"
#include "platform/win/sdl/SdlWindowDriver.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* RandomSeedVariable = "KINOVALY_RANDOM_SEED";

int Fail(const std::string& message, int code) {
  std::fprintf(stderr, "kinovaly: %s\n", message.c_str());
  return code;
}

} // namespace

int main(int argc, char** argv) {
  using namespace kinovaly;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  PlayerOptions options;
  try {
    options = TakeCommandLine(arguments, std::getenv(XScreenSaverWindowVariable));
  } catch (const ECommandLineError& error) {
    return Fail(std::string(error.what()) + "\nTry 'kinovaly --help'.", 2);
  }
  if (options.Help) {
    std::fputs(PlayerUsage().c_str(), stdout);
    return 0;
  }
  if (const char* seed = std::getenv(RandomSeedVariable)) {
    const std::optional<std::int32_t> value = TextToInt(seed);
    if (!value) {
      return Fail(std::string(RandomSeedVariable) + " is not a number: '" + seed + "'", 2);
    }
    FixRandomSeed(static_cast<std::uint32_t>(*value));
  }
  // Nobody can answer a box behind xscreensaver's window: a hack writes its boxes to standard
  // error (which xscreensaver keeps) and takes the answer of an absent user.
  std::optional<ScopedMessageBoxHandler> boxesOnStandardError;
  if (Host().Hack) {
    boxesOnStandardError.emplace(
        [](WindowHandle, const std::string& text, const std::string& caption, unsigned style) {
          return AnswerMessageBoxOnStandardError(text, caption, style);
        });
  }
  try {
    SdlWindowDriver driver(SdlWindowOptions{options.Windowed, options.DrawInto});
    ScopedWindowDriver installed(driver);
    RunPlayer();
  } catch (const WindowSystemError& error) {
    return Fail(error.what(), 1);
  }
  return 0;
}
