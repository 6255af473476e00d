// The saver window on the headless driver: its message table in every run mode, the input
// grace, closing at the end of a demo, the preview's stretch and the palette, with the scene
// loaded by the first tick from a real saver file and a clock that only the test moves.

#include "host/SaverWindow.h"

#include "HostTestSupport.h"
#include "PasswordDouble.h"
#include "PlayerFixtures.h"

#include "engine/Scene.h"
#include "host/Flows.h"
#include "host/Password.h"
#include "host/ScrSaver.h"
#include "platform/core/MemoryStream.h"
#include "platform/core/ResourceGuard.h"
#include "platform/gdi/PaletteMode.h"
#include "platform/registry/Registry.h"
#include "platform/win/Keyboard.h"
#include "platform/win/headless/HeadlessWindowDriver.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kinovaly {
namespace {

constexpr TColor Blue = 0xC00000;
constexpr TColor Red = 0x0000FF;

// The message boxes shown, with their owners.
struct OwnedBox {
  WindowHandle Owner;
  std::string Text;
};

// A headless screen of 64 x 48 for one run, in force while it lives.
struct Screen {
  Screen() : installed(driver) { driver.SetScreenSize(64, 48); }
  // Runs `action` on the saver window once the clock has reached `time`.
  void At(std::uint64_t time, std::function<void(HeadlessWindowDriver&, WindowHandle)> action) {
    driver.At(time, [this, action = std::move(action)] { action(driver, Host().SaverWindow); });
  }
  HeadlessWindowDriver driver;
  ScopedWindowDriver installed;
};

class SaverWindowTest : public test::HostTest {
protected:
  SaverWindowTest()
      : boxes_([this](WindowHandle owner, const std::string& text, const std::string&, unsigned) {
          boxes.push_back({owner, text});
          return IDOK;
        }) {
    saver_ = (dir_ / "Test.scr").string();
    InitResourceGuard();
  }

  // Writes the saver file the flows play.
  void UseScene(const SceneRecord& scene) const { test::WriteSaver(saver_, scene); }

  // A fresh host in `mode` for the saver file.
  void StartHost(TRunMode mode) const {
    Host() = HostState{};
    Host().OwnPath = saver_;
    Host().RunMode = mode;
  }

  // Runs the full-screen flow in `mode` on the screen, whose actions are scheduled; a click
  // and a key at `endAt` end runs that nothing else ends. Returns the time the window closed.
  std::uint64_t RunFullScreen(TRunMode mode, Screen& screen, std::uint64_t endAt = 60000) const {
    StartHost(mode);
    screen.At(endAt, [](HeadlessWindowDriver& driver, WindowHandle window) {
      driver.Click(window, WM_LBUTTONDOWN, 1, 1);
      driver.PressKey(window, 'A');
    });
    RunFullScreenFlow();
    return screen.driver.Now();
  }

