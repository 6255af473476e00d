// The SDL driver on a real X display (Xvfb under scripts/test): what a window shows is read
// back from the screen, input comes from xdotool, and the windows of "another program" are
// made by a helper process.

#include "RecordingWindow.h"
#include "platform/win/Keyboard.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ScreenMetrics.h"
#include "platform/win/sdl/SdlWindowDriver.h"
#include "support/TestPictures.h"
#include "support/TestSupport.h"
#include "support/XScreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kinovaly {
namespace {

// The UTF-8 title (_NET_WM_NAME) of the window whose name matches the pattern, as the window
// manager reads it.
std::string WindowManagerName(const std::string& pattern) {
  // The ids that xdotool prints for windows whose names match the pattern go to a scratch file,
  // and the id is read back from there; a nonzero exit, for example when no window matches, gives
  // an empty name.
  const std::filesystem::path found = test::MakeScratchSubdir("window-name") / "id";
  if (test::RunProgram({"xdotool", "search", "--name", pattern}, found) != 0) {
    return {};
  }
  const std::vector<std::uint8_t> text = test::ReadFileBytes(found);
  // stoul reads the leading decimal number and stops at the first non-digit, so when several
  // windows match, only the first printed id is used.
  const unsigned long id = std::stoul(std::string(text.begin(), text.end()));
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    return {};
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  // The length argument counts 32-bit units, so up to 4096 bytes of the UTF8_STRING property are
  // asked for. With 8-bit data, count is the byte count, so the name is taken by length rather
  // than up to a terminating zero. A missing property leaves data null and the result empty.
  if (XGetWindowProperty(display, id, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                         XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    name.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
  }
  XCloseDisplay(display);
  return name;
}

// The states (_NET_WM_STATE) a window manager would read from the mapped top-level window
// that covers the whole screen, by name.
std::vector<std::string> FullScreenWindowStates() {
  std::vector<std::string> names;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    return names;
  }
  const Window root = DefaultRootWindow(display);
  Window rootReturn = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // count starts at 0, so if the query gives no children the loop does nothing and the result
  // stays empty.
  XQueryTree(display, root, &rootReturn, &parent, &children, &count);
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    // Only viewable children exactly the display's size count. On a 1024x768 screen a 1024x768
    // window is read, while one 1023 pixels wide is skipped. The states of every window that
    // qualifies go into the same list.
    if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
        attributes.map_state != IsViewable ||
        attributes.width != DisplayWidth(display, DefaultScreen(display)) ||
        attributes.height != DisplayHeight(display, DefaultScreen(display))) {
      continue;
    }
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // At most 64 atoms are read. With XA_ATOM the data is an array of Atom, and each atom is
    // turned into its name and then freed.
    if (XGetWindowProperty(display, children[i], XInternAtom(display, "_NET_WM_STATE", False), 0,
                           64, False, XA_ATOM, &type, &format, &items, &after, &data) == Success &&
        data != nullptr) {
      for (unsigned long j = 0; j < items; ++j) {
        if (char* name = XGetAtomName(display, reinterpret_cast<Atom*>(data)[j])) {
          names.emplace_back(name);
          XFree(name);
        }
      }
      XFree(data);
    }
  }
  if (children != nullptr) {
    XFree(children);
  }
  XCloseDisplay(display);
  return names;
}

// A window of another process, which the test can make go away by ending that process.
class ForeignWindowProcess {
public:
  // Starts the helper program and reads the id of its window from the helper's standard output. If
  // pipe or fork fails, or nothing numeric is printed, id_ stays 0, which each test checks before
  // going on.
  ForeignWindowProcess(int width, int height, int x, int y, const char* colour) {
    int out[2];
    if (pipe(out) != 0) {
      return;
    }
    // A failed fork returns -1 and takes the parent's path. The read then meets end-of-file at
    // once, so the id stays 0.
    pid_ = fork();
    if (pid_ == 0) {
      // In the child, standard output becomes the pipe's write end, and both original descriptors
      // are closed.
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      const std::string w = std::to_string(width), h = std::to_string(height),
                        left = std::to_string(x), top = std::to_string(y);
      // The arguments are width, height, left, top and colour. _exit(127) runs only if exec fails,
      // and it leaves the process without running the parent's exit handlers or test teardown.
      execl(FOREIGN_WINDOW_HELPER, FOREIGN_WINDOW_HELPER, w.c_str(), h.c_str(), left.c_str(),
            top.c_str(), colour, static_cast<char*>(nullptr));
      _exit(127);
    }
    // The parent closes its write end so that fscanf sees end-of-file, rather than blocking, if
    // the helper exits without printing.
    close(out[1]);
    FILE* reader = fdopen(out[0], "r");
    unsigned long id = 0;
    // Only the first decimal number the helper prints is taken; the pipe is closed after it.
    if (reader != nullptr && std::fscanf(reader, "%lu", &id) == 1) {
      id_ = id;
    }
    if (reader != nullptr) {
      std::fclose(reader);
    }
  }
  // Ending the helper in the destructor also removes its window when a test returns early from a
  // failed ASSERT.
  ~ForeignWindowProcess() { End(); }
  ForeignWindowProcess(const ForeignWindowProcess&) = delete;
  ForeignWindowProcess& operator=(const ForeignWindowProcess&) = delete;

