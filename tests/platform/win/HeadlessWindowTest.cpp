// The window layer's rules (queue order, timers, default processing, nested loops, device
// contexts) on the headless driver, whose clock and input the tests control.

#include "RecordingWindow.h"
#include "platform/win/Keyboard.h"
#include "platform/win/ScreenMetrics.h"
#include "platform/win/Window.h"
#include "platform/win/WindowDriver.h"
#include "platform/win/headless/HeadlessWindowDriver.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace kinovaly {
namespace {

// Installs the headless driver for each test and registers a recording window class. The member
// order matters: installed refers to driver, and windows are created and destroyed while the
// driver is installed. log and handlers are references into the class, so tests read the record
// and set handlers per message.
class HeadlessWindowTest : public ::testing::Test {
protected:
  using Handler = test::RecordingWindowClass::Handler;

  // By default a visible 64 x 48 popup with no parent.
  WindowHandle MakeWindow(int width = 64, int height = 48,
                          std::uint32_t style = WS_POPUP | WS_VISIBLE, WindowHandle parent = 0) {
    return windows.Create(width, height, style, parent);
  }

  void RunLoop() { test::RunMessageLoop(); }

  std::vector<unsigned> Messages(const std::vector<unsigned>& ignored = {}) const {
    return windows.Messages(ignored);
  }

  // The driver clock's times of the WM_TIMER messages with this id, in the order they were logged.
  std::vector<std::uint64_t> TimerTimes(std::uintptr_t id) const {
    std::vector<std::uint64_t> result;
    for (const Msg& msg : log) {
      if (msg.Message == WM_TIMER && msg.wParam == id) {
        result.push_back(msg.Time);
      }
    }
    return result;
  }

  HeadlessWindowDriver driver;
  ScopedWindowDriver installed{driver};
  test::RecordingWindowClass windows{"TestClass"};
  std::vector<Msg>& log = windows.log;
  std::map<unsigned, Handler>& handlers = windows.handlers;
};

TEST_F(HeadlessWindowTest, TimerTicksKeepTheirCadenceAndAStallGivesOneTickNotABurst) {
  const WindowHandle window = MakeWindow();
  SetTimer(window, 1, 50);
  int ticks = 0;
  handlers[WM_TIMER] = [&](WindowHandle, WParam, LParam) -> std::optional<LResult> {
    ++ticks;
    if (ticks == 3) {
      driver.AdvanceClock(500); // this tick's handler takes half a second
    }
    // Quitting on the eighth tick ends RunLoop, so exactly eight ticks are logged.
    if (ticks == 8) {
      PostQuitMessage(0);
    }
    return 0;
  };
  RunLoop();
  // 50, 100, 150 (which stalls until 650): one late tick at 650, then every 50 ms again.
  EXPECT_EQ(TimerTimes(1), (std::vector<std::uint64_t>{50, 100, 150, 650, 700, 750, 800, 850}));
}

TEST_F(HeadlessWindowTest, TimersFollowTheirOwnPeriodsAndCanBeRestartedOrStopped) {
  const WindowHandle window = MakeWindow();
  SetTimer(window, 1, 30);
  SetTimer(window, 2, 100);
  // window + 1000 names no window, so SetTimer returns 0.
  EXPECT_EQ(SetTimer(window + 1000, 3, 10), 0u) << "no such window";
  handlers[WM_TIMER] = [&](WindowHandle w, WParam id, LParam) -> std::optional<LResult> {
    if (id == 2 && driver.Now() == 100) {
      SetTimer(w, 1, 5); // limited to 10 ms, counted from now
    }
    if (id == 1 && driver.Now() == 130) {
      KillTimer(w, 1);
    }
    if (id == 2 && driver.Now() == 200) {
      PostQuitMessage(0);
    }
    return 0;
  };
  RunLoop();
  // Timer 1 ticks at 30, 60 and 90 on its first period; restarted at 100 it ticks at 110, 120 and
  // 130 and is killed within the 130 tick.
  EXPECT_EQ(TimerTimes(1), (std::vector<std::uint64_t>{30, 60, 90, 110, 120, 130}));
  EXPECT_EQ(TimerTimes(2), (std::vector<std::uint64_t>{100, 200}));
}

TEST_F(HeadlessWindowTest, KeystrokesArriveAsThePlatformOrdersThem) {
  struct Case {
    const char* name;
    unsigned key;
    bool alt;
    std::vector<unsigned> expected;
  };
  // Keys that type a character add WM_CHAR between down and up; alt combinations, alt alone and
  // F10 travel as system messages.
  const std::vector<Case> cases = {
      {"typing key", 'A', false, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}},
      {"return", VK_RETURN, false, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}},
      {"shift types nothing", VK_SHIFT, false, {WM_KEYDOWN, WM_KEYUP}},
      {"arrow types nothing", VK_LEFT, false, {WM_KEYDOWN, WM_KEYUP}},
      {"alt combination", 'X', true, {WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP}},
      {"alt alone", VK_MENU, false, {WM_SYSKEYDOWN, WM_SYSKEYUP}},
      {"f10", VK_F10, false, {WM_SYSKEYDOWN, WM_SYSKEYUP}},
  };
  const WindowHandle window = MakeWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    driver.PressKey(window, c.key, c.alt);
    // A quit scheduled 1 ms later ends the loop after the keystroke's messages; without it the
    // wait could not end and would throw.
    driver.At(driver.Now() + 1, [] { PostQuitMessage(0); });
    RunLoop();
    EXPECT_EQ(Messages(), c.expected);
  }
  // Without shift, WM_CHAR carries the lowercase 'q' while the key messages carry the virtual key
  // 'Q'; the low 16 bits of lParam hold the repeat count.
  log.clear();
  driver.PressKey(window, 'Q');
  driver.At(driver.Now() + 1, [] { PostQuitMessage(0); });
  RunLoop();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].wParam, WParam{'Q'});
  EXPECT_EQ(log[1].wParam, WParam{'q'});
  EXPECT_EQ(log[0].lParam & 0xFFFF, 1) << "repeat count";
  EXPECT_NE(log[2].lParam & KF_UP_BIT, 0) << "key up";
}

