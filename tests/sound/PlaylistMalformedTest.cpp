// Hostile playlist records: each is a read error, allocates nothing from the sizes it claims
// and leaves no file behind.

#include "sound/Playlist.h"

#include "platform/core/BinaryIO.h"
#include "platform/core/Errors.h"
#include "platform/core/MemoryStream.h"
#include "platform/core/TempFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace kinovaly {
namespace {

// Write fills an empty stream with one damaged record, which is then read from the start.
struct MalformedCase {
  const char* Name;
  std::function<void(MemoryStream&)> Write;
};

TEST(PlaylistMalformed, EveryDamagedRecordIsAReadError) {
  const MalformedCase cases[] = {
      {"empty", [](MemoryStream&) {}},
      {"name cut short", [](MemoryStream& s) { s.WriteBuffer("\x09sea", 4); }},
      {"no device type", [](MemoryStream& s) { WriteShortString(s, "sea.wav"); }},
      {"size cut short",
       [](MemoryStream& s) {
         // The size field gets only 2 of its 4 bytes.
         WriteShortString(s, "sea.wav");
         WriteByte(s, 12);
         s.WriteBuffer("\x10\x00", 2);
       }},
      {"negative size",
       [](MemoryStream& s) {
         // A size of -4 must be rejected rather than taken as a length.
         WriteShortString(s, "sea.wav");
         WriteByte(s, 12);
         WriteInt32(s, -4);
         WriteInt32(s, 0);
         WriteInt32(s, 0);
       }},
      {"size beyond the data",
       [](MemoryStream& s) {
         WriteShortString(s, "sea.wav");
         WriteByte(s, 12);
         // The size claims 0x7FFFFFFF bytes but only 8 follow. The read must fail without
         // allocating the claimed size.
         WriteInt32(s, 0x7FFFFFFF);
         s.WriteBuffer("RIFF", 4);
         WriteInt32(s, 0);
       }},
      {"no item count",
       [](MemoryStream& s) {
         WriteShortString(s, "sea.wav");
         WriteByte(s, 12);
         WriteInt32(s, 0);
       }},
      {"item count near 2^31",
       [](MemoryStream& s) {
         WriteShortString(s, "sea.wav");
         WriteByte(s, 12);
         WriteInt32(s, 0);
         // About 2^31 items are claimed and only 9 bytes follow, one item's worth, since each item
         // is two int32 values and a byte.
         WriteInt32(s, 0x7FFFFFF0);
         s.WriteBuffer("123456789", 9);
       }},
      {"last item cut short",
       [](MemoryStream& s) {
         WriteShortString(s, "sea.wav");
         WriteByte(s, 12);
         WriteInt32(s, 0);
         WriteInt32(s, 2);
         // Two items need 18 bytes, so 17 leaves the last one a byte short.
         s.WriteBuffer("12345678912345678", 17);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    MemoryStream stream;
    c.Write(stream);
    stream.SetPosition(0);
    {
      TAudioFile entry;
      EXPECT_THROW(ReadAudioFile(entry, stream), EReadError);
    }
    EXPECT_FALSE(std::filesystem::exists(TempDirectory() / "sea.wav"));
  }
}

} // namespace
} // namespace kinovaly
