#pragma once
// The settings dialog (run modes 3 and 5) and the About box, built at run time from the
// scene's texts, font and optional buttons.
//
// Settings dialog: the speed bar (the value, 0..39 frames per second, taken from where the
// mouse cursor is on the bar; the thumb within 1..40), the frames-per-second label, "Play sound",
// OK, Cancel, the optional Go button (opens the support link) and About button, and the scene's
// texts. OK stores the speed and the sound switch through the settings store (which stores nothing
// in mode 5); Cancel and Esc leave them; the close box and Alt+F4 do nothing.
//
// About box: the scene's about texts, the optional Go button (opens the about link) and OK;
// Esc acts as OK. It runs over the window that opened it (the settings dialog, or the saver
// window as a demo closes), which waits meanwhile.

#include "DialogLayout.h"

#include "platform/win/Window.h"

#include <cstdint>

namespace kinovaly {

class TKinovalyScene;

// The controls of the two dialogs.
enum DialogControlId : int {
  IdOk = 1,
  IdCancel = 2,
  IdGo = 4,
  IdPlaySound = 5,
  IdSpeedBar = 6,
  IdAbout = 7,
  IdFramesLabel = 200,
  IdSpeedLabel = 201,
  IdLines = 202,
  IdLinkLabel = 203,
  IdLink = 204,
  IdNotes = 205,
};

// The templates, with the layout converted by the factors.
DialogTemplateBuffer BuildSettingsTemplate(const TKinovalyScene& scene,
                                           const DialogFactors& factors);
DialogTemplateBuffer BuildAboutTemplate(const TKinovalyScene& scene, const DialogFactors& factors);

// The speed the settings dialog offers, in frames per second, and how it turns into the
// scene's timer interval and back. The bar's value runs from 0 to 39 (its thumb shows
// 1..40); a value taken from a cursor beyond either end of the bar counts as that end.
inline constexpr int LowestFramesPerSecond = 0;
inline constexpr int HighestFramesPerSecond = 39;
// The frames per second the dialog shows for a timer interval: 1000 / interval rounded to
// the nearest integer (halves to even), 1 for an interval of 0.
int FramesForTimerInterval(std::int32_t timerInterval);
// The timer interval a speed stores: 1000 / frames rounded to the nearest integer (halves to
// even), 1000 for 0 frames.
std::int32_t TimerIntervalForFrames(int frames);

// The settings dialog of run modes 3 and 5. The caller has set Host().RunMode and
// Host().OwnPath and loaded the scene with its settings read (the dialog opens with the
// scene's TimerInterval and SoundOn). Shows the dialog and runs its own message loop until
// OK or Cancel; Host().SaverWindow holds the dialog meanwhile and 0 afterwards. The scene's
// TimerInterval and SoundOn follow what the user does; OK stores them through SaveSettings,
// which in mode 5 stores nothing, so the scene may have changed while the settings store has
// not. Cancel, Esc and a dialog that cannot be made (it returns at once) store nothing.
void ShowSettingsDialog(TKinovalyScene& scene);

// The About box, owned by `owner`: the settings dialog's About button passes the settings
// dialog, a demo run that closes passes its saver window (from that window's WM_DESTROY,
// when the scene's AboutOnExit is set; the window is hidden by then), and 0 shows it alone.
// Runs its own message loop until OK (or Esc); Host().InfoBoxWindow holds the box meanwhile
// and 0 afterwards. The owner's procedure should ignore every message while InfoBoxWindow is
// set: messages for other windows are not dispatched by the box's loop, but messages sent
// straight to the owner still reach it. The quit message that OK posts ends only the box's
// own loop. Returns at once when the box cannot be made.
void ShowAboutBox(WindowHandle owner, TKinovalyScene& scene);

// The dialog procedures, for the scene shown.
bool SettingsDlgProc(TKinovalyScene& scene, WindowHandle dialog, unsigned message, WParam wParam,
                     LParam lParam);
bool AboutDlgProc(TKinovalyScene& scene, WindowHandle dialog, unsigned message, WParam wParam,
                  LParam lParam);

} // namespace kinovaly