  WindowHandle Id() const { return id_; }
  // Ends the process; the X server destroys its window.
  void End() {
    // waitpid reaps the child, and resetting pid_ to -1 makes later calls, including the
    // destructor's call after an explicit End, do nothing.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

private:
  pid_t pid_ = -1;
  WindowHandle id_ = 0;
};

// Each test calls Start to build the driver, install it and register the recording class. TearDown
// takes these down in the reverse order.
class SdlWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) {
      GTEST_SKIP() << "needs an X display (scripts/test runs the tests under Xvfb)";
    }
  }

  // Starts the driver with the options and a recording window class.
  void Start(SdlWindowOptions options = {}) {
    // The driver is installed before the window class is made, because the class registers itself
    // in its constructor.
    driver = std::make_unique<SdlWindowDriver>(options);
    installed = std::make_unique<ScopedWindowDriver>(*driver);
    windows = std::make_unique<test::RecordingWindowClass>("SdlTestClass");
  }

  // The window class, whose procedure captures its own `this`, goes first; the driver is
  // uninstalled before it is destroyed.
  void TearDown() override {
    windows.reset();
    installed.reset();
    driver.reset();
  }

  // Runs the loop until the quit message, or until `seconds` have passed (then fails).
  void RunLoopFor(int seconds, WindowHandle timerWindow) {
    // Timer 99 fires every 50 ms, so the deadline is checked even when no other message arrives.
    // With seconds = 10, end is the current clock plus 10000 ms, and the first timer 99 seen after
    // that fails the test. Earlier ticks are dispatched like any other message, so WM_TIMER
    // handlers run on them.
    SetTimer(timerWindow, 99, 50);
    const std::uint64_t end = GetMessageClock() + static_cast<std::uint64_t>(seconds) * 1000;
    Msg msg;
    // GetMessage returns false on the quit message, which ends the loop without a failure.
    while (GetMessage(msg)) {
      if (msg.Message == WM_TIMER && msg.wParam == 99 && GetMessageClock() > end) {
        ADD_FAILURE() << "the loop did not end within " << seconds << " s";
        break;
      }
      TranslateMessage(msg);
      DispatchMessage(msg);
    }
  }

  // A 3-colour test card drawn through the window's device context.
  static void DrawCard(WindowHandle window, const TRect& area) {
    // The whole area is filled red, then its left half lime, then a 6x4 blue block at offset
    // (3,3). For area {200,150,264,214} the lime covers x 200 to 232, and the blue covers x 203 to
    // 209 and y 153 to 157.
    WindowDC dc(window);
    dc->Brush.Color = clRed;
    dc->FillRect(area);
    dc->Brush.Color = clLime;
    dc->FillRect({area.Left, area.Top, area.Left + area.Width() / 2, area.Bottom});
    dc->Brush.Color = clBlue;
    dc->FillRect({area.Left + 3, area.Top + 3, area.Left + 9, area.Top + 7});
  }

  // Any message box is answered IDOK at once, without being shown.
  ScopedMessageBoxHandler noBoxes{[](WindowHandle, const std::string&, const std::string&,
                                     unsigned) { return static_cast<int>(IDOK); }};
  std::unique_ptr<SdlWindowDriver> driver;
  std::unique_ptr<ScopedWindowDriver> installed;
  std::unique_ptr<test::RecordingWindowClass> windows;
};

