#pragma once
// The animation window's procedure: full screen in run modes 0, 2 and 6, a child of the
// preview's parent in mode 1, or the window xscreensaver gives a hack.
//
// Timer 1 paces the animation: its first message loads the scene, every message then advances
// it one tick. Timer 2 gives the saver its input grace: every 2 seconds the saver forgives 4
// more input events, so that a mouse that merely trembles does not close it, and nothing
// closes it in its first 2 seconds but a click, a key twice or losing the activation. Which
// input closes the window depends on the run mode; closing always means posting WM_CLOSE.
//
// While the About box runs (Host().InfoBoxWindow) the window ignores every message; while
// the password dialog shows, input reaches the window but VerifyPassword refuses it.

#include "platform/win/Window.h"

#include <cstdint>

namespace kinovaly {

inline constexpr std::uintptr_t AnimationTimer = 1;
inline constexpr std::uintptr_t GraceTimer = 2;
inline constexpr unsigned GracePeriod = 2000; // milliseconds
// Input events forgiven in each grace period.
inline constexpr std::int32_t GraceEvents = 4;
// Below this share of free system resources the first tick warns (not in saver mode).
inline constexpr int ResourceWarningPercent = 15;

LResult SaverWndProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam);

// On a palette display, realises the palette of the scene's background in the window; when
// that changed the display's colours, the next tick repaints the whole picture. Nothing on a
// true-colour display or without a scene.
void RealizeScenePalette(WindowHandle window);

} // namespace kinovaly
