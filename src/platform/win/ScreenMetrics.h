#pragma once
// The size of the primary screen, in place of the platform's system metrics of the screen.
// The window layer sets the real display's size when it starts; without a window layer
// (headless tools and tests) the screen measures DefaultScreenWidth × DefaultScreenHeight.

namespace kinovaly {

// The metric indexes with the platform's values.
enum SystemMetric : int { SM_CXSCREEN = 0, SM_CYSCREEN = 1 };

inline constexpr int DefaultScreenWidth = 640;
inline constexpr int DefaultScreenHeight = 480;

// The width (SM_CXSCREEN) or height (SM_CYSCREEN) of the primary screen in pixels; 0 for an
// index this layer does not know.
int GetSystemMetrics(int index);

// Sets the size GetSystemMetrics reports.
void SetPrimaryScreenSize(int width, int height);

} // namespace kinovaly
