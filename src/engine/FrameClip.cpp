// The media of an AVI frame: a clip record (file name, length, the AVI file) read into the
// clip object, which the frame keeps for its animation.

#include "Frame.h"

#include "platform/core/Errors.h"

namespace kinovaly {

// The clip object is not part of the player yet, which is how the player behaves where the
// AVI library is missing: creating the clip fails, and with it the load.
void TFrame::ReadClip(Stream&) {
  MediaObject = std::monostate{};
  throw Exception("The Windows AVI library has not found. Please check the file avifil32.dll.");
}

} // namespace kinovaly
