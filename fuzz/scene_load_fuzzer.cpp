// Whole saver files loaded as the player loads them: the trailer, the container, the scene
// record with its sounds, sprites, frames, pictures and paths. Every input loads or ends in
// the load failure; neither may crash, leak or leave a temporary file behind.

#include "engine/SpriteU.h"
#include "platform/core/Errors.h"
#include "platform/core/MemoryStream.h"
#include "platform/core/Random.h"
#include "platform/gdi/PictureMemory.h"
#include "platform/win/MessageBox.h"
#include "scenefile/SaverTrailer.h"

#include <cstdint>
#include <cstdlib>

// Set once for the whole run. The pictures of a scene may take a quarter of their usual budget
// here, so that an input that fills it stays far below the memory limit of a run
// (-rss_limit_mb in scripts/fuzz), and only a real blow-up passes that. The random generator,
// which the effect steps draw from while loading, starts from the same seed for every input
// instead of the clock, so that an input does the same on every run and a finding repeats.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv(kinovaly::ScenePictureBudgetVariable, "256", 0);
  kinovaly::FixRandomSeed(1);
  return 0;
}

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