TEST_F(SdlWindowTest, AFullScreenWindowShowsWhatWasDrawnAndTheDesktopUnderIt) {
  ForeignWindowProcess underneath(40, 30, 100, 120, "ff8000"); // orange, 0x0080FF as TColor
  ASSERT_NE(underneath.Id(), 0u);
  Start();
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  ASSERT_GT(width, 0);
  // The window covers the whole screen, whose size comes from the screen metrics.
  const WindowHandle window = CreateWindowEx(WS_EX_TOPMOST, "SdlTestClass", "",
                                             WS_POPUP | WS_VISIBLE, 0, 0, width, height, 0);
  ASSERT_NE(window, 0u);
  // The desktop was taken before the window covered it.
  Canvas* desktop = GetDC(0);
  ASSERT_NE(desktop, nullptr);
  // (110,130) lies inside the helper's 40x30 window at (100,120), so the desktop picture still
  // shows its colour.
  EXPECT_EQ(desktop->Pixel(110, 130), TColor{0x0080FF});

  // This gives a 64x64 area well away from the helper's window.
  const TRect area{200, 150, 264, 214};
  DrawCard(window, area);
  const auto shown = test::Screenshot(area);
  ASSERT_TRUE(shown);
  // The expected image is the same 64x64 cut from the driver's own picture of the window, so the
  // screen must show exactly what the driver holds.
  Bitmap expected(area.Width(), area.Height(), pfDevice);
  BitBlt(expected, 0, 0, area.Width(), area.Height(), *driver->WindowPicture(window), area.Left,
         area.Top);
  EXPECT_TRUE(test::SamePicture(*shown, expected, "sdl_full_screen_card"));
  // (5,5) in the cut falls inside the blue block, which spans 3 to 9 across and 3 to 7 down.
  EXPECT_EQ(shown->ColorAt(5, 5), clBlue);
  // This is the point that showed the helper's colour in the desktop picture; the card's area
  // starts at x 200, so the card does not reach it.
  EXPECT_EQ(test::Screenshot({110, 130, 111, 131})->ColorAt(0, 0), clBlack)
      << "the window covers it";
  // A window manager makes it full-screen and keeps it above the others.
  const std::vector<std::string> states = FullScreenWindowStates();
  // Both states may come from any full-screen top-level window that FullScreenWindowStates finds.
  EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_FULLSCREEN"), states.end());
  EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end());
}

// A program that does not want the desktop gets no picture of it: reading the screen is left
// out, and GetDC(0) is black.
TEST_F(SdlWindowTest, ADesktopPictureNotWantedIsNotTaken) {
  ForeignWindowProcess underneath(40, 30, 100, 120, "ff8000");
  ASSERT_NE(underneath.Id(), 0u);
  Start();
  // This is switched off before the window is created, so no desktop picture is taken for it.
  SetDesktopPictureWanted(false);
  const WindowHandle window =
      CreateWindowEx(WS_EX_TOPMOST, "SdlTestClass", "", WS_POPUP | WS_VISIBLE, 0, 0,
                     GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 0);
  ASSERT_NE(window, 0u);
  // (110,130) is inside the helper's window, so a desktop that had been read would not be black
  // here.
  EXPECT_EQ(GetDC(0)->Pixel(110, 130), clBlack);
}

// SDL's start looks for no D-Bus session bus where none is named (libdbus would run
// dbus-launch to find one), and the environment is as it was afterwards.
TEST_F(SdlWindowTest, StartingLeavesAnUnnamedSessionBusUnnamed) {
  // The variable is removed for the test and put back when noBus goes out of scope.
  const test::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", nullptr);
  Start();
  EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
}

TEST_F(SdlWindowTest, AWindowedDemoIsAnOrdinaryWindowOfTheAskedSizeInTheMiddle) {
  SdlWindowOptions options;
  options.Windowed = TSize{320, 200};
  Start(options);
  // In windowed mode the screen metrics report the asked size, not the display's.
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
  ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), 200);
  const WindowHandle window = CreateWindowEx(WS_EX_TOPMOST, "SdlTestClass", "demo",
                                             WS_POPUP | WS_VISIBLE, 0, 0, 320, 200, 0);
  ASSERT_NE(window, 0u);
  DrawCard(window, {0, 0, 320, 200});
  // No window manager runs here, so the window lies exactly in the middle of the screen.
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  // For a 1024x768 display, left = (1024 - 320) / 2 = 352 and top = (768 - 200) / 2 = 284.
  const int left = (DisplayWidth(display, DefaultScreen(display)) - 320) / 2;
  const int top = (DisplayHeight(display, DefaultScreen(display)) - 200) / 2;
  XCloseDisplay(display);
  EXPECT_TRUE(test::SamePicture(*test::Screenshot({left, top, left + 320, top + 200}),
                                *driver->WindowPicture(window), "sdl_windowed"));
}

