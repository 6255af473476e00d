#pragma once
// The settings dialog (run modes 3 and 5) and the About box, built at run time from the
// scene's texts, font and optional buttons.
//
// Settings dialog: the speed bar (1..40 frames per second shown, the value taken from where
// the mouse cursor is on the bar), the frames-per-second label, "Play sound", OK, Cancel,
// the optional Go button (opens the support link) and About button, and the scene's texts.
// OK stores the speed and the sound switch through the settings store (which stores nothing
// in mode 5); Cancel and Esc leave them; the close box and Alt+F4 do nothing.
//
// About box: the scene's about texts, the optional Go button (opens the about link) and OK;
// Esc acts as OK. It runs over the window that opened it (the settings dialog, or the saver
// window as a demo closes), which waits meanwhile.

#include "DialogLayout.h"

#include "platform/win/Window.h"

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

// Shows the settings dialog and runs it until OK or Cancel; Host().SaverWindow holds the
// dialog meanwhile. Changes the scene's TimerInterval and SoundOn as the user does; OK stores
// them. Returns at once when the dialog cannot be made.
void ShowSettingsDialog(TKinovalyScene& scene);

// Shows the About box owned by `owner` and runs it until OK; Host().InfoBoxWindow holds it
// meanwhile. Returns at once when the box cannot be made.
void ShowAboutBox(WindowHandle owner, TKinovalyScene& scene);

// The dialog procedures, for the scene shown.
bool SettingsDlgProc(TKinovalyScene& scene, WindowHandle dialog, unsigned message, WParam wParam,
                     LParam lParam);
bool AboutDlgProc(TKinovalyScene& scene, WindowHandle dialog, unsigned message, WParam wParam,
                  LParam lParam);

} // namespace kinovaly