  std::string saver_;
  std::vector<OwnedBox> boxes;

private:
  ScopedMessageBoxHandler boxes_;
};

// Dispatches the messages posted so far (a WM_CLOSE among them), and no timer.
void DispatchPosted() {
  constexpr unsigned Sentinel = 0x8000;
  PostMessage(0, Sentinel, 0, 0);
  Msg msg;
  while (GetMessage(msg) && msg.Message != Sentinel) {
    DispatchMessage(msg);
  }
}

// One message sent to a fresh saver window in each run mode (and as an xscreensaver hack),
// and what the window did: closed ('c'), asked the password and closed ('p', the password
// being accepted), or stayed ('.'); what it returned; the input grace afterwards ('-' for
// unchanged; the password dialog gives 4 again).
TEST_F(SaverWindowTest, TheMessageTableOfEveryRunMode) {
  Screen screen;
  {
    Registry registry;
    ASSERT_TRUE(registry.OpenKey(DesktopKey, true));
    registry.WriteInteger(UsePasswordValue, 1);
  }
  struct Row {
    const char* name;
    unsigned message;
    WParam wParam;
    std::int32_t grace;
    bool passwordBusy;
    // One character per column: modes 0 to 6, then mode 2 as a hack.
    const char* closes;
    const char* returns; // '0', '1'
    const char* graceAfter;
  };
  const Row rows[] = {
      {"deactivated", WM_ACTIVATE, WA_INACTIVE, 0, false, "..p.....", "00000000", "--4-----"},
      {"activated", WM_ACTIVATE, WA_ACTIVE, 0, false, "........", "00000000", "--------"},
      {"application deactivated", WM_ACTIVATEAPP, 0, 0, false, "..p.....", "00000000", "--4-----"},
      {"erase background", WM_ERASEBKGND, 0, 0, false, "........", "00000000", "--------"},
      {"frame deactivated", WM_NCACTIVATE, 0, 0, false, "........", "11011111", "--------"},
      {"frame deactivated for the password dialog", WM_NCACTIVATE, 0, 0, true, "........",
       "11111111", "--------"},
      {"frame activated", WM_NCACTIVATE, 1, 0, false, "........", "11111111", "--------"},
      {"key, no grace left", WM_KEYDOWN, 'A', 0, false, "c.p..cc.", "00000000", "--4-----"},
      {"key within the grace", WM_KEYDOWN, 'A', 3, false, "c....cc.", "00000000", "--0-----"},
      {"character, no grace left", WM_CHAR, 'a', 0, false, "c.p..cc.", "00000000", "--4-----"},
      {"system key, no grace left", WM_SYSKEYDOWN, VK_MENU, 0, false, "c.p..cc.", "00000000",
       "--4-----"},
      {"key released", WM_KEYUP, 'A', 0, false, "........", "00000000", "--------"},
      {"Alt+F4's close command", WM_SYSCOMMAND, SC_CLOSE, 0, false, "cc.cccc.", "00100001",
       "--------"},
      {"the system's screen-saver command", WM_SYSCOMMAND, SC_SCREENSAVE, 0, false, "........",
       "00100001", "--------"},
      {"grace timer", WM_TIMER, GraceTimer, 0, false, "........", "00000000", "44444444"},
      {"mouse move, no grace left", WM_MOUSEMOVE, 0, 0, false, "..p.....", "00000000", "--4-----"},
      {"mouse move within the grace", WM_MOUSEMOVE, 0, 3, false, "........", "00000000",
       "--2-----"},
      {"left button within the grace", WM_LBUTTONDOWN, MK_LBUTTON, 3, false, "c.p...c.", "00000000",
       "--4-----"},
      {"right button", WM_RBUTTONDOWN, MK_RBUTTON, 3, false, "c.p...c.", "00000000", "--4-----"},
      {"middle button", WM_MBUTTONDOWN, MK_MBUTTON, 3, false, "c.p...c.", "00000000", "--4-----"},
      {"left button released", WM_LBUTTONUP, 0, 0, false, "........", "00000000", "--------"},
      {"new palette", WM_QUERYNEWPALETTE, 0, 0, false, "........", "00000000", "--------"},
      {"palette changed", WM_PALETTECHANGED, 0, 0, false, "........", "00000000", "--------"},
  };
  TKinovalyScene scene;
  std::unique_ptr<test::PasswordServicesDouble> services;
  int closeMessages = 0;
  RegisterClass(
      {"conformance", [&](WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
         closeMessages += message == WM_CLOSE ? 1 : 0;
         return SaverWndProc(window, message, wParam, lParam);
       }});
  for (const Row& row : rows) {
    for (int column = 0; column < 8; ++column) {
      const bool hack = column == 7;
      SCOPED_TRACE(std::string(row.name) + (hack ? ", hack" : ", mode " + std::to_string(column)));
      Host().RunMode = hack ? rmSaver : static_cast<TRunMode>(column);
      Host().Hack = hack;
      Host().Scene = &scene;
      Host().PasswordOk = false;
      services.reset(); // its loader goes before the next one is put in place
      services = std::make_unique<test::PasswordServicesDouble>();
      const WindowHandle window =
          CreateWindowEx(0, "conformance", "", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, 0);
      ASSERT_NE(window, 0u);
      Host().InputGrace = row.grace;
      Host().PasswordBusy = row.passwordBusy;
      closeMessages = 0;

      const LResult result = SendMessage(window, row.message, row.wParam, 0);
      DispatchPosted();

      const char closes = row.closes[column];
      EXPECT_EQ(!IsWindow(window), closes != '.');
      EXPECT_EQ(closeMessages, closes != '.' ? 1 : 0);
      EXPECT_EQ(services->VerifierOwners.size(), closes == 'p' ? 1u : 0u);
      EXPECT_EQ(result, row.returns[column] - '0');
      EXPECT_EQ(Host().InputGrace,
                row.graceAfter[column] == '-' ? row.grace : row.graceAfter[column] - '0');
      if (IsWindow(window)) {
        DestroyWindow(window);
      }
      Msg msg;
      while (GetMessage(msg)) { // up to the quit that WM_DESTROY posted
        DispatchMessage(msg);
      }
    }
  }
}

TEST_F(SaverWindowTest, WhileTheAboutBoxRunsEveryMessageIsIgnored) {
  Screen screen;
  TKinovalyScene scene;
  Host().Scene = &scene;
  RegisterClass({"about", SaverWndProc});
  const WindowHandle window =
      CreateWindowEx(0, "about", "", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, 0);
  Host().RunMode = rmDemo;
  Host().InfoBoxWindow = window + 1;
  for (const unsigned message : {WM_KEYDOWN, WM_LBUTTONDOWN, WM_NCACTIVATE, WM_DESTROY}) {
    SCOPED_TRACE(message);
    EXPECT_EQ(SendMessage(window, message, 0, 0), 0);
  }
  DispatchPosted();
  EXPECT_TRUE(IsWindow(window));
  Host().InfoBoxWindow = 0;
}

// Saver mode: mouse movement is forgiven in the first two seconds and four times in every two
// seconds after; a key only uses up the grace; a click or losing the activation close at once.
TEST_F(SaverWindowTest, TheInputGraceOfTheSaver) {
  UseScene(test::PlainScene(Blue));
  using Script = std::function<void(Screen&)>;
  const auto moves = [](Screen& screen, std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t t = from; t <= to; t += 100) {
      screen.At(t, [t](HeadlessWindowDriver& driver, WindowHandle window) {
        driver.MoveMouse(window, static_cast<int>(t / 100 % 60), 5);
      });
    }
  };
  const auto press = [](std::uint64_t time, unsigned key) {
    return [=](Screen& screen) {
      screen.At(time, [key](HeadlessWindowDriver& driver, WindowHandle window) {
        driver.PressKey(window, key);
      });
    };
  };
  const struct {
    const char* name;
    std::vector<Script> script;
    std::uint64_t closesAt;
  } cases[] = {
      {"mouse moves in the first two seconds", {[&](Screen& s) { moves(s, 100, 1900); }}, 60000},
      {"a click in the first two seconds",
       {[](Screen& s) {
         s.At(500, [](HeadlessWindowDriver& driver, WindowHandle window) {
           driver.Click(window, WM_RBUTTONDOWN, 3, 3);
         });
       }},
       500},
      {"five moves in one period", {[&](Screen& s) { moves(s, 2100, 2500); }}, 2500},
      {"four moves in each of two periods",
       {[&](Screen& s) { moves(s, 2100, 2400); }, [&](Screen& s) { moves(s, 4100, 4400); }},
       60000},
      {"a key without a character, then a move",
       {press(2100, VK_SHIFT), [&](Screen& s) { moves(s, 2200, 2200); }},
       2200},
      {"a key without a character, twice", {press(2100, VK_SHIFT), press(2300, VK_SHIFT)}, 2300},
      {"a typing key in the first two seconds", {press(700, 'A')}, 700},
      {"losing the activation",
       {[](Screen& s) {
         s.At(900, [](HeadlessWindowDriver& driver, WindowHandle window) {
           driver.SetActive(window, false);
         });
       }},
       900},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    for (const Script& part : c.script) {
      part(screen);
    }
    EXPECT_EQ(RunFullScreen(rmSaver, screen), c.closesAt);
  }
}

