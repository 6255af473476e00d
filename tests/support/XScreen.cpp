#include "XScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kinovaly::test {

namespace {

// One connection for the whole test program: with a connection opened and closed every few
// milliseconds by a test that polls the screen, the program under test now and then failed to
// open its own (SDL: "x11 not available").
Display* TestDisplay() {
  static Display* display = XOpenDisplay(nullptr);
  return display;
}

} // namespace

std::unique_ptr<Bitmap> Screenshot(const TRect& rect) {
  Display* display = TestDisplay();
  if (display == nullptr) {
    return nullptr;
  }
  XImage* image = XGetImage(display, DefaultRootWindow(display), rect.Left, rect.Top,
                            static_cast<unsigned>(rect.Width()),
                            static_cast<unsigned>(rect.Height()), AllPlanes, ZPixmap);
  auto picture = std::make_unique<Bitmap>(rect.Width(), rect.Height(), pfDevice);
  for (int y = 0; image != nullptr && y < rect.Height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(picture->ScanLine(y));
    for (int x = 0; x < rect.Width(); ++x) {
      row[x] = static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
    }
  }
  if (image != nullptr) {
    XDestroyImage(image);
  }
  return picture;
}

TRect ScreenRect() {
  Display* display = TestDisplay();
  if (display == nullptr) {
    return {};
  }
  return {0, 0, DisplayWidth(display, DefaultScreen(display)),
          DisplayHeight(display, DefaultScreen(display))};
}

} // namespace kinovaly::test