TEST_F(HeadlessWindowTest, PostedMessagesComeBeforeInputAndQuitBeforeTimers) {
  const WindowHandle window = MakeWindow();
  log.clear();
  SetTimer(window, 1, 10);
  driver.AdvanceClock(10); // the timer is due
  driver.MoveMouse(window, 5, 6);
  PostMessage(window, WM_NULL, 1, 0);
  PostQuitMessage(3);
  Msg msg;
  std::vector<unsigned> order;
  // GetMessage returns false on WM_QUIT and leaves it in msg, which the next checks read.
  while (GetMessage(msg)) {
    order.push_back(msg.Message);
  }
  EXPECT_EQ(order, (std::vector<unsigned>{WM_NULL, WM_MOUSEMOVE}));
  EXPECT_EQ(msg.Message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
  // The timer that was due before the quit is still delivered by the following call.
  ASSERT_TRUE(GetMessage(msg));
  EXPECT_EQ(msg.Message, WM_TIMER);
}

TEST_F(HeadlessWindowTest, MouseAndActivationMessagesCarryThePlatformParameters) {
  const WindowHandle window = MakeWindow();
  log.clear();
  driver.MoveMouse(window, -3, 40);
  driver.Click(window, WM_RBUTTONDOWN, 7, 8);
  driver.SetActive(window, false);
  driver.At(1, [] { PostQuitMessage(0); });
  RunLoop();
  // Activation is sent at once, input waits in the queue.
  EXPECT_EQ(Messages(), (std::vector<unsigned>{WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP,
                                               WM_MOUSEMOVE, WM_RBUTTONDOWN, WM_RBUTTONUP}));
  // WM_NCACTIVATE's wParam 0 and WM_ACTIVATE's WA_INACTIVE both tell the window it lost
  // activation.
  EXPECT_EQ(log[0].wParam, 0u);
  EXPECT_EQ(log[1].wParam, WA_INACTIVE);
  // A negative x survives being packed into lParam.
  EXPECT_EQ(MousePosition(log[3].lParam), (TPoint{-3, 40}));
  EXPECT_EQ(log[4].wParam, MK_RBUTTON);
  EXPECT_EQ(MousePosition(log[4].lParam), (TPoint{7, 8}));
}

TEST_F(HeadlessWindowTest, DefaultProcessingClosesAndDestroyPostsNothing) {
  struct Case {
    const char* name;
    std::function<void(WindowHandle)> request;
    std::vector<unsigned> expected;
  };
  const std::vector<Case> cases = {
      {"close posted",
       [](WindowHandle w) { PostMessage(w, WM_CLOSE, 0, 0); },
       {WM_CLOSE, WM_DESTROY}},
      {"close button",
       [this](WindowHandle w) { driver.PressCloseButton(w); },
       {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}},
      {"alt+f4",
       [this](WindowHandle w) { driver.KeyDown(w, VK_F4, true); },
       {WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}},
  };
  // A second window's timer keeps the loop going, so a stray quit message would show.
  const WindowHandle keeper = MakeWindow();
  SetTimer(keeper, 9, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowHandle window = MakeWindow();
    log.clear();
    c.request(window);
    Msg msg;
    // Messages are translated and dispatched as an ordinary loop would; the keeper's timer would
    // keep GetMessage waiting for ever, so at most six messages are taken.
    for (int i = 0; i < 6 && GetMessage(msg); ++i) {
      TranslateMessage(msg);
      DispatchMessage(msg);
    }
    EXPECT_FALSE(IsWindow(window));
    // The keeper's ticks are left out, so only the closing sequence is compared.
    EXPECT_EQ(Messages({WM_TIMER}), c.expected);
    EXPECT_TRUE(IsWindow(keeper));
  }
}

TEST_F(HeadlessWindowTest, AWindowIsHiddenBeforeItHearsOfItsDestructionAndTakesItsOwnedOnes) {
  const WindowHandle owner = MakeWindow();
  const WindowHandle owned = MakeWindow(20, 20, WS_POPUP | WS_VISIBLE, owner);
  ASSERT_NE(owned, 0u);
  std::vector<bool> shownAtDestroy;
  handlers[WM_DESTROY] = [&](WindowHandle w, WParam, LParam) -> std::optional<LResult> {
    shownAtDestroy.push_back(driver.Shown(w));
    return 0;
  };
  // box is owned by owner as well, so destroying it hands activation back to owner.
  const WindowHandle box = MakeWindow(20, 20, WS_POPUP | WS_VISIBLE, owner);
  ASSERT_TRUE(DestroyWindow(box));
  EXPECT_EQ(driver.Activated(), (std::vector<WindowHandle>{owner}))
      << "the owner takes the keyboard back";
  ASSERT_TRUE(DestroyWindow(owner));
  // One entry each for box, then owned and owner: every window is hidden before its WM_DESTROY.
  EXPECT_EQ(shownAtDestroy, (std::vector<bool>{false, false, false}));
  EXPECT_FALSE(IsWindow(owned));
  // Destroying owner activates nothing more.
  EXPECT_EQ(driver.Activated().size(), 1u);
}

TEST_F(HeadlessWindowTest, PositionsTheCursorAndTheKeyStateFollowTheDriver) {
  const WindowHandle window = windows.Create(64, 48, WS_POPUP | WS_VISIBLE, 0, 100, 50);
  const WindowHandle child = windows.Create(10, 10, WS_CHILD | WS_VISIBLE, window, 5, 6);
  TRect rect;
  ASSERT_TRUE(GetWindowRect(child, rect));
  // Child at (5, 6) in a window at (100, 50) covers 105..115 by 56..66.
  EXPECT_EQ(rect, (TRect{105, 56, 115, 66}));
  const WindowHandle owned = windows.Create(10, 10, WS_POPUP, window, 7, 8);
  ASSERT_TRUE(GetWindowRect(owned, rect));
  EXPECT_EQ(rect, (TRect{7, 8, 17, 18})) << "an owned window is placed on the screen";
  ASSERT_TRUE(SetWindowPos(window, 300, 200));
  ASSERT_TRUE(GetWindowRect(window, rect));
  EXPECT_EQ(rect, (TRect{300, 200, 364, 248})) << "moved, same size";
  TPoint point{1, 2};
  ASSERT_TRUE(ClientToScreen(child, point));
  // After the move the child's client (1, 2) is at 300 + 5 + 1, 200 + 6 + 2.
  EXPECT_EQ(point, (TPoint{306, 208}));
  ASSERT_TRUE(ScreenToClient(window, point));
  EXPECT_EQ(point, (TPoint{6, 8}));
  EXPECT_FALSE(ScreenToClient(window + 99, point));

  driver.MoveMouse(window, -20, 3); // the driver's cursor follows its input
  ASSERT_TRUE(GetCursorPos(point));
  // MoveMouse takes window-relative coordinates: 300 - 20, 200 + 3.
  EXPECT_EQ(point, (TPoint{280, 203}));
  driver.PlaceCursor(7, 9);
  ASSERT_TRUE(GetCursorPos(point));
  EXPECT_EQ(point, (TPoint{7, 9}));

  driver.KeyDown(window, VK_SHIFT);
  // GetKeyState follows the messages taken from the queue, not the driver's input; a negative
  // value means down.
  EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "not before its message is taken";
  Msg msg;
  // Takes messages without dispatching them until the shift key-down has been retrieved.
  while (GetMessage(msg) && msg.Message != WM_KEYDOWN) {
  }
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_GE(GetKeyState(VK_TAB), 0);
  driver.KeyUp(window, VK_SHIFT);
  ASSERT_TRUE(GetMessage(msg));
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

TEST_F(HeadlessWindowTest, ADialogLoopInsideAHandlerEndsWithoutEndingTheOuterLoop) {
  const WindowHandle window = MakeWindow();
  SetTimer(window, 1, 100);
  int innerTicks = 0;
  bool innerEnded = false;
  handlers[WM_KEYDOWN] = [&](WindowHandle, WParam, LParam) -> std::optional<LResult> {
    // The "dialog": its own loop, in which the outer window's timer still ticks.
    driver.At(driver.Now() + 350, [] { PostQuitMessage(0); });
    Msg msg;
    while (GetMessage(msg)) {
      innerTicks += msg.Message == WM_TIMER ? 1 : 0;
      DispatchMessage(msg);
    }
    innerEnded = true;
    return 0;
  };
  handlers[WM_TIMER] = [&](WindowHandle w, WParam, LParam) -> std::optional<LResult> {
    // Destroying the window at 1000 sends WM_DESTROY, whose handler ends the outer loop.
    if (driver.Now() == 1000) {
      DestroyWindow(w);
    }
    return 0;
  };
  handlers[WM_DESTROY] = [&](WindowHandle, WParam, LParam) -> std::optional<LResult> {
    PostQuitMessage(0);
    return 0;
  };
  driver.At(150, [&] { driver.PressKey(window, VK_SPACE); });
  RunLoop();
  EXPECT_TRUE(innerEnded);
  EXPECT_EQ(innerTicks, 3) << "ticks at 200, 300 and 400 reach the window inside the dialog";
  EXPECT_EQ(TimerTimes(1).back(), 1000u) << "the outer loop ran on after the dialog";
}

// A single window with no timers, posted messages or scheduled events leaves GetMessage nothing to
// wait for, so the headless driver throws instead.
TEST_F(HeadlessWindowTest, AWaitThatNothingCanEndIsAnErrorNotAHang) {
  MakeWindow();
  Msg msg;
  EXPECT_THROW(GetMessage(msg), std::logic_error);
}

TEST_F(HeadlessWindowTest, ReleasingTheDeviceContextPresentsExactlyWhatWasDrawn) {
  const WindowHandle window = MakeWindow(64, 48);
  const std::size_t presentsAtShow = driver.Presents(window).size();
  ASSERT_EQ(presentsAtShow, 1u) << "showing presents the whole (black) window";
  const auto sprite = test::PictureFromText({"rg", "gr"}, {{'r', clRed}, {'g', clLime}});
  {
    WindowDC dc(window);
    ASSERT_TRUE(dc);
    dc->Brush.Color = clBlue;
    dc->FillRect({10, 10, 20, 15});
    dc->Draw(60, 46, *sprite);      // partly outside: only the visible 2 x 2 corner counts
    dc->FillRect({12, 11, 14, 13}); // inside the first rectangle: presented once
    WindowDC nested(window);
    nested->SetPixel(0, 0, clWhite);
    EXPECT_EQ(driver.Presents(window).size(), presentsAtShow) << "nothing shows while drawing";
  }
  ASSERT_EQ(driver.Presents(window).size(), presentsAtShow + 1);
  // The rectangles come in drawing order: the fill, the sprite clipped to 60..62 by 46..48, and
  // the nested context's pixel.
  EXPECT_EQ(driver.Presents(window).back(),
            (std::vector<TRect>{{10, 10, 20, 15}, {60, 46, 62, 48}, {0, 0, 1, 1}}));
  // The presented screen must match the window's own picture.
  EXPECT_TRUE(test::SamePicture(*driver.Screen(window), *driver.WindowPicture(window),
                                "headless_presented"));
}

TEST_F(HeadlessWindowTest, AWindowDestroyedWhileItsContextIsOutLeavesASafeCanvas) {
  const WindowHandle window = MakeWindow();
  {
    WindowDC outer(window);
    {
      WindowDC inner(window);
      DestroyWindow(window);
    }
    outer->FillRect({0, 0, 10, 10}); // the picture lives until the last context is given back
  }
  // Once the last context is back, the destroyed window gives no context.
  EXPECT_EQ(GetDC(window), nullptr);
}

TEST_F(HeadlessWindowTest, AChildOfAForeignWindowTakesItsSizeAndDiesWithIt) {
  const WindowHandle parent = driver.AddForeignWindow(320, 200);
  TRect client;
  ASSERT_TRUE(GetClientRect(parent, client));
  EXPECT_EQ(client, (TRect{0, 0, 320, 200}));
  const WindowHandle child = MakeWindow(client.Right, client.Bottom, WS_CHILD | WS_VISIBLE, parent);
  ASSERT_NE(child, 0u);
  // parent + 77 names no window, so creation fails with 0.
  EXPECT_EQ(MakeWindow(10, 10, WS_CHILD, parent + 77), 0u) << "a parent that does not exist";
  SetTimer(child, 1, 50);
  handlers[WM_DESTROY] = [&](WindowHandle, WParam, LParam) -> std::optional<LResult> {
    PostQuitMessage(0);
    return 0;
  };
  // Destroying the foreign parent at 120 destroys the child too; its WM_DESTROY posts the quit, so
  // only the ticks at 50 and 100 are logged.
  driver.At(120, [&] { driver.DestroyForeignWindow(parent); });
  RunLoop();
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(TimerTimes(1), (std::vector<std::uint64_t>{50, 100}));
  EXPECT_FALSE(GetClientRect(parent, client));
}

TEST_F(HeadlessWindowTest, CursorCounterAndScreenMetricsFollowTheDriver) {
  // The counter starts at 0 and the cursor shows only while it is 0 or more.
  EXPECT_EQ(ShowCursor(false), -1);
  EXPECT_FALSE(driver.CursorVisible());
  EXPECT_EQ(ShowCursor(false), -2);
  EXPECT_EQ(ShowCursor(true), -1);
  EXPECT_FALSE(driver.CursorVisible());
  EXPECT_EQ(ShowCursor(true), 0);
  EXPECT_TRUE(driver.CursorVisible());

  driver.SetScreenSize(1024, 768);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), 768);
  // GetDC(0) is a screen-sized desktop canvas, black until SetDesktopPicture draws a picture at
  // its top-left.
  Canvas* desktop = GetDC(0);
  ASSERT_NE(desktop, nullptr);
  EXPECT_EQ(desktop->Target().Width(), 1024);
  EXPECT_EQ(desktop->Pixel(5, 5), clBlack);
  const auto picture = test::PictureFromText({"rg"}, {{'r', clRed}, {'g', clLime}});
  SetDesktopPicture(*picture);
  EXPECT_EQ(GetDC(0)->Pixel(1, 0), clLime);
}

} // namespace
} // namespace kinovaly