// A scene of five ticks that runs once: a demo closes after its fifth tick when the scene
// says so, the other full-screen modes keep showing its last picture.
TEST_F(SaverWindowTest, ADemoClosesAtTheEndOfItsSceneWhenTheSceneSaysSo) {
  const struct {
    TRunMode mode;
    bool closeAtEnd;
    std::uint64_t closesAt;
  } cases[] = {
      {rmDemo, true, 250}, // five ticks of 50 ms from the first at 50 ms
      {rmDemo, false, 60000},
      {rmFullScreenTest, true, 60000},
      {rmSaver, true, 60000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.closeAtEnd ? ", close at end" : ""));
    SceneRecord scene = test::PlainScene(Blue);
    scene.CycleLength = 5;
    scene.RepeatMode = 0;
    scene.CloseAtEnd = c.closeAtEnd;
    UseScene(scene);
    Screen screen;
    std::int32_t ticks = 0;
    screen.At(59000, [&](HeadlessWindowDriver&, WindowHandle) {
      ticks = Host().Scene->CycleCount * 5 + Host().Scene->CurrentTick - 1;
    });
    EXPECT_EQ(RunFullScreen(c.mode, screen), c.closesAt);
    if (c.closesAt == 60000) {
      EXPECT_EQ(ticks, 5) << "the scene stops after its one run";
    }
  }
}

