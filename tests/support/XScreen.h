#pragma once
// The X display's screen for tests that run on it (under Xvfb): what it shows.

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Region.h"

#include <memory>

namespace kinovaly::test {

// The screen's pixels in rect as a device bitmap, read through a connection of the test's
// own; nullptr without a display.
std::unique_ptr<Bitmap> Screenshot(const TRect& rect);

// The size of the default screen; 0 x 0 without a display.
TRect ScreenRect();

} // namespace kinovaly::test
