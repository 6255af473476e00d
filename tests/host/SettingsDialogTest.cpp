// The settings dialog and the About box on the headless window driver with the real dialog
// manager and fonts: their templates, what they show, what input does, and what is stored.

#include "host/SettingsDialog.h"
#include "DialogTestScene.h"
#include "HostTestSupport.h"
#include "engine/Scene.h"
#include "host/ScrSaver.h"
#include "host/Settings.h"
#include "platform/dialogs/Dialog.h"
#include "platform/shell/Shell.h"
#include "platform/win/Keyboard.h"
#include "platform/win/ScreenMetrics.h"
#include "platform/win/headless/HeadlessWindowDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kinovaly {
namespace {

// The templates as the reference font's factors make them, spelled in dialog units.
DialogTemplateBuffer ExpectedSettingsTemplate(const TKinovalyScene& s) {
  DialogTemplateBuffer b;
  // The item count is ten plus one for each optional button shown. The size of 191 by 155 and each
  // item's place are in dialog units: the design pixels (304 by 240) divided by the reference
  // factors 1.59 and 1.55, then rounded.
  BeginDialogTemplate(b, 10 + s.ShowGoButton + s.ShowAboutButton, 191, 155, s.SettingsCaption,
                      s.SettingsFontSize, s.SettingsFontName);
  // Items follow the order in which the dialog builds them, so OK is the third item (index 2). Its
  // 127, 4, 57, 15 is the design 202, 6, 91, 23 divided by the reference factors.
  AddDialogItem(b, 0x00010002, 6, "", 0x84, 4, 15, 118, 12);
  AddDialogItem(b, 0x00010003, 5, "Play sound", 0x80, 4, 39, 81, 11);
  AddDialogItem(b, 0x00010001, 1, "OK", 0x80, 127, 4, 57, 15);
  AddDialogItem(b, 0x00010000, 2, "Cancel", 0x80, 127, 22, 57, 15);
  if (s.ShowGoButton) {
    AddDialogItem(b, 0x00010000, 4, "Go ->", 0x80, 156, 90, 28, 15);
  }
  if (s.ShowAboutButton) {
    AddDialogItem(b, 0x00010000, 7, "About", 0x80, 127, 115, 57, 15);
  }
  // The label follows the scene's TimerInterval: 50 ms gives 1000 / 50 = 20 frames per second.
  AddDialogItem(b, 0, 200, "20 frames per second", 0x82, 4, 28, 118, 11);
  AddDialogItem(b, 0, 201, "Speed", 0x82, 4, 5, 118, 10);
  // Multi-line texts get a \r after every line, the last one included.
  AddDialogItem(b, 0, 202, "line 1\rline 2\r", 0x82, 4, 55, 179, 26);
  AddDialogItem(b, 0, 203, "Support:", 0x82, 4, 80, 179, 10);
  AddDialogItem(b, 0, 204, "http://example.org/support", 0x82, 4, 92, 152, 11);
  AddDialogItem(b, 0, 205, "note\r", 0x82, 4, 105, 121, 46);
  return b;
}

DialogTemplateBuffer ExpectedAboutTemplate(const TKinovalyScene& s) {
  DialogTemplateBuffer b;
  // The count is five fixed items plus one for the optional Go button.
  BeginDialogTemplate(b, 5 + s.AboutShowGoButton, 200, 174, s.AboutCaption, s.AboutFontSize,
                      s.AboutFontName);
  AddDialogItem(b, 0x00010001, 1, "OK", 0x80, 70, 154, 57, 15);
  if (s.AboutShowGoButton) {
    AddDialogItem(b, 0x00010000, 4, "Go ->", 0x80, 166, 88, 28, 15);
  }
  AddDialogItem(b, 0, 202, "About line\r", 0x82, 4, 3, 187, 76);
  AddDialogItem(b, 0, 203, "Web:", 0x82, 4, 77, 188, 10);
  AddDialogItem(b, 0, 204, "www.example.org", 0x82, 4, 89, 162, 11);
  AddDialogItem(b, 0, 205, "about note\r", 0x82, 4, 105, 187, 48);
  return b;
}

TEST(DialogTemplates, BothDialogsHoldTheirControlsInOrderAndInPlace) {
  for (const bool optional : {false, true}) {
    SCOPED_TRACE(optional ? "with the optional buttons" : "without them");
    auto scene = test::DialogScene();
    scene->ShowGoButton = scene->ShowAboutButton = scene->AboutShowGoButton = optional;
    // Built with the reference factors, the template must match the hand-spelled one byte for
    // byte. It is then read back to check the parsed OK item.
    const DialogTemplateBuffer settings = BuildSettingsTemplate(*scene, ReferenceFontFactors);
    EXPECT_EQ(settings.Bytes, ExpectedSettingsTemplate(*scene).Bytes);
    const auto read = ReadDialogTemplate(settings.Bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Items.size(), optional ? 12u : 10u);
    const DialogItemTemplate& ok = read->Items[2];
    EXPECT_EQ(ok.Id, 1);
    EXPECT_EQ((std::vector<int>{ok.X, ok.Y, ok.Width, ok.Height}),
              (std::vector<int>{127, 4, 57, 15}));
    EXPECT_EQ(BuildAboutTemplate(*scene, ReferenceFontFactors).Bytes,
              ExpectedAboutTemplate(*scene).Bytes);
  }
}

TEST(DialogTemplates, AnotherFontScalesTheDesignPixelsByItsFactors) {
  auto scene = test::DialogScene();
  // With factors of 2.0 across and 1.0 down, every design pixel is divided by exactly those
  // numbers, which makes the rounding easy to trace.
  const auto read = ReadDialogTemplate(BuildSettingsTemplate(*scene, {2.0, 1.0}).Bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Width, 152);  // 304 / 2
  EXPECT_EQ(read->Height, 240); // 240 / 1
  const DialogItemTemplate& ok = read->Items[2];
  EXPECT_EQ((std::vector<int>{ok.X, ok.Y, ok.Width, ok.Height}), (std::vector<int>{101, 6, 46, 23}))
      << "202 / 2, 6, 91 / 2 (45.5, to even), 23";
}

class SettingsDialogTest : public test::HostTest {
protected:
  // rmConfig is the mode whose OK stores the settings, and the saver path decides the settings key
  // that Stored reads.
  SettingsDialogTest() {
    Host().RunMode = rmConfig;
    Host().OwnPath = (dir_ / "Aquarium.scr").string();
  }

