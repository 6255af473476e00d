/*
 * Reads a sprite record in a fixed order: visibility periods, frames, the movement, then the
 * fields that later scene versions append. Both lists are cleared first, so reading again replaces
 * them rather than adding to them.
 */
#include "Sprite.h"

#include "Frame.h"
#include "RecordReading.h"

#include "platform/core/BinaryIO.h"
#include "scenefile/SceneVersion.h"

namespace kinovaly {

void TStartAndFinish::ReadFromStream(Stream& stream) {
  ReadInt32(stream, StartTick);
  ReadInt32(stream, FinishTick);
}

void TSprite::ReadFromStream(Stream& stream) {
  const int version = SceneVersionIndex();

  Periods().clear();
  std::int32_t periodCount = 0;
  ReadInt32(stream, periodCount);
  CheckRecordCount(stream, periodCount, PeriodRecordSize, "visibility periods");
  for (std::int32_t i = 0; i < periodCount; ++i) {
    Periods().emplace_back(*this).ReadFromStream(stream);
  }

  Frames().clear();
  std::int32_t frameCount = 0;
  ReadInt32(stream, frameCount);
  CheckRecordCount(stream, frameCount, MinFrameRecordSize, "frames");
  for (std::int32_t i = 0; i < frameCount; ++i) {
    TFrame& frame = AddFrame();
    ReadInContext(RecordName("frame", static_cast<std::size_t>(i)),
                  [&] { frame.ReadFromStream(stream); });
    // A skipped frame has already consumed its bytes, so popping it keeps the stream in step; the
    // context name still uses the record position i.
    if (frame.Skipped) {
      Frames().pop_back();
    }
  }

  ReadInContext("movement", [&] { Moving->ReadFromStream(stream, this); });

  // Version 3 reads only this flag and 14 reads all three; older records keep the defaults.
  if (version > 2) {
    ReadBool(stream, ContinueWhileHidden);
  }
  if (version > 3) {
    ReadByte(stream, DisplayClass);
  }
  if (version > 13) {
    ReadShortString(stream, SpriteName);
  }
}

} // namespace kinovaly
