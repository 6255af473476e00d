/*
 * Builds the About dialog in memory from the scene's caption, font, lines, link and notes, then
 * runs it through RunPlayerDialog with a procedure that closes the box on OK or Cancel and opens
 * the scene's link on Go.
 */
#include "SettingsDialog.h"

#include "ScrSaver.h"

#include "engine/Scene.h"
#include "platform/dialogs/Dialog.h"
#include "platform/shell/Shell.h"

namespace kinovaly {

DialogTemplateBuffer BuildAboutTemplate(const TKinovalyScene& scene, const DialogFactors& factors) {
  DialogTemplateBuffer buffer;
  // The item count, 5 or 6, must equal the add calls below: OK, the four static texts, and Go only
  // when AboutShowGoButton is set.
  BeginDialogTemplate(buffer, 5 + (scene.AboutShowGoButton ? 1 : 0),
                      DialogUnitsAcross(factors, 318), DialogUnitsDown(factors, 270),
                      scene.AboutCaption, scene.AboutFontSize, scene.AboutFontName);
  const auto add = [&](std::uint32_t style, int id, std::string_view text, std::uint16_t atom,
                       int x, int y, int width, int height) {
    AddScaledDialogItem(buffer, factors, style, id, text, atom, x, y, width, height);
  };
  add(WS_TABSTOP | BS_DEFPUSHBUTTON, IdOk, "OK", ButtonClassAtom, 112, 238, 91, 23);
  if (scene.AboutShowGoButton) {
    add(WS_TABSTOP | BS_PUSHBUTTON, IdGo, "Go ->", ButtonClassAtom, 264, 136, 45, 23);
  }
  add(SS_LEFT, IdLines, StringListText(scene.AboutLines), StaticClassAtom, 6, 4, 297, 118);
  add(SS_LEFT, IdLinkLabel, scene.AboutLabel, StaticClassAtom, 6, 120, 299, 16);
  add(SS_LEFT, IdLink, scene.AboutLink, StaticClassAtom, 6, 138, 257, 17);
  add(SS_LEFT, IdNotes, StringListText(scene.AboutNotes), StaticClassAtom, 6, 162, 297, 75);
  return buffer;
}

bool AboutDlgProc(TKinovalyScene& scene, WindowHandle dialog, unsigned message, WParam wParam,
                  LParam) {
  switch (message) {
  case WM_INITDIALOG: CentreDialog(dialog); return false;
  case WM_COMMAND:
    if (HighWord(wParam) != BN_CLICKED) {
      return false;
    }
    if (LowWord(wParam) == IdOk || LowWord(wParam) == IdCancel) {
      // OK and Cancel both close the box by posting a quit message to the loop that runs it.
      PostQuitMessage(0);
      return true;
    }
    if (LowWord(wParam) == IdGo) {
      OpenLink(scene.AboutLink);
    }
    // Go opens AboutLink but returns false, so the box stays open.
    return false;
  // Only what IsCloseCommand accepts is reported as handled; every other system command goes to
  // the default handling.
  case WM_SYSCOMMAND: return IsCloseCommand(wParam);
  default: return false;
  }
}

void ShowAboutBox(WindowHandle owner, TKinovalyScene& scene) {
  const DialogFactors factors = MeasureDialogFont(scene.AboutFontSize, scene.AboutFontName);
  RunPlayerDialog(
      BuildAboutTemplate(scene, factors), owner,
      [&scene](WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
        return AboutDlgProc(scene, window, message, wParam, lParam);
      },
      scene.AboutFontSize, scene.AboutFontName, Host().InfoBoxWindow);
}

} // namespace kinovaly
