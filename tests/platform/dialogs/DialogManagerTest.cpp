// The dialog manager on the headless window driver: dialogs made from templates in the units
// of their font, the dialog keyboard, the mouse on buttons, check boxes and scroll bars, and
// what the controls look like.

#include "platform/dialogs/Dialog.h"
#include "platform/dialogs/DialogTemplate.h"
#include "platform/win/Keyboard.h"
#include "platform/win/headless/HeadlessWindowDriver.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kinovaly {
namespace {

// What the dialog procedure heard (its own mouse and activation messages left out).
struct Heard {
  unsigned Message;
  WParam wParam;
  LParam lParam;
  // The defaulted equality compares all three fields, so EXPECT_EQ on a vector of Heard checks the
  // order of the messages and every parameter.
  friend bool operator==(const Heard&, const Heard&) = default;
};

// Lets gtest print a Heard in failure messages, with the message in hex and wParam split into its
// low and high words; Command(Ok), for example, prints the id 1 before the slash and BN_CLICKED
// after it.
std::ostream& operator<<(std::ostream& out, const Heard& heard) {
  return out << "{0x" << std::hex << heard.Message << std::dec << ", " << LowWord(heard.wParam)
             << "/" << HighWord(heard.wParam) << ", " << heard.lParam << "}";
}

// What a clicked button sends its dialog: WM_COMMAND with the control id in the low word of
// wParam, BN_CLICKED in the high word, and lParam 0.
Heard Command(int id) { return {WM_COMMAND, MakeWParam(static_cast<unsigned>(id), BN_CLICKED), 0}; }
// A WM_HSCROLL from the speed bar. The scroll code is in the low word and the thumb position in
// the high word, 0 unless given. lParam is 6, the same number as the Bar id.
Heard Scroll(unsigned code, int position = 0) {
  return {WM_HSCROLL, MakeWParam(code, static_cast<unsigned>(position)), 6};
}

// These are the control ids of TestTemplate. Ok and Cancel are the ids that Enter, Escape and
// closing send as commands in the tests below.
enum : int { Bar = 6, Sound = 5, Ok = 1, Cancel = 2, Label = 200, Skip = 9 };

// A dialog of 200 x 100 units: a speed bar, a check box, OK (the default), Cancel, a static of
// two lines and a button without a tab stop.
DialogTemplateBuffer TestTemplate(int x = 0, int y = 0) {
  DialogTemplateBuffer buffer;
  // Six controls in a dialog of 200 x 100 units with an 8-point font. The count of 6 must match
  // the AddDialogItem calls that follow.
  BeginDialogTemplate(buffer, 6, 200, 100, "Test dialog", 8, "MS Sans Serif");
  // The bar is top-aligned, so its height comes from SystemScrollBarSize rather than the 12 units
  // given here, as the first test checks.
  AddDialogItem(buffer, WS_TABSTOP | SBS_HORZ | SBS_TOPALIGN, Bar, "", ScrollBarClassAtom, 4, 10,
                120, 12);
  AddDialogItem(buffer, WS_TABSTOP | BS_AUTOCHECKBOX, Sound, "&Sound", ButtonClassAtom, 4, 30, 80,
                10);
  AddDialogItem(buffer, WS_TABSTOP | BS_DEFPUSHBUTTON, Ok, "OK", ButtonClassAtom, 130, 4, 50, 14);
  AddDialogItem(buffer, WS_TABSTOP | BS_PUSHBUTTON, Cancel, "Cancel", ButtonClassAtom, 130, 22, 50,
                14);
  // The \r inside the text breaks the static into two lines, which the look test counts band by
  // band.
  AddDialogItem(buffer, SS_LEFT, Label, "Line one\rLine two", StaticClassAtom, 4, 50, 120, 30);
  // Without WS_TABSTOP, Tab passes over this button, but Down from Cancel still reaches it within
  // the group.
  AddDialogItem(buffer, BS_PUSHBUTTON, Skip, "Skip", ButtonClassAtom, 130, 40, 50, 14);
  if (x != 0 || y != 0) { // the position words of the header
    // Only the low byte of each position word is written, so this works only for x and y from 0 to
    // 255; TestTemplate(10, 8) writes 10 and 8.
    buffer.Bytes[10] = static_cast<std::uint8_t>(x);
    buffer.Bytes[12] = static_cast<std::uint8_t>(y);
  }
  return buffer;
}

// For each test this fixture installs a headless window driver, creates dialogs whose procedure
// logs selected messages into heard, and lets a test decide the procedure's return value through
// handler.
class DialogManagerTest : public ::testing::Test {
protected:
  WindowHandle Create(const DialogTemplateBuffer& buffer, WindowHandle owner = 0,
                      LParam param = 0) {
    // The procedure records only the six messages listed, then hands every message to handler,
    // returning false when no handler is set.
    return CreateDialogIndirectParam(
        buffer.Bytes, owner,
        [this](WindowHandle, unsigned message, WParam wParam, LParam lParam) {
          if (message == WM_INITDIALOG || message == WM_COMMAND || message == WM_HSCROLL ||
              message == WM_SYSCOMMAND || message == WM_CLOSE || message == WM_LBUTTONDOWN) {
            heard.push_back({message, wParam, lParam});
          }
          return handler ? handler(message, wParam, lParam) : false;
        },
        param);
  }

