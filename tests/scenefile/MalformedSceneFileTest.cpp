// Hostile containers, trailers and LZH streams: each ends in an error of the Exception
// family (the load failure), never in a crash, a hang or an allocation out of proportion.

#include "ContainerFields.h"
#include "lzh_classic.h"
#include "lzh_samples.h"
#include "scenefile/Lzw.h"
#include "scenefile/SaverTrailer.h"
#include "scenefile/SceneContainer.h"
#include "scenefile/SceneVersion.h"
#include "tools/authoring/ContainerWriter.h"
#include "tools/authoring/LzhStreamWriter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <typeinfo>

namespace kinovaly {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::ContainerFields;

// Which error family a case expects: EReadError for faults in the container's fields,
// ElzhException for faults found while decoding a chunk's LZH stream.
enum class Fault { Read, Lzh };

struct MalformedCase {
  const char* Name;
  Bytes Container;
  Fault Expected;
  const char* MessagePart; // a part of the error's text
};

// Declares the largest chunk and then overruns it with a last match.
Bytes OverrunningLargestChunk() {
  // Declares MaxChunkSize decoded bytes. One literal plus 2167 matches of 60 gives 1 + 130020 =
  // 130021 bytes, so the last match ends 21 bytes past the declared 130000.
  LzhStreamWriter writer(MaxChunkSize);
  writer.Literal('a');
  for (int i = 0; i < 2167; ++i) {
    writer.Match(1, 60);
  }
  return writer.Finish();
}

// The chunks of 8 bytes that each claim 129941 decoded bytes, many of them: a container of
// 200 KB that would decode, with missing bits read as 0, to 2 GB.
Bytes ChunksClaimingMoreThanTheirCodeGives() {
  ContainerFields fields;
  // A chunk count of 16500 that agrees with the chunks written after it, so the failure comes from
  // the chunks and not the count.
  fields.Header(true, 16).Parameters().Int32(16500);
  for (int i = 0; i < 16500; ++i) {
    // The first four bytes are the claimed decoded size, which leaves 4 bytes of code. At 48
    // decoded bytes per code byte that allows at most 4 × 48 = 192, the bound named in the
    // expected message.
    fields.Chunk({0x95, 0xFB, 0x01, 0x00, 0x12, 0x34, 0x56, 0x78});
  }
  return fields.Bytes();
}

// Stands for a container too large to make: `header`, then `count` times `chunk` (its
// stored length and bytes), the bytes made as they are read.
class RepeatedChunkStream : public Stream {
public:
  // The size is computed in 64 bits from the header length plus count copies of the chunk, so a
  // large count needs no bytes kept in memory.
  RepeatedChunkStream(Bytes header, Bytes chunk, std::int64_t count)
      : header_(std::move(header)), chunk_(std::move(chunk)),
        size_(static_cast<std::int64_t>(header_.size()) +
              count * static_cast<std::int64_t>(chunk_.size())) {}