// A demo whose scene asks for it shows the About box as its window goes; the saver window
// ignores everything meanwhile. The full-screen test and a scene without it show none.
TEST_F(SaverWindowTest, ADemoShowsTheAboutBoxAsItClosesWhenTheSceneAsks) {
  const struct {
    TRunMode mode;
    bool aboutOnExit;
    bool shows;
  } cases[] = {{rmDemo, true, true}, {rmDemo, false, false}, {rmFullScreenTest, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.aboutOnExit ? ", About on exit" : ""));
    SceneRecord scene = test::PlainScene(Blue);
    scene.AboutOnExit = c.aboutOnExit;
    scene.AboutCaption = "About the scene";
    UseScene(scene);
    Screen screen;
    WindowHandle box = 0;
    LResult whileShown = -1;
    screen.At(1000, [&](HeadlessWindowDriver& driver, WindowHandle window) {
      box = Host().InfoBoxWindow;
      whileShown = SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      driver.PressKey(box, VK_RETURN);
    });
    EXPECT_EQ(RunFullScreen(c.mode, screen, 500), c.shows ? 1000u : 500u);
    EXPECT_EQ(box != 0, c.shows);
    if (c.shows) {
      EXPECT_EQ(whileShown, 0);
    }
    EXPECT_EQ(Host().InfoBoxWindow, 0u);
  }
}

