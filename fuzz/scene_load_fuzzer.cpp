// Whole saver files loaded as the player loads them: the trailer, the container, the scene
// record with its sounds, sprites, frames, pictures and paths. Every input loads or ends in
// the load failure; neither may crash, leak or leave a temporary file behind.

#include "engine/SpriteU.h"
#include "platform/core/Errors.h"
#include "platform/core/MemoryStream.h"
#include "platform/win/MessageBox.h"
#include "scenefile/SaverTrailer.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kinovaly;
  static ScopedMessageBoxHandler quiet(
      [](WindowHandle, const std::string&, const std::string&, unsigned) { return int(IDOK); });
  MemoryViewStream file({data, size});
  // The container at the start of the input, and the one the trailer points to.
  for (bool throughTrailer : {false, true}) {
    try {
      file.SetPosition(0);
      if (throughTrailer) {
        LocateScene(file);
      }
      TKinovalyScene scene;
      scene.LoadContainer(file);
    } catch (const Exception&) {
    }
  }
  return 0;
}