TEST_F(SdlWindowTest, ACaptionedWindowLiesWhereItWasAskedForMovesAndFindsTheCursor) {
  if (!test::ProgramAvailable("xdotool")) {
    GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
  }
  Start();
  // The title is a narrow string holding a non-ASCII byte.
  const WindowHandle window =
      CreateWindowEx(0, "SdlTestClass", "Caf\xE9 dialog",
                     WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 80, 200, 120, 0);
  ASSERT_NE(window, 0u);
  DrawCard(window, {0, 0, 200, 120});
  // The client area must sit exactly at the asked (100,80) and span 200x120.
  EXPECT_TRUE(test::SamePicture(*test::Screenshot({100, 80, 300, 200}),
                                *driver->WindowPicture(window), "sdl_captioned"));
  // The pattern matches names that end in " dialog". The single non-ASCII byte of the given title
  // must come back as a two-byte UTF-8 sequence.
  EXPECT_EQ(WindowManagerName(" dialog$"), "Caf\xC3\xA9 dialog") << "the title, in UTF-8";

  // Moving keeps the size, so the rectangle becomes {300,200,500,320}.
  ASSERT_TRUE(SetWindowPos(window, 300, 200));
  TRect rect;
  ASSERT_TRUE(GetWindowRect(window, rect));
  EXPECT_EQ(rect, (TRect{300, 200, 500, 320}));
  // --sync waits until the pointer has arrived before the position is read.
  ASSERT_EQ(test::RunProgram({"xdotool", "mousemove", "--sync", "310", "215"}), 0);
  TPoint cursor;
  ASSERT_TRUE(GetCursorPos(cursor));
  EXPECT_EQ(cursor, (TPoint{310, 215}));
  ASSERT_TRUE(ScreenToClient(window, cursor));
  // The window's origin is (300,200), so the screen point (310,215) is (10,15) in client
  // coordinates.
  EXPECT_EQ(cursor, (TPoint{10, 15}));
  // The card is redrawn after the move and compared at the new place on the screen.
  DrawCard(window, {0, 0, 200, 120});
  EXPECT_TRUE(test::SamePicture(*test::Screenshot({300, 200, 500, 320}),
                                *driver->WindowPicture(window), "sdl_captioned_moved"));
}

