#pragma once
// The host's part of loading the scene: the scene appended to the saver file is read into
// Host().Scene the way the run mode wants it, with the settings read in between.

namespace kinovaly {

// Raised where the program must end at once because the scene's container cannot be read
// (the scene has shown why). The program entry catches it and ends with exit code 0 once
// every object on the way has been freed, so no temporary file is left behind. It is no
// std::exception, so that no handler that contains failures swallows it.
struct EEndProgram {};

// Reads the scene of Host().OwnPath into Host().Scene: in the preview, a file whose scene
// ends beyond 10,000,000 bytes without its sprites; then the settings of the run mode, the
// period --fps asks for, and, but in mode 6, the removal of the sprites of display class 1.
// Raises EEndProgram when the container cannot be read. Any other failure (the file cannot
// be opened, a setting cannot be read) shows "Cannot read data from file." and the run goes
// on with what the scene holds.
//
// The body that the header pass decoded is read once more instead of the file's container:
// with `keepContainer` the load keeps its container in Host().HeaderContainer; a later load
// reads the scene from there and lets it go.
void LoadScene(bool keepContainer = false);

} // namespace kinovaly