  // Runs the dialog's loop until everything fed in so far, and all it led to, is handled.
  void Run(WindowHandle dialog) {
    // The quit is queued one tick after now on the driver's clock. Once it is reached, GetMessage
    // returns false and the loop ends.
    driver.At(driver.Now() + 1, [] { PostQuitMessage(0); });
    Msg msg;
    while (GetMessage(msg)) {
      // The loop calls nothing but IsDialogMessage. The dialog keyboard and the controls' mouse
      // handling are therefore what these tests reach.
      IsDialogMessage(dialog, msg);
    }
  }

  // The centre of a control, in the dialog's client area.
  TPoint Centre(WindowHandle dialog, int id) {
    TRect rect;
    EXPECT_TRUE(GetDlgItemRect(dialog, id, rect));
    // Integer midpoints, so a control from 10 to 31 has its centre at 20.
    return {(rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2};
  }

  // Dereferenced without a check, so the dialog must already have a picture in the driver.
  const Bitmap& Picture(WindowHandle dialog) { return *driver.WindowPicture(dialog); }

  HeadlessWindowDriver driver;
  // Declared after driver, so it is built after it and destroyed before it. It keeps driver
  // installed for the window functions during the whole test.
  ScopedWindowDriver installed{driver};
  // Tests clear this after creating a dialog, so WM_INITDIALOG stays out of their expectations.
  std::vector<Heard> heard;
  std::function<bool(unsigned, WParam, LParam)> handler;
};

TEST_F(DialogManagerTest, TheDialogIsMadeInTheDialogUnitsOfItsFont) {
  // 8 points at ScreenPixelsPerInch. At 96 pixels per inch, MulDiv(8, 96, 72) is 11, so this asks
  // for a character height of -11.
  const auto font = Font::Create(-MulDiv(8, ScreenPixelsPerInch, 72), false, "MS Sans Serif");
  ASSERT_TRUE(font);
  // bx and by are the base units. A horizontal dialog unit is a quarter of bx and a vertical one
  // an eighth of by, as every MulDiv below shows.
  const int bx = font->AverageCharWidth();
  const int by = font->Height();

  WindowClass ownerClass{"Owner", [](WindowHandle w, unsigned m, WParam wp, LParam lp) {
                           return DefWindowProc(w, m, wp, lp);
                         }};
  RegisterClass(ownerClass);
  // The owner sits at 100, 50, and the dialog's template position is counted from there.
  const WindowHandle owner = CreateWindowEx(0, "Owner", "", WS_POPUP, 100, 50, 300, 200, 0);
  // Template position 10, 8 and creation parameter 77, which WM_INITDIALOG carries in its lParam.
  const WindowHandle dialog = Create(TestTemplate(10, 8), owner, 77);
  ASSERT_NE(dialog, 0u);

  TRect rect;
  ASSERT_TRUE(GetWindowRect(dialog, rect));
  // For a font with bx 5, the left edge is 100 + MulDiv(10, 5, 4) = 113 (12.5 rounds up) and the
  // width is MulDiv(200, 5, 4) = 250.
  EXPECT_EQ(rect, (TRect{100 + MulDiv(10, bx, 4), 50 + MulDiv(8, by, 8),
                         100 + MulDiv(10, bx, 4) + MulDiv(200, bx, 4),
                         50 + MulDiv(8, by, 8) + MulDiv(100, by, 8)}))
      << "placed from the owner's client area";
  TRect units{0, 0, 200, 100};
  ASSERT_TRUE(MapDialogRect(dialog, units));
  EXPECT_EQ(units, (TRect{0, 0, MulDiv(200, bx, 4), MulDiv(100, by, 8)}));
  ASSERT_TRUE(GetDlgItemRect(dialog, Ok, rect));
  EXPECT_EQ(rect,
            (TRect{MulDiv(130, bx, 4), MulDiv(4, by, 8), MulDiv(130, bx, 4) + MulDiv(50, bx, 4),
                   MulDiv(4, by, 8) + MulDiv(14, by, 8)}));
  ASSERT_TRUE(GetDlgItemRect(dialog, Bar, rect));
  EXPECT_EQ(rect.Height(), SystemScrollBarSize) << "a top-aligned bar has the system's height";
  EXPECT_EQ(rect.Top, MulDiv(10, by, 8));

  // Creation is heard only as WM_INITDIALOG, with Bar, the first tab stop, in wParam and the 77
  // passed in as lParam.
  EXPECT_EQ(heard, (std::vector<Heard>{{WM_INITDIALOG, Bar, 77}}));
  EXPECT_EQ(GetFocusedDlgItem(dialog), Bar) << "the first tab stop";
  EXPECT_FALSE(driver.Shown(dialog)) << "the template's style has no WS_VISIBLE";
  EXPECT_EQ(GetDlgItemText(dialog, Sound), "&Sound");
  EXPECT_FALSE(MapDialogRect(owner, units)) << "not a dialog";
}

TEST_F(DialogManagerTest, KeysWorkAsInThePlatformsDialogs) {
  // With Shift set, the key is wrapped in a VK_SHIFT down and up; Alt is handed to PressKey.
  struct Key {
    unsigned Code;
    bool Shift = false;
    bool Alt = false;
  };
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::vector<Heard> expected;
    int focus;
  };
  // Each case starts with the focus on Bar. Three Tabs go Bar, Sound, OK, Cancel, and a fourth
  // passes Label and Skip back to Bar. Down from OK reaches Cancel and then Skip, which has no tab
  // stop. Each scrolling key gives its scroll code and then SB_ENDSCROLL.
  const std::vector<Case> cases = {
      {"tab stops in order", {{VK_TAB}, {VK_TAB}, {VK_TAB}}, {}, Cancel},
      {"tab wraps past controls without a tab stop",
       {{VK_TAB}, {VK_TAB}, {VK_TAB}, {VK_TAB}},
       {},
       Bar},
      {"shift+tab goes back", {{VK_TAB, true}}, {}, Cancel},
      {"enter presses the default button", {{VK_RETURN}}, {Command(Ok)}, Bar},
      {"enter presses the focused button",
       {{VK_TAB}, {VK_TAB}, {VK_TAB}, {VK_RETURN}},
       {Command(Cancel)},
       Cancel},
      {"escape is cancel", {{VK_ESCAPE}}, {Command(Cancel)}, Bar},
      {"space clicks the check box", {{VK_TAB}, {VK_SPACE}}, {Command(Sound)}, Sound},
      {"arrows scroll the bar",
       {{VK_RIGHT}, {VK_LEFT}, {VK_HOME}, {VK_NEXT}},
       {Scroll(SB_LINERIGHT), Scroll(SB_ENDSCROLL), Scroll(SB_LINELEFT), Scroll(SB_ENDSCROLL),
        Scroll(SB_LEFT), Scroll(SB_ENDSCROLL), Scroll(SB_PAGERIGHT), Scroll(SB_ENDSCROLL)},
       Bar},
      {"arrows move within the group", {{VK_TAB}, {VK_TAB}, {VK_DOWN}, {VK_DOWN}}, {}, Skip},
      {"alt+f4 asks to close, which means cancel",
       {{VK_F4, false, true}},
       {{WM_SYSCOMMAND, SC_CLOSE, 0}, {WM_CLOSE, 0, 0}, Command(Cancel)},
       Bar},
  };
  // Each case gets a new dialog, so no focus or check state carries over. heard is cleared after
  // creation to drop WM_INITDIALOG.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowHandle dialog = Create(TestTemplate());
    ASSERT_NE(dialog, 0u);
    heard.clear();
    for (const Key& key : c.keys) {
      if (key.Shift) {
        driver.KeyDown(dialog, VK_SHIFT);
      }
      // The keys are fed in here and handled when Run pumps the loop.
      driver.PressKey(dialog, key.Code, key.Alt);
      if (key.Shift) {
        driver.KeyUp(dialog, VK_SHIFT);
      }
    }
    Run(dialog);
    EXPECT_EQ(heard, c.expected);
    EXPECT_EQ(GetFocusedDlgItem(dialog), c.focus);
    EXPECT_TRUE(IsWindow(dialog)) << "only the procedure ends a dialog";
    // Destroyed so that the next case's dialog starts alone.
    DestroyWindow(dialog);
  }
}