TEST_F(SdlWindowTest, XdotoolInputArrivesAsTheMessagesOfThePlatform) {
  if (!test::ProgramAvailable("xdotool")) {
    GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
  }
  Start();
  const WindowHandle window =
      windows->Create(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  ASSERT_NE(window, 0u);
  // This is the order the xdotool commands below must produce: move, key a, left click, right
  // click, alt+x.
  const std::vector<unsigned> input = {WM_MOUSEMOVE,   WM_KEYDOWN,   WM_CHAR,        WM_KEYUP,
                                       WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP,
                                       WM_SYSKEYDOWN,  WM_SYSCHAR};
  // The character from alt+x is the last expected message and ends the loop.
  windows->handlers[WM_SYSCHAR] = [](WindowHandle, WParam, LParam) -> std::optional<LResult> {
    PostQuitMessage(0);
    return 0;
  };
  ASSERT_EQ(test::RunProgram({"xdotool", "mousemove", "--sync", "30", "40", "key", "a", "click",
                              "1", "click", "3", "key", "alt+x"}),
            0);
  RunLoopFor(10, window);
  std::vector<Msg> received;
  // The log also holds timers and other messages; only the input messages are kept.
  for (const Msg& msg : windows->log) {
    if (std::find(input.begin(), input.end(), msg.Message) != input.end()) {
      received.push_back(msg);
    }
  }
  // The pointer may report several moves on its way, and keys go up after the quit.
  std::vector<unsigned> order;
  // Runs of the same message are collapsed, so three WM_MOUSEMOVE in a row count as one entry.
  for (const Msg& msg : received) {
    if (order.empty() || order.back() != msg.Message) {
      order.push_back(msg.Message);
    }
  }
  // Everything after the first WM_SYSCHAR is cut, for example the key-ups of alt+x.
  if (const auto last = std::find(order.begin(), order.end(), WM_SYSCHAR); last != order.end()) {
    order.erase(last + 1, order.end());
  }
  ASSERT_EQ(order, input);
  // find dereferences the first match without a check; each message it is used for appears in
  // received, because the order was asserted to equal input.
  const auto find = [&](unsigned message) {
    return *std::find_if(received.begin(), received.end(),
                         [&](const Msg& msg) { return msg.Message == message; });
  };
  // The message just before the first key-down is the last pointer move, and it must report
  // (30,40). received starts with WM_MOUSEMOVE, so std::prev is valid.
  const auto firstKey = std::find_if(received.begin(), received.end(),
                                     [](const Msg& msg) { return msg.Message == WM_KEYDOWN; });
  EXPECT_EQ(MousePosition(std::prev(firstKey)->lParam), (TPoint{30, 40}));
  // The key-down carries the key code 'A', while the character message carries the typed 'a'.
  EXPECT_EQ(find(WM_KEYDOWN).wParam, WParam{'A'});
  EXPECT_EQ(find(WM_CHAR).wParam, WParam{'a'});
  EXPECT_EQ(find(WM_LBUTTONDOWN).wParam & MK_LBUTTON, MK_LBUTTON);
  EXPECT_EQ(find(WM_SYSKEYDOWN).lParam & KF_ALTDOWN_BIT, KF_ALTDOWN_BIT);
}

TEST_F(SdlWindowTest, LosingTheFocusToAnotherProgramDeactivatesTheWindow) {
  if (!test::ProgramAvailable("xdotool")) {
    GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
  }
  ForeignWindowProcess other(50, 50, 10, 10, "ffffff");
  ASSERT_NE(other.Id(), 0u);
  Start();
  // At (300,300) the window does not overlap the helper's window at (10,10).
  const WindowHandle window = windows->Create(200, 150, WS_POPUP | WS_VISIBLE, 0, 300, 300);
  ASSERT_NE(window, 0u);
  bool focusMoved = false;
  // On the first timer tick the focus moves once to the helper's window, and focusMoved keeps
  // later ticks from repeating it. Returning 0 keeps the tick from default processing.
  windows->handlers[WM_TIMER] = [&](WindowHandle, WParam, LParam) -> std::optional<LResult> {
    if (!focusMoved) { // once the window is up and active, another program takes the focus
      focusMoved = true;
      test::RunProgram({"xdotool", "windowfocus", "--sync", std::to_string(other.Id())});
    }
    return 0;
  };
  // Only deactivation, with wParam 0, ends the loop; the activation at start is left to run.
  windows->handlers[WM_ACTIVATEAPP] = [](WindowHandle, WParam active,
                                         LParam) -> std::optional<LResult> {
    if (active == 0) {
      PostQuitMessage(0);
    }
    return 0;
  };
  RunLoopFor(10, window);
  const std::vector<unsigned> activation = {WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE};
  std::vector<Msg> seen;
  for (const Msg& msg : windows->log) {
    if (std::find(activation.begin(), activation.end(), msg.Message) != activation.end()) {
      seen.push_back(msg);
    }
  }
  // At least three messages for gaining activation and three for losing it are expected.
  ASSERT_GE(seen.size(), 6u);
  // The last three logged activation messages must be the loss, in order: non-client, WA_INACTIVE,
  // then the application-level message with 0.
  const std::vector<Msg> lost(seen.end() - 3, seen.end());
  EXPECT_EQ(lost[0].Message, WM_NCACTIVATE);
  EXPECT_EQ(lost[1].Message, WM_ACTIVATE);
  EXPECT_EQ(lost[1].wParam, WA_INACTIVE);
  EXPECT_EQ(lost[2].Message, WM_ACTIVATEAPP);
  EXPECT_EQ(lost[2].wParam, 0u);
}

TEST_F(SdlWindowTest, APreviewChildDrawsIntoAnotherProgramsWindowAndEndsWithIt) {
  ForeignWindowProcess parent(160, 120, 300, 200, "404040");
  ASSERT_NE(parent.Id(), 0u);
  Start();
  TRect client;
  // The client rectangle of the other program's window is read through the driver by its id.
  ASSERT_TRUE(GetClientRect(parent.Id(), client));
  EXPECT_EQ(client, (TRect{0, 0, 160, 120}));
  // The child fills the parent's whole client area.
  const WindowHandle child =
      windows->Create(client.Width(), client.Height(), WS_CHILD | WS_VISIBLE, parent.Id());
  ASSERT_NE(child, 0u);
  DrawCard(child, {0, 0, 160, 120});
  // The parent lies at (300,200), so its 160x120 client area is cut from the screen there.
  const auto shown = test::Screenshot({300, 200, 460, 320});
  EXPECT_TRUE(test::SamePicture(*shown, *driver->WindowPicture(child), "sdl_preview_child"));

  windows->handlers[WM_DESTROY] = [](WindowHandle, WParam, LParam) -> std::optional<LResult> {
    PostQuitMessage(0);
    return 0;
  };
  // Each tick draws and then ends the parent. After the first tick End does nothing. Destroying
  // the parent must send the child WM_DESTROY, which quits the loop.
  windows->handlers[WM_TIMER] = [&](WindowHandle w, WParam, LParam) -> std::optional<LResult> {
    DrawCard(w, {0, 0, 160, 120}); // keeps drawing, as a preview does, until the parent goes
    parent.End();
    return 0;
  };
  RunLoopFor(10, child);
  EXPECT_FALSE(IsWindow(child));
  // With timer messages left out, WM_DESTROY must be the last message the child got.
  EXPECT_EQ(windows->Messages({WM_TIMER}).back(), WM_DESTROY);
}

TEST_F(SdlWindowTest, AHackDrawsStraightIntoTheGivenWindowUntilItIsDestroyed) {
  ForeignWindowProcess target(200, 100, 500, 400, "000000");
  ASSERT_NE(target.Id(), 0u);
  SdlWindowOptions options;
  // The screen metrics then take the target's 200x100 size instead of the display's.
  options.DrawInto = ForeignWindowTarget{false, static_cast<std::uint32_t>(target.Id())};
  Start(options);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 200);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 100);
  const WindowHandle window = windows->Create(200, 100);
  ASSERT_NE(window, 0u);
  DrawCard(window, {20, 10, 120, 90});
  // The screenshot is the target's own 200x100 area at (500,400).
  const auto shown = test::Screenshot({500, 400, 700, 500});
  EXPECT_TRUE(test::SamePicture(*shown, *driver->WindowPicture(window), "sdl_hack_window"));

  windows->handlers[WM_DESTROY] = [](WindowHandle, WParam, LParam) -> std::optional<LResult> {
    PostQuitMessage(0);
    return 0;
  };
  // The target is ended first, so the draw that follows reaches an X window that is going or gone.
  windows->handlers[WM_TIMER] = [&](WindowHandle w, WParam, LParam) -> std::optional<LResult> {
    target.End();
    DrawCard(w, {0, 0, 200, 100}); // a draw racing the destruction must not end the process
    return 0;
  };
  RunLoopFor(10, window);
  EXPECT_FALSE(IsWindow(window));

  // SDL goes on asking about the window, and about a parent it could no longer read, so about
  // a window that never existed; Xlib's own handler would end the process there.
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  int x = 0;
  int y = 0;
  Window child = 0;
  // XSync forces the request for the nonexistent id to complete, and its error to be handled,
  // while the driver is still installed. The test reaches its end only if the process's X error
  // handler does not exit.
  XTranslateCoordinates(display, 0x1FFFFFF0, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  XSync(display, False);
  XCloseDisplay(display);
}

