#pragma once
// Start-up and the flows of the run modes: the spine of the player from the taken command
// line to the end of the program.
//
//   full screen (modes 0, 2, 6): a first scene is loaded without sprites and freed, so that
//       a scene that cannot be read ends the program before any window shows; then a fresh
//       scene, the topmost window of the screen's size, and the message loop; the first
//       animation tick loads the scene;
//   preview (mode 1): a scene of 640 x 480 drawn into an off-screen picture, which each tick
//       stretches over a child of the parent window given after the switch;
//   settings (modes 3, 5): the scene without sprites and the settings dialog;
//   password change (mode 4): the system's password-change dialog only.
//
// The flows run on whichever window driver is in force: the player's SDL driver, or a test's
// headless one.

namespace kinovaly {

// Start-up after the command line has been taken (Host().OwnPath and Arguments): the
// resource guard, the self-check (which may end the program), the palette mode from the
// screen's depth, the run mode, the removal of an earlier run's temporary files, then the flow
// of the run mode. Returns when the program ends, also when the scene's container could not
// be read.
void RunPlayer();

void RunFullScreenFlow();
void RunPreviewFlow();
void RunSettingsFlow();

} // namespace kinovaly
