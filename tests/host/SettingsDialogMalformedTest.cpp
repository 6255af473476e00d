// Dialog texts and fonts from hostile scene files: the dialogs show what they can, or nothing,
// and end; none of them crashes, hangs or allocates without bound.

#include "DialogTestScene.h"
#include "HostTestSupport.h"
#include "host/ScrSaver.h"
#include "host/SettingsDialog.h"
#include "platform/win/Keyboard.h"
#include "platform/win/headless/HeadlessWindowDriver.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

namespace kinovaly {
namespace {

class SettingsDialogMalformedTest : public test::HostTest {};

TEST_F(SettingsDialogMalformedTest, HostileTextsAndFontsEndCleanly) {
  struct Case {
    const char* name;
    std::function<void(TKinovalyScene&)> change;
    bool shows;
  };
  const std::string wide(255, 'W');
  const std::vector<Case> cases = {
      {"font size 0", [](TKinovalyScene& s) { s.SettingsFontSize = s.AboutFontSize = 0; }, true},
      // The template keeps the low 16 bits: 65524 points, too large for any dialog.
      {"negative font size", [](TKinovalyScene& s) { s.SettingsFontSize = s.AboutFontSize = -12; },
       false},
      {"font size whose low 16 bits are 8", [](TKinovalyScene& s) { s.SettingsFontSize = 0x10008; },
       true},
      {"largest font size",
       [](TKinovalyScene& s) { s.SettingsFontSize = s.AboutFontSize = INT_MAX; }, false},
      {"smallest font size",
       [](TKinovalyScene& s) { s.SettingsFontSize = s.AboutFontSize = INT_MIN; }, true},
      {"face of odd bytes",
       [](TKinovalyScene& s) { s.SettingsFontName = s.AboutFontName = std::string(255, '\xFF'); },
       true},
      {"face with a NUL",
       [](TKinovalyScene& s) { s.SettingsFontName = std::string("Arial\0x", 7); }, true},
      {"many long lines",
       [&](TKinovalyScene& s) {
         s.SettingsLines = s.AboutLines = std::vector<std::string>(20000, wide);
       },
       true},
      {"one line of a megabyte",
       [](TKinovalyScene& s) { s.SettingsNotes = {std::string(1 << 20, 'x')}; }, true},
      {"control characters and NULs",
       [](TKinovalyScene& s) {
         s.SettingsCaption = std::string("\x01\x02\t\x1B\0z", 6);
         s.SpeedLabel = std::string(255, '\t');
         s.SupportLink = std::string("http://\0\n", 9);
         s.SettingsNotes = {std::string(255, '&'), std::string("\r\n\r\n")};
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessWindowDriver driver;
    ScopedWindowDriver installed(driver);
    auto scene = test::DialogScene();
    scene->ShowGoButton = scene->ShowAboutButton = scene->AboutShowGoButton = true;
    c.change(*scene);
    int shown = 0;
    const auto answer = [&](unsigned key) {
      driver.At(driver.Now() + 10, [&, key] {
        const WindowHandle dialog =
            Host().InfoBoxWindow != 0 ? Host().InfoBoxWindow : Host().SaverWindow;
        shown += dialog != 0 ? 1 : 0;
        if (dialog != 0) {
          driver.PressKey(dialog, key);
        }
      });
    };
    answer(VK_ESCAPE);
    ShowSettingsDialog(*scene);
    answer(VK_RETURN);
    ShowAboutBox(0, *scene);
    EXPECT_EQ(shown, c.shows ? 2 : 0);
  }
}

} // namespace
} // namespace kinovaly