TEST_F(DialogManagerTest, SpaceClicksOnlyWhenItComesUpOnTheSameControl) {
  const WindowHandle dialog = Create(TestTemplate());
  heard.clear();
  driver.PressKey(dialog, VK_TAB);
  driver.KeyDown(dialog, VK_SPACE); // on the check box
  driver.PressKey(dialog, VK_TAB);  // the focus leaves it
  driver.KeyUp(dialog, VK_SPACE);
  Run(dialog);
  EXPECT_TRUE(heard.empty());
  // The space went down on Sound but came up with the focus on OK, so neither control clicked and
  // the box stays unchecked.
  EXPECT_EQ(IsDlgButtonChecked(dialog, Sound), BST_UNCHECKED);
  driver.PressKey(dialog, VK_SPACE); // on OK
  Run(dialog);
  EXPECT_EQ(heard, (std::vector<Heard>{Command(Ok)}));
}

TEST_F(DialogManagerTest, ButtonsClickWhenTheMouseComesUpOverThem) {
  const WindowHandle dialog = Create(TestTemplate());
  heard.clear();
  TRect cancel;
  GetDlgItemRect(dialog, Cancel, cancel);
  // A Click is a press and a release at one point, here OK's centre, so OK sends its command.
  driver.Click(dialog, WM_LBUTTONDOWN, Centre(dialog, Ok).X, Centre(dialog, Ok).Y);
  // Pressed just inside Cancel's top-left corner and released outside it after the move, so Cancel
  // sends no command.
  driver.MouseDown(dialog, WM_LBUTTONDOWN, cancel.Left + 2, cancel.Top + 2);
  driver.MoveMouse(dialog, cancel.Right + 5, cancel.Top + 2); // off the button: it lets go
  driver.MouseUp(dialog, WM_LBUTTONDOWN, cancel.Right + 5, cancel.Top + 2);
  driver.Click(dialog, WM_LBUTTONDOWN, Centre(dialog, Sound).X, Centre(dialog, Sound).Y);
  // A right click on OK sends nothing, because only the left button presses buttons here.
  driver.Click(dialog, WM_RBUTTONDOWN, Centre(dialog, Ok).X, Centre(dialog, Ok).Y);
  // The static takes no click. The dialog procedure hears WM_LBUTTONDOWN at the label's centre in
  // the dialog's client area, packed by MakeMousePosition.
  driver.Click(dialog, WM_LBUTTONDOWN, Centre(dialog, Label).X, Centre(dialog, Label).Y);
  Run(dialog);
  const TPoint label = Centre(dialog, Label);
  EXPECT_EQ(heard,
            (std::vector<Heard>{Command(Ok),
                                Command(Sound),
                                {WM_LBUTTONDOWN, MK_LBUTTON, MakeMousePosition(label.X, label.Y)}}))
      << "a static lets the click through to the dialog";
  EXPECT_EQ(IsDlgButtonChecked(dialog, Sound), BST_CHECKED);
  EXPECT_EQ(GetFocusedDlgItem(dialog), Sound) << "a clicked button takes the focus";
}

