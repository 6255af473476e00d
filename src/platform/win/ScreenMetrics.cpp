#include "ScreenMetrics.h"

#include "WindowDriver.h"

namespace kinovaly {

int GetSystemMetrics(int index) {
  switch (index) {
  case SM_CXSCREEN: return CurrentWindowDriver().ScreenSize().Width;
  case SM_CYSCREEN: return CurrentWindowDriver().ScreenSize().Height;
  default: return 0;
  }
}

} // namespace kinovaly