TEST_F(SdlWindowTest, AWindowIdThatNamesNoWindowIsAClearError) {
  try {
    SdlWindowOptions options;
    options.DrawInto = ForeignWindowTarget{false, 0x1FFFFFF0};
    // The constructor must throw WindowSystemError. FAIL is reached only when it does not, and any
    // other exception type escapes to the test framework.
    SdlWindowDriver bad(options);
    FAIL() << "a missing window was accepted";
  } catch (const WindowSystemError& error) {
    // The message shows the id in lowercase hexadecimal.
    EXPECT_STREQ(error.what(), "window 0x1ffffff0 does not exist");
  }
}

// Accepted ids are a whole decimal string, or 0x or 0X followed by hexadecimal digits, nonzero and
// within 32 bits. So 4294967295 passes while 4294967296 does not. Signs, spaces, trailing
// characters, a bare prefix, and hexadecimal digits without the prefix ("1f") are all rejected.
TEST(WindowIdTest, IdsAreDecimalOrHexadecimalAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> expected;
  };
  const std::vector<Case> cases = {
      {"4194311", 4194311},       {"0x400007", 0x400007},       {"0X1f", 0x1F},
      {"4294967295", 0xFFFFFFFF}, {"", std::nullopt},           {"0", std::nullopt},
      {"0x", std::nullopt},       {"-5", std::nullopt},         {"+5", std::nullopt},
      {" 5", std::nullopt},       {"5 ", std::nullopt},         {"12abc", std::nullopt},
      {"0x1g", std::nullopt},     {"4294967296", std::nullopt}, {"1f", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseWindowId(c.text), c.expected);
  }
}

} // namespace
} // namespace kinovaly
