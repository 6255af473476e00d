/*
 * Answers screen metrics from the current window driver.
 */
#include "ScreenMetrics.h"

#include "WindowDriver.h"

namespace kinovaly {

int GetSystemMetrics(int index) {
  switch (index) {
  case SM_CXSCREEN:
  case SM_CXFULLSCREEN: return CurrentWindowDriver().ScreenSize().Width;
  case SM_CYSCREEN:
  case SM_CYFULLSCREEN: return CurrentWindowDriver().ScreenSize().Height;
  // Unknown indexes give 0 instead of asking the driver.
  default: return 0;
  }
}

int ScreenBitsPerPixel() { return CurrentWindowDriver().ScreenBitsPerPixel(); }

} // namespace kinovaly
