/*
 * Writes one playlist entry: its file name, device type and embedded bytes, then a count followed
 * by the start tick, stop tick and stop flag of each item.
 */
#include "RecordWriters.h"
#include "WriterHelpers.h"

namespace kinovaly {

using namespace writer;

void WriteAudioFileRecord(Stream& out, const AudioFileRecord& entry) {
  WriteShortString(out, entry.FileName);
  WriteByte(out, entry.DeviceType);
  WriteSizedBytes(out, entry.Embedded, "embedded sound");
  WriteCount(out, entry.Items.size(), "playlist item count");
  for (const AudioItemRecord& item : entry.Items) {
    WriteInt32(out, item.StartTick);
    WriteInt32(out, item.StopTick);
    WriteBool(out, item.HasStop);
  }
}

} // namespace kinovaly