  std::size_t Read(void* buffer, std::size_t count) override {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t n = 0;
    // Each byte is computed from the position: header bytes first, then the chunk repeated,
    // indexed by the offset past the header modulo the chunk's length. Reading stops at size_, so
    // a read near the end returns fewer bytes than asked.
    for (; n < count && position_ < size_; ++n, ++position_) {
      const auto headerSize = static_cast<std::int64_t>(header_.size());
      out[n] = position_ < headerSize
                   ? header_[static_cast<std::size_t>(position_)]
                   : chunk_[static_cast<std::size_t>((position_ - headerSize) %
                                                     static_cast<std::int64_t>(chunk_.size()))];
    }
    return n;
  }
  // Writes are refused by reporting 0 bytes written.
  std::size_t Write(const void*, std::size_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
    // Stores and returns the position ResolveSeek works out from the offset, the origin, the
    // current position and the size.
    return position_ = ResolveSeek(offset, origin, position_, size_);
  }
  std::int64_t Size() const override { return size_; }
  std::int64_t Position() const override { return position_; }

private:
  Bytes header_;
  Bytes chunk_;
  std::int64_t size_;
  std::int64_t position_ = 0;
};

// Chunks of 130000 bytes whose code could give that much, enough of them to pass the largest
// body: the container of 45 MB is refused.
TEST(MalformedContainer, ChunksBeyondTheLargestBodyAreRefused) {
  // One chunk more than the largest body can hold at MaxChunkSize bytes each.
  const std::int64_t count = MaxSceneBodySize / MaxChunkSize + 1;
  // 4 + 130000 / 48 + 1 = 4 + 2708 + 1 = 2713 stored bytes, of which 2709 are code. 2709 × 48 =
  // 130032 is at least 130000, so each chunk passes the per-chunk bound and only the total can be
  // refused.
  const auto stored = static_cast<std::int32_t>(4 + MaxChunkSize / 48 + 1);
  Bytes chunk = ContainerFields().Int32(stored).Int32(MaxChunkSize).Bytes();
  // The first Int32 is the stored length and the second the chunk's decoded size. The rest of the
  // 2713 stored bytes is filled with 0x55 as code.
  chunk.resize(4 + static_cast<std::size_t>(stored), 0x55);
  RepeatedChunkStream input(ContainerFields()
                                .Header(true, 16)
                                .Parameters()
                                .Int32(static_cast<std::int32_t>(count))
                                .Bytes(),
                            chunk, count);
  try {
    ReadSceneContainer(input);
    ADD_FAILURE() << "read without an error";
  } catch (const EReadError& e) {
    // The error must come from the sum of the decoded sizes, recognised by "add up to more than"
    // in its text.
    EXPECT_NE(std::string(e.what()).find("add up to more than"), std::string::npos) << e.what();
  }
  // Reading a container can change the global scene version index, so each test sets it back to
  // NewestSceneVersion for the tests after it.
  SetSceneVersionIndex(NewestSceneVersion);
}

TEST(MalformedContainer, FailsWithAReadOrLzhError) {
  // A small chunk, used where a case fails on the fields around it rather than on its code.
  const Bytes chunk = {0x05, 0, 0, 0, 0x12, 0x34};
  const MalformedCase cases[] = {
      {"empty input", {}, Fault::Read, "past the end"},
      {"only the flag", ContainerFields().Byte(1).Bytes(), Fault::Read, "Old version is detected."},
      {"unknown signature", ContainerFields().Byte(1).ShortString("Kinovaly Scene v.6.0").Bytes(),
       Fault::Read, "Old version is detected."},
      {"mis-cased signature", ContainerFields().Byte(1).ShortString("Kinovaly scene v.5.2").Bytes(),
       Fault::Read, "Old version is detected."},
      {"signature with a trailing blank",
       ContainerFields().Byte(1).ShortString("Kinovaly Scene v.5.2 ").Bytes(), Fault::Read,
       "Old version is detected."},
      {"truncated signature", ContainerFields().Byte(1).Byte(20).Raw("Kinovaly Scene").Bytes(),
       Fault::Read, "Old version is detected."},
      {"parameters missing", ContainerFields().Header(false, 5).Int32(4096).Bytes(), Fault::Read,
       "past the end"},
      {"chunk count missing", ContainerFields().Header(true, 16).Parameters().Bytes(), Fault::Read,
       "past the end"},
      {"chunk count 0x7fffffff",
       ContainerFields().Header(true, 16).Parameters().Int32(0x7fffffff).Chunk(chunk).Bytes(),
       Fault::Read, "2147483647 chunks"},
      {"chunk length missing",
       ContainerFields().Header(true, 16).Parameters().Int32(2).Chunk(chunk).Bytes(), Fault::Read,
       "past the end"},
      {"negative chunk length",
       ContainerFields().Header(true, 16).Parameters().Int32(1).Int32(-1).Raw(chunk).Bytes(),
       Fault::Read, "chunk 1 of 1: -1 bytes stored"},
      {"chunk length INT32_MIN",
       ContainerFields().Header(true, 8).Parameters().Int32(1).Int32(INT32_MIN).Raw(chunk).Bytes(),
       Fault::Read, "chunk 1 of 1"},
      {"truncated chunk",
       ContainerFields().Header(true, 16).Parameters().Int32(1).Int32(100).Raw(chunk).Bytes(),
       Fault::Read, "100 bytes stored"},
      {"truncated raw chunk",
       ContainerFields().Header(true, 3).Int32(2).Chunk(chunk).Int32(7).Raw("abc").Bytes(),
       Fault::Read, "chunk 2 of 2"},
      {"chunk stores more than 130000 bytes",
       ContainerFields()
           .Header(true, 6)
           .Parameters()
           .Int32(1)
           .Chunk(Bytes(MaxChunkSize + 1, 'x'))
           .Bytes(),
       Fault::Read, "130001 bytes stored"},
      {"chunk decodes to more than 130000 bytes",
       ContainerFields()
           .Header(true, 16)
           .Parameters()
           .Int32(1)
           .Chunk({0xD1, 0xFB, 0x01, 0x00, 0xFF})
           .Bytes(),
       Fault::Lzh, "chunk 1 of 1: LZH : the chunk decodes to 130001 bytes"},
      {"last match runs past 130000 bytes",
       ContainerFields()
           .Header(true, 9)
           .Parameters()
           .Int32(1)
           .Chunk(OverrunningLargestChunk())
           .Bytes(),
       Fault::Lzh, "runs past"},
      {"chunks that claim more than their code can give", ChunksClaimingMoreThanTheirCodeGives(),
       Fault::Lzh,
       "chunk 1 of 16500: LZH : the chunk decodes to 129941 bytes, but its 8 stored "
       "bytes can give at most 192"},
      {"negative preview length",
       ContainerFields().Header(false, 16).ShortString(PreviewTag).Int32(-40).Parameters().Bytes(),
       Fault::Read, "preview picture claims -40 bytes"},
      {"preview runs past the end",
       ContainerFields().Header(false, 16).ShortString(PreviewTag).Int32(9).Raw("12345678").Bytes(),
       Fault::Read, "preview picture claims 9 bytes, 8 are left"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    MemoryViewStream input(c.Container);
    try {
      ReadSceneContainer(input);
      ADD_FAILURE() << "read without an error";
    } catch (const Exception& e) {
      // Both casts test the dynamic type. A case passes only when the error belongs to the
      // expected family and its text contains MessagePart.
      const bool isLzh = dynamic_cast<const ElzhException*>(&e) != nullptr;
      const bool isRead = dynamic_cast<const EReadError*>(&e) != nullptr;
      EXPECT_TRUE(c.Expected == Fault::Lzh ? isLzh : isRead) << typeid(e).name();
      EXPECT_NE(std::string(e.what()).find(c.MessagePart), std::string::npos) << e.what();
    }
    // Reset after every case, since a case that reads a signature may change the index.
    SetSceneVersionIndex(NewestSceneVersion);
  }
}

TEST(MalformedContainer, UnknownSignatureLeavesTheVersionIndexAtZero) {
  const Bytes bytes = ContainerFields().Byte(0).ShortString("Other Scene v.5.2").Bytes();
  MemoryViewStream input(bytes);
  EXPECT_THROW(ReadSceneContainer(input), EReadError);
  // After an unrecognised signature the index is left at 0; it is checked before being restored.
  EXPECT_EQ(SceneVersionIndex(), 0);
  SetSceneVersionIndex(NewestSceneVersion);
}

// Every prefix and many damaged copies of a real container either read or fail cleanly;
// the sanitizers watch for everything else.
TEST(MalformedContainer, DamagedContainersFailCleanly) {
  MemoryStream written;
  ContainerOptions options;
  options.Preview = Bytes(30, 0x55);
  // A real container with a 30-byte preview, so that prefixes and damage also reach the preview
  // fields.
  WriteSceneContainer(written, samples::TextLike(3000), options);
  const Bytes valid = written.Bytes();

  auto readOrFail = [](const Bytes& bytes) {
    MemoryViewStream input(bytes);
    try {
      ReadSceneContainer(input);
    } catch (const Exception&) {
    }
    // Reset on both outcomes, because a container that happens to read may also have set the
    // index.
    SetSceneVersionIndex(NewestSceneVersion);
  };
  // Every prefix, from 0 bytes up to one byte short of the whole container.
  for (std::size_t size = 0; size < valid.size(); ++size) {
    readOrFail(Bytes(valid.begin(), valid.begin() + size));
  }
  std::mt19937 random(9);
  for (int i = 0; i < 1000; ++i) {
    Bytes damaged = valid;
    // One to four random bytes per copy, with the same seed on every run.
    for (unsigned n = 1 + random() % 4; n > 0; --n) {
      damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
    }
    readOrFail(damaged);
  }
}

// Random bytes as LZH chunks: the decoder neither crashes nor strays from the classic
// algorithm, whatever the bits say. It refuses exactly the chunks whose decoding takes bits
// past their end, which the classic decoder reads as 0.
TEST(MalformedLzhStream, RandomBitsDecodeAsTheClassicDecoderDoes) {
  std::mt19937 random(11);
  int refused = 0;
  for (int i = 0; i < 1000; ++i) {
    Bytes chunk(random() % 700);
    for (auto& b : chunk) {
      b = static_cast<std::uint8_t>(random());
    }
    // Sizes from -16 to 5000, so that streams both end early and run out.
    const auto declared = static_cast<std::int32_t>(random() % 5017) - 16;
    for (unsigned k = 0; k < 4 && k < chunk.size(); ++k) {
      // Writes the declared size little-endian into the first four bytes, or into as many as the
      // chunk has, so chunks shorter than four bytes keep only its low bytes.
      chunk[k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(declared) >> (8 * k));
    }
    Bytes classic(5100);
    std::uint64_t codeBits = 0;
    classic.resize(
        kinovaly::classic::LzhDecode(chunk.data(), classic.data(), chunk.size(), &codeBits));
    // The classic decoder reports how many code bits it read. The code is the part after the
    // 4-byte size, so a 10-byte chunk holds 48 bits, and a count of 49 means it read past the end.
    // Chunks of 4 bytes or fewer hold no code bits.
    const bool runsPastTheEnd = codeBits > 8 * (chunk.size() > 4 ? chunk.size() - 4 : 0);
    // An output area of the largest chunk size, which is more than any declared size here (at most
    // 5000) needs.
    Bytes fast(MaxChunkSize);
    try {
      fast.resize(LzhDecode(chunk, fast));
      // Decoding must succeed exactly when the classic decoder stayed within the chunk's bits, and
      // its output must then equal the classic one byte for byte.
      ASSERT_FALSE(runsPastTheEnd) << "stream " << i << " decoded, but needs bits past its end";
      ASSERT_EQ(fast, classic) << "stream " << i << " of " << chunk.size() << " bytes";
    } catch (const ElzhException& e) {
      ASSERT_TRUE(runsPastTheEnd) << "stream " << i << " refused: " << e.what();
      ++refused;
    }
  }
  // Both kinds occur among these streams.
  EXPECT_GT(refused, 100);
  EXPECT_LT(refused, 900);
}

TEST(MalformedTrailer, FilesWithoutAValidTrailerFail) {
  // A zero-filled file of fileSize bytes whose four bytes starting 8 before the end hold offset,
  // little-endian; the last four bytes stay 0.
  auto withOffset = [](std::size_t fileSize, std::int32_t offset) {
    Bytes bytes(fileSize, 0);
    for (unsigned k = 0; k < 4; ++k) {
      bytes[fileSize - 8 + k] =
          static_cast<std::uint8_t>(static_cast<std::uint32_t>(offset) >> (8 * k));
    }
    return bytes;
  };
  std::vector<std::pair<std::string, Bytes>> cases;
  // Files of 0 to 7 bytes are too short to hold the 8 bytes that the trailer's offset is read
  // from.
  for (std::size_t size = 0; size < 8; ++size) {
    cases.emplace_back("a file of " + std::to_string(size) + " bytes", Bytes(size, 0));
  }
  cases.emplace_back("negative offset", withOffset(100, -1));
  cases.emplace_back("offset INT32_MIN", withOffset(100, INT32_MIN));
  // In a 100-byte file the trailer occupies bytes 92 to 99, so an offset of 93 points inside it,
  // and 101 points past the end.
  cases.emplace_back("offset inside the trailer", withOffset(100, 93));
  cases.emplace_back("offset past the end", withOffset(100, 101));
  cases.emplace_back("offset INT32_MAX", withOffset(100, INT32_MAX));
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    MemoryViewStream file(bytes);
    EXPECT_THROW(LocateScene(file), EReadError);
  }
}

} // namespace
} // namespace kinovaly
