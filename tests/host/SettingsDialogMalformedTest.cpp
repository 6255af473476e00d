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
         s.SettingsLines = s.AboutLines = std::vector<std::string>(2000, wide);
       },
       true},
      {"one line of 300000 characters",
       [](TKinovalyScene& s) { s.SettingsNotes = {std::string(300000, 'x')}; }, true},
      {"control characters and NULs",
       [](TKinovalyScene& s) {
         s.SettingsCaption = std::string("\x01\x02\t\x1B\0z", 6);
         s.SpeedLabel = std::string(255, '\t');
         s.SupportLink = std::string("http://\0\n", 9);
         s.SettingsNotes = {std::string(255, '&'), std::string("\r\n\r\n")};
         s.AboutCaption = std::string("About\0box", 9);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto scene = test::DialogScene();
    scene->ShowGoButton = scene->ShowAboutButton = scene->AboutShowGoButton = true;
    c.change(*scene);
    // Each dialog on a driver of its own, so that an answer meant for a dialog that never
    // showed cannot reach the other one.
    const auto shows = [&](const std::function<void()>& run, unsigned key) {
      HeadlessWindowDriver driver;
      ScopedWindowDriver installed(driver);
      bool shown = false;
      driver.At(10, [&] {
        const WindowHandle dialog =
            Host().InfoBoxWindow != 0 ? Host().InfoBoxWindow : Host().SaverWindow;
        shown = dialog != 0;
        driver.PressKey(dialog, key);
      });
      run();
      return shown;
    };
    EXPECT_EQ(shows([&] { ShowSettingsDialog(*scene); }, VK_ESCAPE), c.shows);
    EXPECT_EQ(shows([&] { ShowAboutBox(0, *scene); }, VK_RETURN), c.shows);
  }
}

} // namespace
} // namespace kinovaly
