#include "DialogLayout.h"

#include "utils.h"

#include "platform/win/ScreenMetrics.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace kinovaly {

namespace {

// The link's control in both dialogs.
constexpr int LinkControlId = 204;

// The size of a hidden 200 × 200 dialog in the font, in pixels.
std::optional<TRect> MeasureHiddenDialog(std::int32_t pointSize, std::string_view face) {
  DialogTemplateBuffer buffer;
  BeginDialogTemplate(buffer, 0, 200, 200, "Tmp", pointSize, face);
  const WindowHandle dialog = CreateDialogIndirectParam(
      buffer.Bytes, 0, [](WindowHandle, unsigned, WParam, LParam) { return false; }, 0);
  if (dialog == 0) {
    return std::nullopt;
  }
  TRect rect{0, 0, 200, 200};
  MapDialogRect(dialog, rect);
  DestroyWindow(dialog);
  return rect;
}

// Rounds to the nearest integer, halves to even, within the range of a 16-bit template field.
int ToDialogUnits(double value) {
  return static_cast<int>(std::nearbyint(std::clamp(value, -32768.0, 32767.0)));
}

} // namespace

DialogFactors MeasureDialogFont(std::int32_t pointSize, std::string_view face) {
  DialogFactors factors;
  const std::optional<TRect> own = MeasureHiddenDialog(pointSize, face);
  const std::optional<TRect> reference = MeasureHiddenDialog(8, "MS Sans Serif");
  // A font that measures nothing would give factors of 0 or a division by 0.
  if (own && reference && own->Right > 0 && own->Bottom > 0 && reference->Right > 0 &&
      reference->Bottom > 0) {
    factors.Fx = own->Right * ReferenceFontFactors.Fx / reference->Right;
    factors.Fy = own->Bottom * ReferenceFontFactors.Fy / reference->Bottom;
  }
  return factors;
}

int DialogUnitsAcross(const DialogFactors& factors, int pixels) {
  return ToDialogUnits(pixels / factors.Fx);
}

int DialogUnitsDown(const DialogFactors& factors, int pixels) {
  return ToDialogUnits(pixels / factors.Fy);
}

void AddScaledDialogItem(DialogTemplateBuffer& buffer, const DialogFactors& factors,
                         std::uint32_t style, int id, std::string_view text,
                         std::uint16_t classAtom, int x, int y, int width, int height) {
  AddDialogItem(buffer, style, id, text, classAtom, DialogUnitsAcross(factors, x),
                DialogUnitsDown(factors, y), DialogUnitsAcross(factors, width),
                DialogUnitsDown(factors, height));
}

std::string StringListText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += '\r';
  }
  return text;
}

std::string FramesPerSecondText(std::int32_t frames) {
  return IntToShortString(frames) + " frames per second";
}

bool IsCloseCommand(WParam wParam) {
  const WParam command = wParam & 0xFFF0; // the low four bits are the system's own
  return command == SC_CLOSE || command == SC_SCREENSAVE;
}

void CentreDialog(WindowHandle dialog) {
  TRect rect;
  if (!GetWindowRect(dialog, rect)) {
    return;
  }
  SetWindowPos(dialog, GetSystemMetrics(SM_CXFULLSCREEN) / 2 - rect.Width() / 2,
               GetSystemMetrics(SM_CYFULLSCREEN) / 2 - rect.Height() / 2);
}

void RunPlayerDialog(DialogTemplateBuffer dialogTemplate, WindowHandle owner, DialogProc proc,
                     std::int32_t pointSize, std::string_view face, WindowHandle& running) {
  const WindowHandle dialog =
      CreateDialogIndirectParam(dialogTemplate.Bytes, owner, std::move(proc), 0);
  std::vector<std::uint8_t>().swap(dialogTemplate.Bytes); // the template goes once it is used
  if (dialog == 0) {
    return;
  }
  running = dialog;
  ShowWindow(dialog, SW_SHOW); // shows it on top, with the keyboard
  // The link in an underlined font: height -(size x the screen's pixels per inch / 72).
  const int height = -MulDiv(pointSize, ScreenPixelsPerInch, 72);
  SetDlgItemFont(dialog, LinkControlId, CreateFont(height, true, face), true);
  Msg msg;
  while (IsWindow(dialog) && GetMessage(msg)) {
    IsDialogMessage(dialog, msg);
  }
  DestroyWindow(dialog);
  running = 0;
}

} // namespace kinovaly