  // An action at a moment of the driver's clock, given the dialog then running.
  void At(std::uint64_t time, std::function<void(WindowHandle)> action) {
    // The action is moved into the scheduled closure so it outlives the caller's std::function. It
    // receives the About box while one runs, and otherwise the settings dialog held in
    // SaverWindow.
    driver.At(time, [action = std::move(action)] {
      action(Host().InfoBoxWindow != 0 ? Host().InfoBoxWindow : Host().SaverWindow);
    });
  }

  void ClickControl(WindowHandle dialog, int id) {
    TRect rect;
    // The ASSERT here ends only this helper. The click lands at the centre of the control's
    // rectangle.
    ASSERT_TRUE(GetDlgItemRect(dialog, id, rect));
    driver.Click(dialog, WM_LBUTTONDOWN, (rect.Left + rect.Right) / 2,
                 (rect.Top + rect.Bottom) / 2);
  }

  std::map<std::string, std::string> Stored() {
    return test::StoredSettings(SettingsKeyPath(Host().OwnPath));
  }

  // The driver is declared before installed, so it is built first and destroyed last, outliving
  // its installation.
  HeadlessWindowDriver driver;
  ScopedWindowDriver installed{driver};
  std::unique_ptr<TKinovalyScene> scene = test::DialogScene();
  std::vector<std::vector<std::string>> opened;
  // Records each command line the dialogs ask to start and reports success;
  // GoButtonsOpenTheirLinks compares this record.
  ScopedProgramStarter opener{[this](const std::vector<std::string>& argv) {
    opened.push_back(argv);
    return true;
  }};
};

TEST_F(SettingsDialogTest, TheSpeedBarAndItsLabelShowTheTimerInterval) {
  struct Case {
    std::int32_t interval;
    bool sound;
    std::string label;
    int position;
  };
  // An interval of 0 shows 1 frame at position 1. 30 ms gives 1000 / 30 = 33.3, shown as 33. 2000
  // ms gives 0.5, rounded to even as 0, while the thumb stays at 1. 1 ms gives 1000 frames with
  // the thumb at the top position, 40.
  const std::vector<Case> cases = {
      {50, true, "20 frames per second", 20},
      {0, false, "1 frames per second", 1},
      {30, true, "33 frames per second", 33},
      {2000, true, "0 frames per second", 1}, // 0.5 rounds to even; the thumb stays in 1..40
      {1, true, "1000 frames per second", 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    scene->TimerInterval = c.interval;
    scene->SoundOn = c.sound;
    std::optional<TRect> where;
    // Times are offset from driver.Now() because the driver's clock carries on across the dialogs
    // of the loop.
    At(driver.Now() + 10, [&](WindowHandle dialog) {
      EXPECT_TRUE(driver.Shown(dialog));
      EXPECT_EQ(GetDlgItemText(dialog, IdFramesLabel), c.label);
      EXPECT_EQ(GetDlgItemScrollPos(dialog, IdSpeedBar), c.position);
      EXPECT_EQ(IsDlgButtonChecked(dialog, IdPlaySound), c.sound ? BST_CHECKED : BST_UNCHECKED);
      EXPECT_EQ(GetFocusedDlgItem(dialog), IdSpeedBar);
      where.emplace();
      GetWindowRect(dialog, *where);
      // Esc cancels, so nothing is stored and the scene's interval is left as set.
      driver.PressKey(dialog, VK_ESCAPE);
    });
    ShowSettingsDialog(*scene);
    ASSERT_TRUE(where);
    // The dialog is centred on the full-screen area, not on the whole screen.
    EXPECT_EQ(where->Left, GetSystemMetrics(SM_CXFULLSCREEN) / 2 - where->Width() / 2);
    EXPECT_EQ(where->Top, GetSystemMetrics(SM_CYFULLSCREEN) / 2 - where->Height() / 2);
    // SaverWindow goes back to 0 once the dialog ends.
    EXPECT_EQ(Host().SaverWindow, 0u);
    EXPECT_EQ(scene->TimerInterval, c.interval) << "nothing changed";
  }
  EXPECT_TRUE(Stored().empty()) << "Esc is Cancel";
}

TEST_F(SettingsDialogTest, TheSpeedIsWhereTheCursorIsOnTheBarAndNeverBeyondItsEnds) {
  struct Case {
    const char* name;
    std::function<void(WindowHandle, const TRect&)> input;
    std::string label;
    std::int32_t interval;
    int position;
  };
  // The bar takes its position from the cursor and clamps it to its ends. A click at the left edge
  // gives position 1 and interval 1000. A click at the right edge gives position 39 and interval
  // 26 (1000 / 39 = 25.6, rounded). An arrow key does not step from the current 20 but follows the
  // cursor, so a cursor off either side gives the same results as a click at that end.
  const std::vector<Case> cases = {
      {"click at the left end",
       [&](WindowHandle d, const TRect& bar) {
         driver.Click(d, WM_LBUTTONDOWN, bar.Left, bar.Top + 4);
       },
       "0 frames per second", 1000, 1},
      {"click at the right end",
       [&](WindowHandle d, const TRect& bar) {
         driver.Click(d, WM_LBUTTONDOWN, bar.Right - 1, bar.Top + 4);
       },
       "39 frames per second", 26, 39},
      {"a key with the cursor far left of the bar",
       [&](WindowHandle d, const TRect&) {
         driver.PlaceCursor(0, 0);
         driver.PressKey(d, VK_RIGHT);
       },
       "0 frames per second", 1000, 1},
      {"a key with the cursor far right of the bar",
       [&](WindowHandle d, const TRect&) {
         driver.PlaceCursor(GetSystemMetrics(SM_CXSCREEN) - 1, 0);
         driver.PressKey(d, VK_LEFT);
       },
       "39 frames per second", 26, 39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene->TimerInterval = 50;
    At(driver.Now() + 10, [&](WindowHandle dialog) {
      TRect bar;
      ASSERT_TRUE(GetDlgItemRect(dialog, IdSpeedBar, bar));
      c.input(dialog, bar);
    });
    // The check runs 10 units after the input, so the dialog has handled it; Enter then presses
    // OK, which stores in rmConfig.
    At(driver.Now() + 20, [&](WindowHandle dialog) {
      EXPECT_EQ(GetDlgItemText(dialog, IdFramesLabel), c.label);
      EXPECT_EQ(GetDlgItemScrollPos(dialog, IdSpeedBar), c.position);
      driver.PressKey(dialog, VK_RETURN);
    });
    ShowSettingsDialog(*scene);
    EXPECT_EQ(scene->TimerInterval, c.interval);
    EXPECT_EQ(Stored()["Timer Interval"], std::to_string(c.interval));
  }
}

TEST_F(SettingsDialogTest, OnlyOkInModeThreeStoresTheSettings) {
  struct Case {
    const char* name;
    TRunMode mode;
    std::function<void(WindowHandle)> end;
    std::map<std::string, std::string> stored;
  };
  // Only OK in rmConfig, by Enter or by click, writes anything. Cancel, Esc, and OK under
  // rmConfigNoSave leave the store empty.
  const std::vector<Case> cases = {
      {"OK by Enter",
       rmConfig,
       [&](WindowHandle d) { driver.PressKey(d, VK_RETURN); },
       {{"Timer Interval", "1000"}, {"Play Sound", "0"}}},
      {"OK clicked",
       rmConfig,
       [&](WindowHandle d) { ClickControl(d, IdOk); },
       {{"Timer Interval", "1000"}, {"Play Sound", "0"}}},
      {"Cancel clicked", rmConfig, [&](WindowHandle d) { ClickControl(d, IdCancel); }, {}},
      {"Esc", rmConfig, [&](WindowHandle d) { driver.PressKey(d, VK_ESCAPE); }, {}},
      {"OK in mode 5", rmConfigNoSave, [&](WindowHandle d) { driver.PressKey(d, VK_RETURN); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no registry file, so values stored by a previous case cannot show up.
    std::filesystem::remove(registryFile_);
    Host().RunMode = c.mode;
    scene->TimerInterval = 50;
    scene->SoundOn = true;
    At(driver.Now() + 10, [&](WindowHandle dialog) {
      TRect bar;
      GetDlgItemRect(dialog, IdSpeedBar, bar);
      // Every case gets the same input, the speed at the left end (interval 1000) and Play sound
      // unticked, so only the ending differs.
      driver.Click(dialog, WM_LBUTTONDOWN, bar.Left, bar.Top + 4); // 0 frames per second
      driver.PressKey(dialog, VK_TAB);                             // to "Play sound"
      driver.PressKey(dialog, VK_SPACE);                           // off
    });
    At(driver.Now() + 20, [&](WindowHandle dialog) {
      EXPECT_EQ(IsDlgButtonChecked(dialog, IdPlaySound), BST_UNCHECKED);
      c.end(dialog);
    });
    ShowSettingsDialog(*scene);
    EXPECT_EQ(Stored(), c.stored);
    EXPECT_FALSE(scene->SoundOn) << "the scene follows the dialog whether it is stored or not";
    EXPECT_EQ(scene->TimerInterval, 1000);
  }
}

TEST_F(SettingsDialogTest, TickingPlaySoundAgainStoresAFullCount) {
  scene->SoundOn = false;
  // A count of 3 is not kept: ticking the box on and pressing OK stores 10 under Play Sound.
  Host().PlaySoundCount = 3;
  At(10, [&](WindowHandle dialog) { ClickControl(dialog, IdPlaySound); });
  At(20, [&](WindowHandle dialog) { driver.PressKey(dialog, VK_RETURN); });
  ShowSettingsDialog(*scene);
  EXPECT_TRUE(scene->SoundOn);
  EXPECT_EQ(Stored()["Play Sound"], "10");
}

TEST_F(SettingsDialogTest, TheCloseBoxAndAltF4LeaveBothDialogsOpen) {
  scene->ShowAboutButton = true;
  std::vector<WindowHandle> stillOpen;
  At(10, [&](WindowHandle dialog) {
    driver.PressCloseButton(dialog);
    // After the close button and Alt+F4, the next step must still find the same dialog answering.
    driver.PressKey(dialog, VK_F4, true);
  });
  At(20, [&](WindowHandle dialog) {
    stillOpen.push_back(dialog);
    ClickControl(dialog, IdAbout);
  });
  At(30, [&](WindowHandle about) {
    driver.PressCloseButton(about);
    driver.PressKey(about, VK_F4, true);
  });
  At(40, [&](WindowHandle about) {
    stillOpen.push_back(about);
    driver.PressKey(about, VK_ESCAPE); // OK in the About box
  });
  At(50, [&](WindowHandle dialog) {
    EXPECT_EQ(dialog, stillOpen.front()) << "back in the settings dialog";
    driver.PressKey(dialog, VK_ESCAPE); // Cancel there
  });
  ShowSettingsDialog(*scene);
  ASSERT_EQ(stillOpen.size(), 2u);
  // Two different windows were reached after the close attempts, so both dialogs survived them,
  // and both are destroyed once Esc ends each.
  EXPECT_NE(stillOpen[0], stillOpen[1]);
  EXPECT_FALSE(IsWindow(stillOpen[0]));
  EXPECT_FALSE(IsWindow(stillOpen[1]));
  EXPECT_TRUE(Stored().empty());
}

TEST_F(SettingsDialogTest, TheAboutBoxRunsOverTheSettingsDialogWhichWaitsMeanwhile) {
  scene->ShowAboutButton = true;
  WindowHandle settings = 0;
  At(10, [&](WindowHandle dialog) {
    settings = dialog;
    ClickControl(dialog, IdAbout);
  });
  At(20, [&](WindowHandle about) {
    EXPECT_NE(about, settings);
    EXPECT_EQ(Host().InfoBoxWindow, about);
    EXPECT_EQ(Host().SaverWindow, settings);
    EXPECT_TRUE(driver.Shown(about));
    EXPECT_TRUE(driver.Shown(settings));
    TRect box;
    GetWindowRect(about, box);
    EXPECT_EQ(box.Left, GetSystemMetrics(SM_CXFULLSCREEN) / 2 - box.Width() / 2);
    // While the About box runs, Enter sent to the waiting settings dialog is not taken as its OK;
    // the empty store at the end proves it.
    driver.PressKey(settings, VK_RETURN); // the settings dialog waits: this is not OK there
    driver.PressKey(about, VK_RETURN);    // OK of the About box
  });
  At(30, [&](WindowHandle dialog) {
    EXPECT_EQ(dialog, settings) << "the About box is gone, the settings dialog is still there";
    // InfoBoxWindow returns to 0 when the box ends, so At hands the settings dialog to the next
    // action.
    EXPECT_EQ(Host().InfoBoxWindow, 0u);
    driver.PressKey(dialog, VK_ESCAPE);
  });
  ShowSettingsDialog(*scene);
  EXPECT_TRUE(Stored().empty()) << "the Enter meant for the waiting dialog did not press its OK";
}

TEST_F(SettingsDialogTest, GoButtonsOpenTheirLinks) {
  scene->ShowGoButton = scene->ShowAboutButton = scene->AboutShowGoButton = true;
  At(10, [&](WindowHandle dialog) { ClickControl(dialog, IdGo); });
  At(20, [&](WindowHandle dialog) { ClickControl(dialog, IdAbout); });
  At(30, [&](WindowHandle about) { ClickControl(about, IdGo); });
  At(40, [&](WindowHandle about) { driver.PressKey(about, VK_ESCAPE); }); // Enter would be Go
  At(50, [&](WindowHandle dialog) { driver.PressKey(dialog, VK_ESCAPE); });
  ShowSettingsDialog(*scene);
  EXPECT_EQ(opened,
            (std::vector<std::vector<std::string>>{{"xdg-open", "http://example.org/support"},
                                                   {"xdg-open", "http://www.example.org"}}));
}

TEST_F(SettingsDialogTest, TheAboutBoxAloneEndsWithOkOrEsc) {
  // Without an owner, the box runs on its own. Both Enter and Esc end it, destroying its window
  // and clearing InfoBoxWindow.
  const WindowHandle owner = 0;
  for (const unsigned key : {VK_RETURN, VK_ESCAPE}) {
    WindowHandle shown = 0;
    At(driver.Now() + 10, [&](WindowHandle about) {
      shown = about;
      driver.PressKey(about, key);
    });
    ShowAboutBox(owner, *scene);
    EXPECT_NE(shown, 0u);
    EXPECT_FALSE(IsWindow(shown));
    EXPECT_EQ(Host().InfoBoxWindow, 0u);
  }
}

// A demo closing: its full-screen window shows the About box from its WM_DESTROY, owned by
// itself, ignoring every message while the box runs, and then posts the quit message.
TEST_F(SettingsDialogTest, TheAboutBoxRunsFromTheWMDestroyOfTheWindowThatOwnsIt) {
  Host().RunMode = rmDemo;
  std::vector<unsigned> heard; // while the box runs
  // While the box is up, this procedure records and swallows every message. Any WM_TIMER or
  // WM_MOUSEMOVE it records means the box's loop dispatched messages of the window below.
  WindowClass saverClass{"DemoWindow", [&](WindowHandle w, unsigned m, WParam wp, LParam lp) {
                           if (Host().InfoBoxWindow != 0) {
                             heard.push_back(m);
                             return LResult{0};
                           }
                           if (m == WM_DESTROY) {
                             // The box runs inside WM_DESTROY, owned by the window being
                             // destroyed. The quit message is posted only after the box ends, so
                             // the GetMessage loop below keeps running until then.
                             ShowAboutBox(w, *scene);
                             PostQuitMessage(0);
                           }
                           return DefWindowProc(w, m, wp, lp);
                         }};
  RegisterClass(saverClass);
  const WindowHandle window =
      CreateWindowEx(WS_EX_TOPMOST, "DemoWindow", "", WS_POPUP | WS_VISIBLE, 0, 0,
                     GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 0);
  ASSERT_NE(window, 0u);
  // A 5-unit timer keeps WM_TIMER messages coming for as long as the box is up.
  SetTimer(window, 1, 5);
  WindowHandle box = 0;
  // WM_CLOSE reaches DefWindowProc, which destroys the window and so brings WM_DESTROY.
  driver.At(10, [&] { PostMessage(window, WM_CLOSE, 0, 0); });
  At(20, [&](WindowHandle about) {
    box = about;
    EXPECT_TRUE(driver.Shown(about));
    EXPECT_FALSE(driver.Shown(window)) << "the closing window no longer covers the box";
    TRect rect;
    GetWindowRect(about, rect);
    EXPECT_EQ(rect.Left, GetSystemMetrics(SM_CXFULLSCREEN) / 2 - rect.Width() / 2);
    EXPECT_EQ(rect.Top, GetSystemMetrics(SM_CYFULLSCREEN) / 2 - rect.Height() / 2);
    driver.MoveMouse(window, 5, 5); // input for the closing window is not dispatched
    driver.PressKey(about, VK_RETURN);
  });
  Msg msg;
  // This loop runs until the PostQuitMessage from WM_DESTROY, which comes only after the About box
  // returns.
  while (GetMessage(msg)) {
    DispatchMessage(msg);
  }
  EXPECT_NE(box, 0u);
  EXPECT_FALSE(IsWindow(box));
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(Host().InfoBoxWindow, 0u);
  EXPECT_TRUE(std::find(heard.begin(), heard.end(), WM_TIMER) == heard.end() &&
              std::find(heard.begin(), heard.end(), WM_MOUSEMOVE) == heard.end())
      << "the box's loop dispatched a message of the window below it";
}

TEST_F(SettingsDialogTest, FontsAreMeasuredAgainstTheReferenceFont) {
  // 8-point MS Sans Serif is the reference font, and its factors are the 1.59 and 1.55 that the
  // templates divide by.
  const DialogFactors reference = MeasureDialogFont(8, "MS Sans Serif");
  EXPECT_DOUBLE_EQ(reference.Fx, 1.59);
  EXPECT_DOUBLE_EQ(reference.Fy, 1.55);

  // An unknown face measures as the substitute fontconfig gives for it.
  const auto substitute = Font::Create(-16, false, "No Such Face 4711");
  ASSERT_TRUE(substitute);
  const DialogFactors unknown = MeasureDialogFont(12, "No Such Face 4711");
  const DialogFactors known = MeasureDialogFont(12, substitute->FamilyName());
  EXPECT_DOUBLE_EQ(unknown.Fx, known.Fx);
  EXPECT_DOUBLE_EQ(unknown.Fy, known.Fy);

  // Across from the average character width, down from the height.
  const auto small = Font::Create(-11, false, "MS Sans Serif");
  const auto large = Font::Create(-16, false, "MS Sans Serif");
  const DialogFactors twelve = MeasureDialogFont(12, "MS Sans Serif");
  // The 12-point factors are the reference ones scaled by the ratio of average widths and the
  // ratio of heights of the -16 and -11 pixel fonts. Each value is first passed through MulDiv
  // with 200 over 4 or 8.
  EXPECT_DOUBLE_EQ(twelve.Fx, MulDiv(200, large->AverageCharWidth(), 4) * 1.59 /
                                  MulDiv(200, small->AverageCharWidth(), 4));
  EXPECT_DOUBLE_EQ(twelve.Fy,
                   MulDiv(200, large->Height(), 8) * 1.55 / MulDiv(200, small->Height(), 8));

  // A font so large that its dialogs cannot be made.
  const DialogFactors huge = MeasureDialogFont(30000, "MS Sans Serif");
  // When the dialogs cannot be built at that size, the factors fall back to 1.5 in both
  // directions, compared exactly.
  EXPECT_EQ(huge.Fx, 1.5);
  EXPECT_EQ(huge.Fy, 1.5);
}

} // namespace
} // namespace kinovaly