TEST_F(DialogManagerTest, TheScrollBarScrollsByItsPartsAndFollowsADraggedThumb) {
  const WindowHandle dialog = Create(TestTemplate());
  // Range 0..10 with the position at 5, so the thumb starts halfway along the track.
  ASSERT_TRUE(SetDlgItemScrollRange(dialog, Bar, 0, 10, true));
  SetDlgItemScrollPos(dialog, Bar, 5, true);
  TRect bar;
  GetDlgItemRect(dialog, Bar, bar);
  const int y = bar.Top + 8;
  // The track's free room: the bar's width less the two arrows and the thumb, each taken as
  // SystemScrollBarSize wide.
  const int room = bar.Width() - 3 * SystemScrollBarSize;
  // The thumb's left edge for position 5 of 0..10 lies past the left arrow and half the room
  // along.
  const int thumbLeft = bar.Left + SystemScrollBarSize + room / 2;
  heard.clear();
  std::uint64_t t = driver.Now();
  // Each action is scheduled 10 ticks after the one before on the driver's clock, so the loop
  // below meets them in order.
  const auto at = [&](std::uint64_t delay, std::function<void()> action) {
    t += delay;
    driver.At(t, std::move(action));
  };
  at(10, [&] { driver.Click(dialog, WM_LBUTTONDOWN, bar.Left + 3, y); });      // left arrow
  at(10, [&] { driver.Click(dialog, WM_LBUTTONDOWN, bar.Right - 3, y); });     // right arrow
  at(10, [&] { driver.Click(dialog, WM_LBUTTONDOWN, thumbLeft - 3, y); });     // track, left
  at(10, [&] { driver.Click(dialog, WM_LBUTTONDOWN, thumbLeft + 20, y); });    // track, right
  at(10, [&] { driver.MouseDown(dialog, WM_LBUTTONDOWN, thumbLeft + 8, y); }); // the thumb
  // room / 10 pixels is one position's worth, so dragging that far reports 6.
  at(10, [&] { driver.MoveMouse(dialog, thumbLeft + 8 + room / 10, y); });     // one step on
  // Far outside the bar, the thumb still follows and is held at the end of the range, 10.
  at(10, [&] { driver.MoveMouse(dialog, bar.Right + 100, y + 40); });          // far beyond
  at(10, [&] { driver.MouseUp(dialog, WM_LBUTTONDOWN, bar.Right + 100, y + 40); });
  at(10, [] { PostQuitMessage(0); });
  Msg msg;
  while (GetMessage(msg)) {
    IsDialogMessage(dialog, msg);
  }
  // Each arrow or track click is one scroll code followed by SB_ENDSCROLL. The drag reports
  // tracking at 6 and 10, then SB_THUMBPOSITION 10 on release.
  EXPECT_EQ(heard,
            (std::vector<Heard>{Scroll(SB_LINELEFT), Scroll(SB_ENDSCROLL), Scroll(SB_LINERIGHT),
                                Scroll(SB_ENDSCROLL), Scroll(SB_PAGELEFT), Scroll(SB_ENDSCROLL),
                                Scroll(SB_PAGERIGHT), Scroll(SB_ENDSCROLL),
                                Scroll(SB_THUMBTRACK, 6), Scroll(SB_THUMBTRACK, 10),
                                Scroll(SB_THUMBPOSITION, 10), Scroll(SB_ENDSCROLL)}));
  EXPECT_EQ(GetDlgItemScrollPos(dialog, Bar), 5) << "the bar moves only when it is told to";
  EXPECT_EQ(GetFocusedDlgItem(dialog), Bar);
}

