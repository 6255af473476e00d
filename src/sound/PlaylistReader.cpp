#include "Playlist.h"

#include "platform/core/AnsiText.h"
#include "platform/core/BinaryIO.h"
#include "platform/core/Errors.h"
#include "platform/core/FileStream.h"
#include "platform/core/TempFiles.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace kinovaly {

namespace {

std::string DemandShortString(Stream& stream) {
  std::string text(DemandByte(stream), '\0');
  stream.ReadBuffer(text.data(), text.size());
  return text;
}

// Writes the embedded sound to the temporary directory under the stored name's bare file
// name, replacing a file of that name. The entry names the target even when the copy fails,
// and then plays nothing; where no target can be named at all it keeps the stored name.
void ExtractEmbeddedCopy(TAudioFile& entry, Stream& stream, std::int32_t size) {
  std::filesystem::path target;
  try {
    target = TempFilePath(entry.StoredFileName);
  } catch (const Exception&) {
    return;
  }
  std::error_code ignored;
  std::filesystem::remove(target, ignored);
  try {
    FileStream file = FileStream::CreateExclusive(target);
    RememberTempFile(target);
    file.CopyFrom(stream, size);
  } catch (const Exception&) {
    // No target, or the copy failed: the caller moves the stream past the data.
  }
  entry.IsTemporary = true;
  entry.FileName = target.string();
}

} // namespace

void ReadAudioFile(TAudioFile& entry, Stream& stream) {
  entry.StoredFileName = DemandShortString(stream);
  entry.FileName = AnsiToUtf8(entry.StoredFileName);
  entry.DeviceType = DemandByte(stream);
  const std::int32_t size = DemandInt32(stream);
  entry.EmbeddedSize = size;
  if (size < 0 || size > stream.Remaining()) {
    throw EReadError("sound \"" + AnsiToUtf8(entry.StoredFileName) + "\" claims " +
                     std::to_string(size) + " embedded bytes, " +
                     std::to_string(stream.Remaining()) + " are left");
  }
  const std::int64_t end = stream.Position() + size;
  if (size > 0) {
    ExtractEmbeddedCopy(entry, stream, size);
  }
  stream.SetPosition(end);

  entry.Items.clear();
  const std::int32_t count = DemandInt32(stream);
  CheckRecordCount(stream, count, AudioItemRecordSize, "sound cue items");
  for (std::int32_t i = 0; i < count; ++i) {
    ReadAudioItem(AddItem(entry, 0, 0, false), stream);
  }
}

void ReadAudioItem(TAudioItem& item, Stream& stream) {
  item.StartTick = DemandInt32(stream);
  item.StopTick = DemandInt32(stream);
  item.HasStop = DemandByte(stream) != 0;
}

} // namespace kinovaly
