// Scene descriptions of kinovaly-tool pack: every input is read or refused with an
// EDescriptionError, and whatever the reader accepts the record writers can write.

#include "platform/core/MemoryStream.h"
#include "tools/pack/SceneDescription.h"
#include "tools/scenewriter/RecordWriters.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    // Media paths lead nowhere: the harness reads the description, not the file system.
    const kinovaly::SaverDescription saver =
        kinovaly::ParseSceneDescription(text, "/nonexistent/kinovaly-fuzz");
    kinovaly::MemoryStream body;
    kinovaly::WriteSceneBody(body, saver.Scene, saver.VersionIndex);
  } catch (const kinovaly::EDescriptionError&) {
  }
  return 0;
}
