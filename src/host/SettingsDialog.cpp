/*
 * Builds the settings dialog from the scene's texts, font and button flags, and runs it through
 * RunPlayerDialog. While it runs, the scene's TimerInterval and SoundOn follow the controls; OK
 * stores them and Cancel leaves the settings store untouched. The speed is shown in frames per
 * second and converted to and from the timer interval in milliseconds. Scroll messages take the
 * speed from the cursor's position on the bar, not from the bar's own value.
 */
#include "SettingsDialog.h"

#include "ScrSaver.h"
#include "Settings.h"

#include "engine/Rounding.h"
#include "engine/Scene.h"
#include "platform/dialogs/Dialog.h"
#include "platform/shell/Shell.h"

#include <algorithm>

namespace kinovaly {

namespace {

// The speed bar's range, which holds its thumb; the value a click gives runs from
// LowestFramesPerSecond to HighestFramesPerSecond.
constexpr int SpeedBarMinimum = 1;
constexpr int SpeedBarMaximum = 40;

// Moves the thumb and rewrites the label together, so both show the same speed.
void ShowFrames(WindowHandle dialog, int frames) {
  SetDlgItemScrollPos(dialog, IdSpeedBar, frames, true);
  SetDlgItemText(dialog, IdFramesLabel, FramesPerSecondText(frames));
}

// The speed the mouse cursor points at on the bar, from 0 at its left end to 39 at its right
// end. A cursor beyond either end counts as that end: taken as it is, it would give a
// negative or too high a speed and a negative or tiny timer interval that would be stored.
int FramesAtCursor(WindowHandle dialog) {
  TPoint cursor;
  TRect bar;
  if (!GetCursorPos(cursor) || !ScreenToClient(dialog, cursor) ||
      !GetDlgItemRect(dialog, IdSpeedBar, bar) || bar.Width() <= 0) {
    return 0;
  }
  // Example: on a bar 200 pixels wide, a cursor 100 pixels in gives 100 * 39 / 200 = 19.5, which
  // rounds to 20. A cursor 250 pixels in gives 48.75, rounds to 49 and is clamped to 39.
  const double x = cursor.X - bar.Left;
  return std::clamp(RoundToInt32(x * HighestFramesPerSecond / bar.Width()), LowestFramesPerSecond,
                    HighestFramesPerSecond);
}

} // namespace

int FramesForTimerInterval(std::int32_t timerInterval) {
  // Example: 50 ms gives 20 frames and 300 ms gives 3.33, shown as 3. Zero gives 1 rather than
  // dividing by zero.
  return timerInterval != 0 ? RoundToInt32(1000.0 / timerInterval) : 1;
}

std::int32_t TimerIntervalForFrames(int frames) {
  // Example: 20 frames give 50 ms and 3 frames give 333 ms, which converts back to 3. Zero frames
  // give 1000 ms rather than dividing by zero.
  return frames != 0 ? RoundToInt32(1000.0 / frames) : 1000;
}

DialogTemplateBuffer BuildSettingsTemplate(const TKinovalyScene& scene,
                                           const DialogFactors& factors) {
  DialogTemplateBuffer buffer;
  // The count given to BeginDialogTemplate must equal the items added below: ten fixed ones, plus
  // the Go and About buttons when the scene shows them.
  const int controls = 10 + (scene.ShowGoButton ? 1 : 0) + (scene.ShowAboutButton ? 1 : 0);
  // The 304 by 240 size and every item's position and size below are converted by the factors
  // measured for the scene's font.
  BeginDialogTemplate(buffer, controls, DialogUnitsAcross(factors, 304),
                      DialogUnitsDown(factors, 240), scene.SettingsCaption, scene.SettingsFontSize,
                      scene.SettingsFontName);
  const auto add = [&](std::uint32_t style, int id, std::string_view text, std::uint16_t atom,
                       int x, int y, int width, int height) {
    AddScaledDialogItem(buffer, factors, style, id, text, atom, x, y, width, height);
  };
  add(WS_TABSTOP | SBS_HORZ | SBS_TOPALIGN, IdSpeedBar, "", ScrollBarClassAtom, 6, 24, 187, 19);
  add(WS_TABSTOP | BS_AUTOCHECKBOX, IdPlaySound, "Play sound", ButtonClassAtom, 6, 60, 129, 17);
  add(WS_TABSTOP | BS_DEFPUSHBUTTON, IdOk, "OK", ButtonClassAtom, 202, 6, 91, 23);
  add(WS_TABSTOP | BS_PUSHBUTTON, IdCancel, "Cancel", ButtonClassAtom, 202, 34, 91, 23);
  if (scene.ShowGoButton) {
    add(WS_TABSTOP | BS_PUSHBUTTON, IdGo, "Go ->", ButtonClassAtom, 248, 140, 45, 23);
  }
  if (scene.ShowAboutButton) {
    add(WS_TABSTOP | BS_PUSHBUTTON, IdAbout, "About", ButtonClassAtom, 202, 178, 91, 23);
  }
  // WM_INITDIALOG replaces this text, through ShowFrames, with the speed of the scene's interval.
  add(SS_LEFT, IdFramesLabel, "20 frames per second", StaticClassAtom, 6, 44, 187, 17);
  add(SS_LEFT, IdSpeedLabel, scene.SpeedLabel, StaticClassAtom, 6, 8, 187, 16);
  add(SS_LEFT, IdLines, StringListText(scene.SettingsLines), StaticClassAtom, 6, 86, 285, 40);
  add(SS_LEFT, IdLinkLabel, scene.SupportLabel, StaticClassAtom, 6, 124, 285, 16);
  add(SS_LEFT, IdLink, scene.SupportLink, StaticClassAtom, 6, 142, 241, 17);
  add(SS_LEFT, IdNotes, StringListText(scene.SettingsNotes), StaticClassAtom, 6, 162, 193, 71);
  return buffer;
}

bool SettingsDlgProc(TKinovalyScene& scene, WindowHandle dialog, unsigned message, WParam wParam,
                     LParam) {
  switch (message) {
  case WM_INITDIALOG: {
    CentreDialog(dialog);
    // ShowFrames, called two lines below, sets the thumb to the scene's speed after the range and
    // a zero position are set.
    SetDlgItemScrollRange(dialog, IdSpeedBar, SpeedBarMinimum, SpeedBarMaximum, false);
    SetDlgItemScrollPos(dialog, IdSpeedBar, 0, false);
    ShowFrames(dialog, FramesForTimerInterval(scene.TimerInterval));
    CheckDlgButton(dialog, IdPlaySound, scene.SoundOn ? BST_CHECKED : BST_UNCHECKED);
    return false;
  }
  case WM_COMMAND:
    // Only button clicks act; every other notification returns false.
    if (HighWord(wParam) != BN_CLICKED) {
      return false;
    }
    switch (LowWord(wParam)) {
    case IdOk:
      // The scene already holds what the user chose, because the speed bar and the Play sound
      // clicks updated it as they happened. The quit message ends the dialog's own loop.
      SaveSettings({scene.TimerInterval, scene.SoundOn});
      PostQuitMessage(0);
      return true;
    case IdCancel: PostQuitMessage(0); return true;
    case IdGo: OpenLink(scene.SupportLink); return false;
    // The auto checkbox toggles its own check mark on each click, and this flips the scene's flag
    // with it. Both start from the state WM_INITDIALOG set.
    case IdPlaySound: scene.SoundOn = !scene.SoundOn; return false;
    case IdAbout: ShowAboutBox(dialog, scene); return false;
    default: return false;
    }
  // Returning true for a close command consumes it, so the close box and Alt+F4 do nothing.
  case WM_SYSCOMMAND: return IsCloseCommand(wParam);
  case WM_HSCROLL: {
    // Whatever the bar says, the speed is where the mouse cursor is.
    const int frames = FramesAtCursor(dialog);
    ShowFrames(dialog, frames);
    // Every scroll message, whether a drag, an arrow click or a page click, stores the speed at
    // the cursor; for example, 20 frames store 50 ms.
    scene.TimerInterval = TimerIntervalForFrames(frames);
    return false;
  }
  default: return false;
  }
}

void ShowSettingsDialog(TKinovalyScene& scene) {
  // The font is measured once, and the same factors lay out the template, so the layout fits the
  // font the dialog is created with.
  const DialogFactors factors = MeasureDialogFont(scene.SettingsFontSize, scene.SettingsFontName);
  RunPlayerDialog(
      BuildSettingsTemplate(scene, factors), 0,
      [&scene](WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
        return SettingsDlgProc(scene, window, message, wParam, lParam);
      },
      scene.SettingsFontSize, scene.SettingsFontName, Host().SaverWindow);
}

} // namespace kinovaly
