// Saver files too short to hold a checksum, and files that cannot be read to their end.

#include "scenefile/SaverChecksum.h"

#include "platform/core/MemoryStream.h"

#include <gtest/gtest.h>

namespace kinovaly {
namespace {

TEST(SaverChecksumMalformed, AFileShorterThanItsChecksumHasNone) {
  for (std::size_t length = 0; length < 4; ++length) {
    SCOPED_TRACE("length " + std::to_string(length));
    MemoryStream stream(std::vector<std::uint8_t>(length, 0));
    EXPECT_EQ(ComputeSaverChecksum(stream), std::nullopt);
    EXPECT_EQ(StoredSaverChecksum(stream), std::nullopt);
  }
}

// A stream whose reads stop early, as a file does on a read error or when it shrinks while
// it is read: its size promises more bytes than it delivers.
class ShortReadingStream : public Stream {
public:
  ShortReadingStream(std::vector<std::uint8_t> bytes, std::int64_t claimedSize)
      : bytes_(std::move(bytes)), claimedSize_(claimedSize) {}
  std::size_t Read(void* buffer, std::size_t count) override { return bytes_.Read(buffer, count); }
  std::size_t Write(const void*, std::size_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
    return bytes_.Seek(origin == SeekOrigin::End ? claimedSize_ + offset : offset,
                       origin == SeekOrigin::End ? SeekOrigin::Begin : origin);
  }
  std::int64_t Size() const override { return claimedSize_; }
  std::int64_t Position() const override { return bytes_.Position(); }

private:
  MemoryStream bytes_;
  std::int64_t claimedSize_;
};

TEST(SaverChecksumMalformed, AFileThatCannotBeReadToItsEndHasNoChecksum) {
  for (const std::size_t delivered : {0u, 10u, 65000u, 65010u}) {
    SCOPED_TRACE("delivered " + std::to_string(delivered));
    ShortReadingStream stream(std::vector<std::uint8_t>(delivered, 0), 200000);
    EXPECT_EQ(ComputeSaverChecksum(stream), std::nullopt);
  }
}

} // namespace
} // namespace kinovaly
