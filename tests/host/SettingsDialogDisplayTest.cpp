// The settings dialog and the About box on a real X display (Xvfb under scripts/test): a
// helper process runs them as the player does, xdotool clicks and types, and the screen is
// read back. What the screen should show comes from the same dialog on the headless driver,
// and the texts and controls are checked to lie in their places.

#include "DialogTestScene.h"
#include "HostTestSupport.h"
#include "host/ScrSaver.h"
#include "host/Settings.h"
#include "host/SettingsDialog.h"
#include "platform/dialogs/Dialog.h"
#include "platform/win/Keyboard.h"
#include "platform/win/headless/HeadlessWindowDriver.h"
#include "support/TestPictures.h"
#include "support/XScreen.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kinovaly {
namespace {

using namespace std::chrono_literals;

constexpr const char* SettingsTitle = "Kinovaly test settings";
constexpr const char* AboutTitle = "About the test";

// A dialog as the headless driver shows it: its picture, where it lies and its controls.
struct ExpectedDialog {
  std::unique_ptr<Bitmap> Picture;
  TRect Window;
  std::map<int, TRect> Controls;
};

ExpectedDialog Expect(bool about, TKinovalyScene& scene) {
  const TRect screen = test::ScreenRect();
  HeadlessWindowDriver driver;
  driver.SetScreenSize(screen.Width(), screen.Height());
  ScopedWindowDriver installed(driver);
  ExpectedDialog expected;
  driver.At(10, [&] {
    const WindowHandle dialog = about ? Host().InfoBoxWindow : Host().SaverWindow;
    const Bitmap& picture = *driver.WindowPicture(dialog);
    expected.Picture = std::make_unique<Bitmap>(picture.Width(), picture.Height(), pfDevice);
    BitBlt(*expected.Picture, 0, 0, picture.Width(), picture.Height(), picture, 0, 0);
    GetWindowRect(dialog, expected.Window);
    for (const int id : {IdOk, IdCancel, IdGo, IdPlaySound, IdSpeedBar, IdAbout, IdFramesLabel,
                         IdSpeedLabel, IdLines, IdLinkLabel, IdLink, IdNotes}) {
      if (TRect rect; GetDlgItemRect(dialog, id, rect)) {
        expected.Controls[id] = rect;
      }
    }
    driver.PressKey(dialog, VK_ESCAPE);
  });
  if (about) {
    ShowAboutBox(0, scene);
  } else {
    ShowSettingsDialog(scene);
  }
  return expected;
}

bool Same(const Bitmap& a, const Bitmap& b) {
  for (int y = 0; y < a.Height() && a.Width() == b.Width() && a.Height() == b.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      if (a.ColorAt(x, y) != b.ColorAt(x, y)) {
        return false;
      }
    }
  }
  return a.Width() == b.Width() && a.Height() == b.Height();
}

bool Dark(TColor color) { return GetRValue(color) < 100 && GetGValue(color) < 100; }

