// Whole saver files read by the tools' record reader, which keeps every stored byte, and the
// records it gives written back as a body and as a scene description. Every input reads or
// raises an Exception; none may crash, leak or allocate more than the file holds.

#include "platform/core/Errors.h"
#include "platform/core/MemoryStream.h"
#include "scenefile/SaverTrailer.h"
#include "tools/extract/SavedScene.h"
#include "tools/pack/DescriptionWriter.h"
#include "tools/scenewriter/RecordWriters.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kinovaly;
  MemoryViewStream file({data, size});
  try {
    LocateScene(file);
    const SaverDescription saver = ReadSceneContainerRecords(file);
    MemoryStream body;
    WriteSceneBody(body, saver.Scene, saver.VersionIndex);
    WriteSceneDescription(
        saver, [](const DescribedMedia& media) { return std::to_string(media.Bytes.size()); });
  } catch (const Exception&) {
  }
  return 0;
}