TEST_F(DialogManagerTest, AHeldArrowRepeatsAfterAPause) {
  const WindowHandle dialog = Create(TestTemplate());
  SetDlgItemScrollRange(dialog, Bar, 0, 10, false);
  TRect bar;
  GetDlgItemRect(dialog, Bar, bar);
  heard.clear();
  // Ten ticks ahead, so the press happens inside the loop below; all times are measured from it.
  const std::uint64_t start = driver.Now() + 10;
  std::vector<std::uint64_t> times;
  // Notes only the time of each SB_LINELEFT, relative to the press.
  handler = [&](unsigned message, WParam wParam, LParam) {
    if (message == WM_HSCROLL && LowWord(wParam) == SB_LINELEFT) {
      times.push_back(driver.Now() - start);
    }
    return false;
  };
  driver.At(start, [&] { driver.MouseDown(dialog, WM_LBUTTONDOWN, bar.Left + 3, bar.Top + 3); });
  driver.At(start + 700,
            [&] { driver.MouseUp(dialog, WM_LBUTTONDOWN, bar.Left + 3, bar.Top + 3); });
  driver.At(start + 1000, [] { PostQuitMessage(0); });
  Msg msg;
  while (GetMessage(msg)) {
    IsDialogMessage(dialog, msg);
  }
  // One scroll comes at the press and the first repeat 400 later. After that there is one every 80
  // until the release at 700, so 400, 480, 560, 640; the next one, due at 720, never comes.
  EXPECT_EQ(times, (std::vector<std::uint64_t>{0, 400, 480, 560, 640}));
  // The release ends the run of scrolls with SB_ENDSCROLL.
  EXPECT_EQ(heard.back(), Scroll(SB_ENDSCROLL));
}

