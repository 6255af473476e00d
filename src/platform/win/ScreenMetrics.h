#pragma once
// The size of the primary screen, in place of the platform's system metrics of the screen.
// The window driver in force measures it: the real display's size, or for the headless
// driver (tools and tests) the size it was given, DefaultScreenWidth × DefaultScreenHeight
// unless told otherwise.

namespace kinovaly {

// The metric indexes with the platform's values. The full-screen client area is the area a
// maximised window's client gets; the panels of a desktop are not known here, so it is the
// whole screen.
enum SystemMetric : int {
  SM_CXSCREEN = 0,
  SM_CYSCREEN = 1,
  SM_CXFULLSCREEN = 16,
  SM_CYFULLSCREEN = 17,
};

inline constexpr int DefaultScreenWidth = 640;
inline constexpr int DefaultScreenHeight = 480;

// The width (SM_CXSCREEN, SM_CXFULLSCREEN) or height (SM_CYSCREEN, SM_CYFULLSCREEN) of the
// primary screen in pixels; 0 for an index this layer does not know.
int GetSystemMetrics(int index);

// The bits per pixel of the screen, in place of the device capabilities of the screen's
// device context (bits per pixel times colour planes, which are always 1 here).
int ScreenBitsPerPixel();

} // namespace kinovaly