// Every control with a text shows ink inside its rectangle, the dialog's own area none, the
// default button its black frame, and the link its underline.
void ExpectTextsInTheirPlaces(const Bitmap& shot, const ExpectedDialog& expected) {
  const auto inside = [&](int x, int y) {
    for (const auto& [id, rect] : expected.Controls) {
      if (x >= rect.Left && x < rect.Right && y >= rect.Top && y < rect.Bottom) {
        return id;
      }
    }
    return 0;
  };
  std::map<int, int> ink;
  int stray = 0;
  for (int y = 0; y < shot.Height(); ++y) {
    for (int x = 0; x < shot.Width(); ++x) {
      if (Dark(shot.ColorAt(x, y))) {
        const int id = inside(x, y);
        ++ink[id];
        stray += id == 0 ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(stray, 0) << "ink outside every control";
  for (const auto& [id, rect] : expected.Controls) {
    EXPECT_GT(ink[id], 10) << "control " << id << " shows nothing";
  }
  const TRect& ok = expected.Controls.at(IdOk);
  EXPECT_EQ(shot.ColorAt(ok.Left, (ok.Top + ok.Bottom) / 2), clBlack) << "the default frame";
  const TRect& link = expected.Controls.at(IdLink);
  int longestRun = 0;
  for (int y = link.Top; y < link.Bottom; ++y) {
    for (int x = link.Left, run = 0; x < link.Right; ++x) {
      run = Dark(shot.ColorAt(x, y)) ? run + 1 : 0;
      longestRun = std::max(longestRun, run);
    }
  }
  EXPECT_GT(longestRun, 60) << "the link is underlined";
}

class SettingsDialogDisplayTest : public test::HostTest {
protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) {
      GTEST_SKIP() << "needs an X display (scripts/test runs the tests under Xvfb)";
    }
    if (!test::ProgramAvailable("xdotool")) {
      GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
    }
    saver_ = (dir_ / "Aquarium.scr").string();
    Host().OwnPath = saver_;
    // A fake opener on PATH writes the link it was given.
    const std::filesystem::path bin = dir_ / "bin";
    std::filesystem::create_directories(bin);
    opened_ = dir_ / "opened";
    test::WriteFileText(bin / "xdg-open",
                        "#!/bin/sh\nprintf '%s' \"$1\" > \"" + opened_.string() + "\"\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    path_.emplace("PATH", (bin.string() + ":" + std::getenv("PATH")).c_str());
  }

  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  void StartHelper(const std::vector<std::string>& options) {
    std::vector<std::string> args = {SETTINGS_DIALOG_HELPER, options[0], options[1], saver_};
    args.insert(args.end(), options.begin() + 2, options.end());
    pid_ = fork();
    if (pid_ == 0) {
      std::freopen((dir_ / "helper.out").c_str(), "w", stdout);
      std::vector<char*> argv;
      for (std::string& arg : args) {
        argv.push_back(arg.data());
      }
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }

  // What the helper printed once it ended by itself (it is ended after 20 s).
  std::string FinishHelper() {
    for (int i = 0; i < 400; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const std::vector<std::uint8_t> out = test::ReadFileBytes(dir_ / "helper.out");
        return {out.begin(), out.end()};
      }
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "the dialog did not end";
    return {};
  }

  // The X window of the visible window with this title, once it shows; 0 after 20 s.
  unsigned long WaitForWindow(const std::string& title) {
    const std::filesystem::path found = dir_ / "found";
    for (int i = 0; i < 200; ++i) {
      if (test::RunProgram({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"},
                           found) == 0) {
        const std::vector<std::uint8_t> text = test::ReadFileBytes(found);
        return std::stoul(std::string(text.begin(), text.end()));
      }
      std::this_thread::sleep_for(100ms);
    }
    ADD_FAILURE() << "no window \"" << title << "\" showed";
    return 0;
  }

  bool WindowGoes(const std::string& title) {
    for (int i = 0; i < 200; ++i) {
      if (test::RunProgram({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"},
                           dir_ / "found") != 0) {
        return true;
      }
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  void Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    ASSERT_EQ(test::RunProgram(args), 0);
  }

  // Clicks at (x, y) of a control of a dialog on the screen (offsets from its left and top).
  void Click(const ExpectedDialog& dialog, int id, int dx, int dy) {
    const TRect& rect = dialog.Controls.at(id);
    const int x = dialog.Window.Left + rect.Left + (dx >= 0 ? dx : rect.Width() + dx);
    const int y = dialog.Window.Top + rect.Top + dy;
    Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"});
  }

  void ClickCentre(const ExpectedDialog& dialog, int id) {
    const TRect& rect = dialog.Controls.at(id);
    Click(dialog, id, rect.Width() / 2, rect.Height() / 2);
  }

  // Screenshots until the dialog shows what is expected (drawing may trail the window's
  // appearance by a moment), and checks it.
  void ExpectShown(const ExpectedDialog& expected, const std::string& name) {
    std::unique_ptr<Bitmap> shot;
    for (int i = 0; i < 50; ++i) {
      shot = test::Screenshot(expected.Window);
      if (shot && Same(*shot, *expected.Picture)) {
        break;
      }
      std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(shot);
    EXPECT_TRUE(test::SamePicture(*shot, *expected.Picture, name));
    ExpectTextsInTheirPlaces(*shot, expected);
  }

  std::map<std::string, std::string> Stored() {
    return test::StoredSettings(SettingsKeyPath(saver_));
  }

  std::string saver_;
  std::filesystem::path opened_;
  std::optional<test::ScopedEnv> path_;
  pid_t pid_ = -1;
};

TEST_F(SettingsDialogDisplayTest, TheDialogShowsTheScenesTextsAndStoresWhatTheUserChose) {
  auto scene = test::DialogScene();
  scene->ShowGoButton = scene->AboutShowGoButton = scene->ShowAboutButton = true;
  const ExpectedDialog expected = Expect(false, *scene);
  StartHelper({"settings", "3", "go", "about"});
  const unsigned long window = WaitForWindow(SettingsTitle);
  ASSERT_NE(window, 0u);
  ExpectShown(expected, "settings_dialog_on_screen");

  Click(expected, IdSpeedBar, -1, 4); // the right end: 39 frames per second
  Xdotool({"windowfocus", "--sync", std::to_string(window)});
  Xdotool({"key", "Tab", "space"}); // from the bar to "Play sound", which goes off
  Click(expected, IdGo, 5, 5);
  ClickCentre(expected, IdOk);
  EXPECT_EQ(FinishHelper(), "TimerInterval=26 SoundOn=0\n");
  EXPECT_EQ(Stored(),
            (std::map<std::string, std::string>{{"Timer Interval", "26"}, {"Play Sound", "0"}}));
  const std::vector<std::uint8_t> opened = test::ReadFileBytes(opened_);
  EXPECT_EQ(std::string(opened.begin(), opened.end()), "http://example.org/support");
}

// Sends the window manager's request to close (what the close box of a frame sends).
void PressCloseBox(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XCloseDisplay(display);
}

TEST_F(SettingsDialogDisplayTest, AltF4AndTheCloseBoxLeaveTheDialogOpen) {
  auto scene = test::DialogScene();
  const ExpectedDialog expected = Expect(false, *scene);
  StartHelper({"settings", "3"});
  const unsigned long window = WaitForWindow(SettingsTitle);
  ASSERT_NE(window, 0u);
  Xdotool({"windowfocus", "--sync", std::to_string(window)});
  Xdotool({"key", "alt+F4"});
  PressCloseBox(window);
  // Still there to take a click and OK: had either closed it, it would have ended as Cancel.
  Click(expected, IdSpeedBar, 0, 4); // the left end: 0 frames per second
  Xdotool({"key", "Return"});
  EXPECT_EQ(FinishHelper(), "TimerInterval=1000 SoundOn=1\n");
  EXPECT_EQ(Stored(),
            (std::map<std::string, std::string>{{"Timer Interval", "1000"}, {"Play Sound", "10"}}));
}

TEST_F(SettingsDialogDisplayTest, TheAboutBoxShowsOverTheSettingsDialogAndReturnsToIt) {
  auto scene = test::DialogScene();
  scene->ShowAboutButton = scene->AboutShowGoButton = scene->ShowGoButton = true;
  const ExpectedDialog settings = Expect(false, *scene);
  const ExpectedDialog about = Expect(true, *scene);
  StartHelper({"settings", "3", "about", "go"});
  const unsigned long window = WaitForWindow(SettingsTitle);
  ASSERT_NE(window, 0u);
  ExpectShown(settings, "settings_dialog_before_about");
  ClickCentre(settings, IdAbout);
  const unsigned long box = WaitForWindow(AboutTitle);
  ASSERT_NE(box, 0u);
  ExpectShown(about, "about_box_over_settings");

  ClickCentre(about, IdGo);
  Xdotool({"windowfocus", "--sync", std::to_string(box)});
  Xdotool({"key", "Escape"}); // OK of the About box (Enter would press Go, which has the focus)
  EXPECT_TRUE(WindowGoes(AboutTitle));
  Xdotool({"key", "Escape"}); // the settings dialog has the keyboard back: Cancel
  EXPECT_EQ(FinishHelper(), "TimerInterval=50 SoundOn=1\n");
  EXPECT_TRUE(Stored().empty());
  const std::vector<std::uint8_t> opened = test::ReadFileBytes(opened_);
  EXPECT_EQ(std::string(opened.begin(), opened.end()), "http://www.example.org");
}

} // namespace
} // namespace kinovaly