TEST_F(DialogManagerTest, ScrollRangeAndPositionKeepEachOtherInBounds) {
  const WindowHandle dialog = Create(TestTemplate());
  EXPECT_EQ(GetDlgItemScrollPos(dialog, Bar), 0);
  ASSERT_TRUE(SetDlgItemScrollRange(dialog, Bar, 1, 40, false));
  EXPECT_EQ(GetDlgItemScrollPos(dialog, Bar), 1) << "a new range takes the position in";
  // The previous position is returned, and 0 is raised to the range's low end, 1.
  EXPECT_EQ(SetDlgItemScrollPos(dialog, Bar, 0, false), 1);
  EXPECT_EQ(GetDlgItemScrollPos(dialog, Bar), 1);
  // 99 is lowered to the range's high end, 40, and the previous position, 1, is returned.
  EXPECT_EQ(SetDlgItemScrollPos(dialog, Bar, 99, false), 1);
  EXPECT_EQ(GetDlgItemScrollPos(dialog, Bar), 40);
  EXPECT_FALSE(SetDlgItemScrollRange(dialog, Ok, 0, 1, false)) << "not a scroll bar";
  EXPECT_EQ(SetDlgItemScrollPos(dialog, 4711, 3, false), 0) << "no such control";

  // The thumb lies at the start of the track for the lowest position, at its end for the
  // highest, and the picture changes only when the bar is redrawn.
  TRect bar;
  GetDlgItemRect(dialog, Bar, bar);
  // A pixel the track pattern shows white and the thumb in the button face colour.
  const auto thumbAt = [&](int left) {
    const int y = bar.Top + SystemScrollBarSize / 2;
    int x = left + SystemScrollBarSize / 2;
    // Adds one when x + y is odd, so x + y ends up even; for example x 20 with y 7 becomes 21.
    x += (x + y) & 1;
    return Picture(dialog).ColorAt(x, y) == GetSysColor(15);
  };
  // start is the thumb's left edge at the lowest position, just past the left arrow. end is its
  // left edge at the highest position, one thumb and one arrow before the bar's right edge.
  const int start = bar.Left + SystemScrollBarSize;
  const int end = bar.Right - 2 * SystemScrollBarSize;
  SetDlgItemScrollPos(dialog, Bar, 1, true);
  EXPECT_TRUE(thumbAt(start));
  EXPECT_FALSE(thumbAt(end));
  SetDlgItemScrollPos(dialog, Bar, 40, false);
  EXPECT_TRUE(thumbAt(start)) << "not redrawn yet";
  SetDlgItemScrollPos(dialog, Bar, 40, true);
  EXPECT_TRUE(thumbAt(end));
  EXPECT_FALSE(thumbAt(start));
}