// The first tick reads the scene, draws into the window and paces the animation by the
// scene's period, or the stored one, or the one --fps asks for.
TEST_F(SaverWindowTest, TheFirstTickLoadsTheSceneAndPacesTheAnimation) {
  SceneRecord record = test::PlainScene(Blue);
  record.TimerInterval = 40;
  UseScene(record);
  {
    Registry registry;
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Qorvix\\Screen Savers\\Test", true));
    registry.WriteString("Timer Interval", "200");
  }
  const struct {
    const char* name;
    TRunMode mode;
    std::optional<std::int32_t> fps;
    std::int32_t ticksBy1020;
  } cases[] = {
      {"the scene's period in a demo", rmDemo, {}, 25},   // 50, 90, ..., 1010
      {"the stored period in the saver", rmSaver, {}, 5}, // 50, 250, ..., 850
      {"--fps in the saver", rmSaver, 10, 10},            // 50, 150, ..., 950
      {"the scene's period in mode 6", rmFullScreenTest, {}, 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    std::int32_t ticks = 0;
    bool initialisedBeforeFirstTick = true;
    WindowHandle target = 0;
    screen.At(49, [&](HeadlessWindowDriver&, WindowHandle) {
      initialisedBeforeFirstTick = Host().Initialised;
    });
    screen.At(1020, [&](HeadlessWindowDriver&, WindowHandle window) {
      ticks = Host().Scene->CurrentTick - 1;
      target = Host().Scene->TargetWindow == window ? window : 0;
    });
    StartHost(c.mode);
    Host().TimerIntervalOverride = c.fps ? std::optional(1000 / *c.fps) : std::nullopt;
    screen.At(2000, [](HeadlessWindowDriver& driver, WindowHandle window) {
      driver.Click(window, WM_LBUTTONDOWN, 1, 1);
    });
    const std::int32_t runMode = c.mode;
    RunFullScreenFlow();
    EXPECT_FALSE(initialisedBeforeFirstTick);
    EXPECT_EQ(ticks, c.ticksBy1020) << "mode " << runMode;
    EXPECT_NE(target, 0u) << "the scene draws into the window";
  }
}

TEST_F(SaverWindowTest, TheFirstTickWarnsOfLowResourcesButNotInTheSaverAndHidesTheSaversCursor) {
  UseScene(test::PlainScene(Blue));
  const ScopedResourceQuery lowResources([](std::uint16_t) -> std::uint16_t { return 14; });
  for (const TRunMode mode : {rmDemo, rmSaver, rmConfigNoSave, rmFullScreenTest}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    boxes.clear();
    Screen screen;
    int cursor = 99;
    screen.At(100, [&](HeadlessWindowDriver&, WindowHandle) {
      ShowCursor(true);
      cursor = ShowCursor(false);
    });
    RunFullScreen(mode, screen, 200);
    const bool warns = mode != rmSaver;
    ASSERT_EQ(boxes.size(), warns ? 1u : 0u);
    if (warns) {
      EXPECT_EQ(boxes[0].Text, "Out of system resources. Please close one or more unused "
                               "applications or run the program under Windows NT.");
      EXPECT_NE(boxes[0].Owner, 0u) << "owned by the saver window";
    }
    EXPECT_EQ(cursor, mode == rmSaver ? -1 : 0);
  }
}

TEST_F(SaverWindowTest, TheSaverTellsTheSystemItRunsWhereTheSystemHasTheService) {
  UseScene(test::PlainScene(Blue));
  for (const bool toolhelp : {false, true}) {
    for (const TRunMode mode : {rmDemo, rmSaver}) {
      SCOPED_TRACE(std::string(toolhelp ? "with" : "without") + " the service, mode " +
                   std::to_string(mode));
      SetHasToolhelp(toolhelp);
      Screen screen;
      bool running = false;
      screen.At(100, [&](HeadlessWindowDriver& driver, WindowHandle) {
        running = driver.ScreenSaverRunning();
      });
      RunFullScreen(mode, screen, 200);
      EXPECT_EQ(running, toolhelp && mode == rmSaver);
      EXPECT_FALSE(screen.driver.ScreenSaverRunning()) << "and that it ended";
    }
  }
  SetHasToolhelp(false);
}

// The preview draws the scene at 640 x 480 into its picture and stretches that over its
// parent's client area; it has no sound and ends when the parent goes.
TEST_F(SaverWindowTest, ThePreviewStretchesTheScenesPictureIntoItsParent) {
  SceneRecord record = test::PlainScene(Blue);
  record.Sprites = {test::StillSprite(320, 240, 160, 120, Red)};
  UseScene(record);
  Screen screen;
  const WindowHandle parent = screen.driver.AddForeignWindow(160, 120);
  StartHost(rmPreview);
  Host().Arguments = {"/p", std::to_string(parent)};
  std::unique_ptr<Bitmap> shown;
  TSize drawn;
  bool soundOn = true;
  screen.At(500, [&](HeadlessWindowDriver& driver, WindowHandle window) {
    const Bitmap& picture = *driver.Screen(window);
    shown = std::make_unique<Bitmap>(picture.Width(), picture.Height());
    shown->GetCanvas().Draw(0, 0, picture);
    drawn = {Host().PreviewBitmap->Width(), Host().PreviewBitmap->Height()};
    soundOn = Host().Scene->SoundOn;
    driver.DestroyForeignWindow(parent);
  });
  RunPreviewFlow();
  EXPECT_EQ(screen.driver.Now(), 500u) << "the preview ends with its parent";
  EXPECT_EQ(drawn, (TSize{640, 480}));
  EXPECT_FALSE(soundOn);
  ASSERT_TRUE(shown);
  // A quarter of the scene: the sprite at (320, 240) of 160 x 120 lands at (80, 60), 40 x 30.
  const auto expected = test::PictureFromText(
      [] {
        std::vector<std::string> rows(120, std::string(160, 'b'));
        for (int y = 60; y < 90; ++y) {
          rows[y].replace(80, 40, std::string(40, 'r'));
        }
        return rows;
      }(),
      {{'b', Blue}, {'r', Red}});
  EXPECT_TRUE(test::SamePicture(*shown, *expected, "preview_stretch"));
  EXPECT_FALSE(Host().PreviewBitmap) << "freed at the end";
  EXPECT_EQ(test::StoredSettings("SOFTWARE\\Qorvix\\Screen Savers\\Test")["CRC Checked"], "1")
      << "a preview marks the file checked";
}

// On a palette display the window realises the palette of the scene's background; when
// another window changed the display's colours, the next tick repaints the whole picture.
TEST_F(SaverWindowTest, APaletteChangedByAnotherWindowMakesTheNextTickRepaintEverything) {
  SceneRecord record = test::PlainScene(Blue);
  Bitmap back(4, 4, pf8bit);
  back.SetPalette({0x000010, 0x000020, 0x000030, 0x000040});
  back.GetCanvas().Brush.Color = 0x000020;
  back.GetCanvas().FillRect({0, 0, 4, 4});
  MemoryStream file;
  back.SaveToStream(file);
  record.BackgroundPicture = file.TakeBytes();
  record.BackgroundPictureName = "back.bmp";
  record.PictureLayout = 1;
  UseScene(record);
  for (const bool paletteMode : {true, false}) {
    SCOPED_TRACE(paletteMode ? "palette display" : "true-colour display");
    SetPaletteMode(paletteMode);
    Screen screen;
    RegisterClass({"other", DefWindowProc});
    const WindowHandle other = CreateWindowEx(0, "other", "", WS_POPUP | WS_VISIBLE, 0, 0, 8, 8, 0);
    std::vector<bool> shown; // BackgroundShown after each step below
    screen.At(500, [&](HeadlessWindowDriver&, WindowHandle window) {
      shown.push_back(Host().Scene->BackgroundShown);
      SendMessage(window, WM_PALETTECHANGED, window, 0); // its own realisation
      shown.push_back(Host().Scene->BackgroundShown);
      RealizePalette(other, {0xFFFFFF, 0xFFFFFE});
      SendMessage(window, WM_PALETTECHANGED, other, 0);
      shown.push_back(Host().Scene->BackgroundShown);
    });
    screen.At(560, [&](HeadlessWindowDriver&, WindowHandle) {
      shown.push_back(Host().Scene->BackgroundShown);
    });
    RunFullScreen(rmFullScreenTest, screen, 600);
    EXPECT_EQ(shown, (std::vector<bool>{true, true, !paletteMode, true}));
  }
  SetPaletteMode(false);
}

} // namespace
} // namespace kinovaly
