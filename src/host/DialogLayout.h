#pragma once
// What the player's two dialogs share. Their layouts are designed in pixels for the reference
// font (8-point "MS Sans Serif") and converted to dialog units for the font the scene names,
// by factors measured from two hidden dialogs, so that a dialog keeps its pixel size whatever
// font the scene chooses. Each dialog runs its own message loop until the quit message.

#include "platform/dialogs/Dialog.h"
#include "platform/dialogs/DialogTemplate.h"
#include "platform/win/Window.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kinovaly {

// Design pixels per dialog unit, across (Fx) and down (Fy).
struct DialogFactors {
  double Fx = 1.5;
  double Fy = 1.5;
};

// The reference font's own factors: what MeasureDialogFont gives for 8-point "MS Sans Serif".
inline constexpr DialogFactors ReferenceFontFactors{1.59, 1.55};

// The factors for a font: 200 × 200 dialog units of a hidden dialog in that font, against the
// same in the reference font, scaled by the reference factors. 1.5 and 1.5 when either dialog
// cannot be made or a font measures nothing.
DialogFactors MeasureDialogFont(std::int32_t pointSize, std::string_view face);

// Appends a control whose rectangle is given in design pixels: x and width are divided by Fx,
// y and height by Fy, each rounded to the nearest integer (halves to even).
void AddScaledDialogItem(DialogTemplateBuffer& buffer, const DialogFactors& factors,
                         std::uint32_t style, int id, std::string_view text,
                         std::uint16_t classAtom, int x, int y, int width, int height);
// A design size across (Fx) or down (Fy) in dialog units, rounded the same way.
int DialogUnitsAcross(const DialogFactors& factors, int pixels);
int DialogUnitsDown(const DialogFactors& factors, int pixels);

// The text of a string list in one control: each line followed by a carriage return.
std::string StringListText(const std::vector<std::string>& lines);

// "<frames> frames per second", the label under the speed bar.
std::string FramesPerSecondText(std::int32_t frames);

// Whether a system command asks the window to close (the close box, Alt+F4) or to start the
// screen saver: the player's dialogs refuse both.
bool IsCloseCommand(WParam wParam);

// Moves the dialog to the middle of the full-screen client area (halves truncated toward
// zero), without repainting.
void CentreDialog(WindowHandle dialog);

// Runs one of the player's dialogs: makes it from the template (freed right after) over the
// owner, keeps its handle in `running`, shows it, gives its link the underlined font of the
// face at the point size, and hands every message to the dialog manager for this dialog until
// the quit message (or until the dialog is gone); then destroys it and clears `running`.
// Messages for other windows are not dispatched meanwhile: the windows below the dialog wait,
// as they would behind a modal one. Returns at once when the dialog cannot be made, as no quit
// message would ever come.
void RunPlayerDialog(DialogTemplateBuffer dialogTemplate, WindowHandle owner, DialogProc proc,
                     std::int32_t pointSize, std::string_view face, WindowHandle& running);

} // namespace kinovaly