TEST_F(DialogManagerTest, ControlsShowTheirStateInTheClassicLook) {
  const WindowHandle dialog = Create(TestTemplate());
  TRect ok, cancel, check, label;
  GetDlgItemRect(dialog, Ok, ok);
  GetDlgItemRect(dialog, Cancel, cancel);
  GetDlgItemRect(dialog, Sound, check);
  GetDlgItemRect(dialog, Label, label);
  const auto leftEdge = [&](const TRect& r) {
    return Picture(dialog).ColorAt(r.Left, r.Top + r.Height() / 2);
  };
  EXPECT_EQ(leftEdge(ok), clBlack) << "the default button's frame";
  EXPECT_EQ(leftEdge(cancel), clWhite);
  driver.PressKey(dialog, VK_TAB);
  driver.PressKey(dialog, VK_TAB);
  driver.PressKey(dialog, VK_TAB); // the focus on Cancel takes the frame from OK
  Run(dialog);
  EXPECT_EQ(leftEdge(ok), clWhite);
  EXPECT_EQ(leftEdge(cancel), clBlack);

  // The box is 13 pixels tall and centred vertically in the control, so a control 16 high gives
  // boxTop = Top + 1. The sample lies 6 across and 7 down from there.
  const int boxTop = check.Top + (check.Height() - 13) / 2;
  const TColor unchecked = Picture(dialog).ColorAt(check.Left + 6, boxTop + 7);
  // The picture is read right after this, without Run, so checking redraws the box at once.
  CheckDlgButton(dialog, Sound, BST_CHECKED);
  EXPECT_EQ(unchecked, clWhite);
  EXPECT_EQ(Picture(dialog).ColorAt(check.Left + 6, boxTop + 7), clBlack) << "the tick";

  // The static's two lines, one font height apart, and nothing below them.
  const int lineHeight = Font::Create(-11, false, "MS Sans Serif")->Height();
  // Counts the pixels across the label's width, in rows top to bottom - 1, whose red part is below
  // 100.
  const auto darkIn = [&](int top, int bottom) {
    int dark = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = label.Left; x < label.Right; ++x) {
        dark += GetRValue(Picture(dialog).ColorAt(x, y)) < 100 ? 1 : 0;
      }
    }
    return dark;
  };
  EXPECT_GT(darkIn(label.Top, label.Top + lineHeight), 20);
  EXPECT_GT(darkIn(label.Top + lineHeight, label.Top + 2 * lineHeight), 20);
  EXPECT_EQ(darkIn(label.Top + 2 * lineHeight, label.Bottom), 0);
  // The text shrinks to one line, so the second line's band must be cleared.
  ASSERT_TRUE(SetDlgItemText(dialog, Label, "Only one"));
  EXPECT_EQ(darkIn(label.Top + lineHeight, label.Bottom), 0) << "redrawn at once";
}

