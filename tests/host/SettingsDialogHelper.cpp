// The settings flow's dialog on the real display, for the display tests, as the player runs
// it: settings_dialog_helper settings|about MODE SAVER [go] [about] [silent]
//   settings: the settings dialog; about: the About box alone, without an owner.
//   MODE: the run mode (3 stores on OK, 5 does not); SAVER: the saver file the settings
//   belong to; go, about: the optional buttons; silent: the scene's sound is off.
// When the dialog ends it prints the scene's TimerInterval and SoundOn.

#include "DialogTestScene.h"
#include "host/ScrSaver.h"
#include "host/SettingsDialog.h"
#include "platform/win/sdl/SdlWindowDriver.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  using namespace kinovaly;
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s settings|about MODE SAVER [go] [about] [silent]\n", argv[0]);
    return 2;
  }
  try {
    SdlWindowDriver driver;
    ScopedWindowDriver installed(driver);
    Host().RunMode = static_cast<TRunMode>(std::atoi(argv[2]));
    Host().OwnPath = argv[3];
    auto scene = test::DialogScene();
    for (int i = 4; i < argc; ++i) {
      const std::string option = argv[i];
      scene->ShowGoButton |= option == "go";
      scene->AboutShowGoButton |= option == "go";
      scene->ShowAboutButton |= option == "about";
      scene->SoundOn &= option != "silent";
    }
    if (std::string(argv[1]) == "about") {
      ShowAboutBox(0, *scene);
    } else {
      ShowSettingsDialog(*scene);
    }
    std::printf("TimerInterval=%d SoundOn=%d\n", scene->TimerInterval, scene->SoundOn ? 1 : 0);
    return 0;
  } catch (const WindowSystemError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 2;
  }
}
