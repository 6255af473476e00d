// Saver file trailers and scene containers: every input reads or fails with an error of the
// Exception family.

#include "platform/core/Errors.h"
#include "platform/core/MemoryStream.h"
#include "scenefile/SaverTrailer.h"
#include "scenefile/SceneContainer.h"
#include "scenefile/SceneVersion.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kinovaly::MemoryViewStream input({data, size});
  try {
    kinovaly::SceneContainer container = kinovaly::ReadSceneContainer(input);
    std::vector<std::uint8_t> body(static_cast<std::size_t>(container.Body().Remaining()));
    container.Body().ReadBuffer(body.data(), body.size());
  } catch (const kinovaly::Exception&) {
  }
  kinovaly::SetSceneVersionIndex(kinovaly::NewestSceneVersion);

  input.SetPosition(0);
  try {
    kinovaly::LocateScene(input);
  } catch (const kinovaly::Exception&) {
  }
  return 0;
}