TEST_F(DialogManagerTest, TemplatesThisManagerCannotMakeGiveNoDialog) {
  struct Case {
    const char* name;
    std::function<void(DialogTemplateBuffer&)> change;
  };
  // Raises the template's count to match the appended control, so only the kind of control can
  // make creation fail.
  const auto addItem = [](std::uint32_t style, std::uint16_t atom) {
    return [style, atom](DialogTemplateBuffer& buffer) {
      buffer.Bytes[8] = 7; // one more control
      AddDialogItem(buffer, style, 50, "x", atom, 0, 0, 10, 10);
    };
  };
  const std::vector<Case> cases = {
      {"an edit control", addItem(0, 0x0081)},
      {"a radio button", addItem(0x9, ButtonClassAtom)},
      {"a centred static", addItem(0x1, StaticClassAtom)},
      {"a vertical scroll bar", addItem(SBS_VERT, ScrollBarClassAtom)},
      {"cut short", [](DialogTemplateBuffer& buffer) { buffer.Bytes.resize(60); }},
      {"a menu", [](DialogTemplateBuffer& buffer) { buffer.Bytes[18] = 5; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogTemplateBuffer buffer = TestTemplate();
    c.change(buffer);
    EXPECT_EQ(Create(buffer), 0u);
  }
  WindowHandle ended = 0;
  handler = [&](unsigned message, WParam, LParam) {
    if (message == WM_INITDIALOG) {
      // handler gets no window handle, so the dialog is taken as the newest top-level window.
      ended = driver.TopLevelWindows().back();
      DestroyWindow(ended);
    }
    return false;
  };
  // The procedure destroys its own dialog while handling WM_INITDIALOG, so creation returns 0 and
  // leaves no top-level window behind.
  EXPECT_EQ(Create(TestTemplate()), 0u) << "the procedure ended the dialog as it started";
  EXPECT_FALSE(IsWindow(ended));
  EXPECT_TRUE(driver.TopLevelWindows().empty());
}

TEST_F(DialogManagerTest, AVisibleDialogShowsAndItsCloseBoxMeansCancel) {
  DialogTemplateBuffer buffer = TestTemplate();
  buffer.Bytes[3] |= 0x10; // WS_VISIBLE
  const WindowHandle dialog = Create(buffer);
  ASSERT_NE(dialog, 0u);
  EXPECT_TRUE(driver.Shown(dialog));
  EXPECT_TRUE(test::SamePicture(*driver.Screen(dialog), Picture(dialog), "dialog_shown"));
  heard.clear();
  // The close box goes the same way as Alt+F4: SC_CLOSE, then WM_CLOSE, then a Cancel command, and
  // the dialog stays open.
  driver.PressCloseButton(dialog);
  Run(dialog);
  EXPECT_EQ(heard,
            (std::vector<Heard>{{WM_SYSCOMMAND, SC_CLOSE, 0}, {WM_CLOSE, 0, 0}, Command(Cancel)}));
  EXPECT_TRUE(IsWindow(dialog));

  // A message for another window is not the dialog's to handle.
  WindowClass other{"Other", [](WindowHandle w, unsigned m, WParam wp, LParam lp) {
                      return DefWindowProc(w, m, wp, lp);
                    }};
  RegisterClass(other);
  const WindowHandle window = CreateWindowEx(0, "Other", "", WS_POPUP, 0, 0, 10, 10, 0);
  // The message is addressed to window, so IsDialogMessage returns false and window survives the
  // WM_CLOSE.
  EXPECT_FALSE(IsDialogMessage(dialog, {window, WM_CLOSE, 0, 0, 0}));
  EXPECT_TRUE(IsWindow(window));
}

} // namespace
} // namespace kinovaly
