#pragma once
// The size of the primary screen, in place of the platform's system metrics of the screen.
// The window driver in force measures it: the real display's size, or for the headless
// driver (tools and tests) the size it was given, DefaultScreenWidth × DefaultScreenHeight
// unless told otherwise.

namespace kinovaly {

// The metric indexes with the platform's values.
enum SystemMetric : int { SM_CXSCREEN = 0, SM_CYSCREEN = 1 };

inline constexpr int DefaultScreenWidth = 640;
inline constexpr int DefaultScreenHeight = 480;

// The width (SM_CXSCREEN) or height (SM_CYSCREEN) of the primary screen in pixels; 0 for an
// index this layer does not know.
int GetSystemMetrics(int index);

} // namespace kinovaly
