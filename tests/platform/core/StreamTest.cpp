/*
 * Checks the stream classes. MemoryStream reads short at the end, pads writes past the end with
 * zeros and refuses seeks before the start. CopyFrom checks its count before copying. SubStream
 * exposes only its window. FileStream's buffered reads must match the file at random positions.
 * FileStream opens files exclusively, names the file in errors and opens a FIFO without waiting.
 */
#include "platform/core/Errors.h"
#include "platform/core/FileStream.h"
#include "platform/core/MemoryStream.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <sys/stat.h>

namespace kinovaly {
namespace {

// Byte i holds i mod 256, so a byte's value shows its offset.
std::vector<std::uint8_t> Counting(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
  return bytes;
}

TEST(MemoryStream, ReadPastTheEndDeliversWhatIsLeftThenNothing) {
  MemoryStream stream(Counting(5));
  std::uint8_t buffer[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  stream.SetPosition(3);
  // From position 3 of a 5-byte stream only bytes 3 and 4 remain.
  EXPECT_EQ(stream.Read(buffer, 8), 2u);
  EXPECT_EQ(buffer[0], 3);
  EXPECT_EQ(buffer[1], 4);
  EXPECT_EQ(buffer[2], 0xEE) << "bytes that were not delivered stay as they were";
  EXPECT_EQ(stream.Read(buffer, 8), 0u);
  stream.SetPosition(100);
  EXPECT_EQ(stream.Read(buffer, 1), 0u);
  EXPECT_EQ(stream.Remaining(), 0);
}

TEST(MemoryStream, ReadBufferRaisesWhenBytesAreMissing) {
  MemoryStream stream(Counting(3));
  std::uint8_t buffer[4];
  EXPECT_THROW(stream.ReadBuffer(buffer, 4), EReadError);
  stream.SetPosition(0);
  EXPECT_NO_THROW(stream.ReadBuffer(buffer, 3));
}

TEST(MemoryStream, WritingPastTheEndFillsTheGapWithZeros) {
  MemoryStream stream;
  stream.SetPosition(3);
  stream.WriteBuffer("ab", 2);
  EXPECT_EQ(stream.Bytes(), (std::vector<std::uint8_t>{0, 0, 0, 'a', 'b'}));
}

TEST(MemoryStream, SeekBeforeTheStartIsAnError) {
  MemoryStream stream(Counting(4));
  EXPECT_THROW(stream.Seek(-1, SeekOrigin::Begin), EStreamError);
  // -4 from the end of a 4-byte stream is position 0. -5 would be before the start.
  EXPECT_THROW(stream.Seek(-5, SeekOrigin::End), EStreamError);
  EXPECT_EQ(stream.Seek(-4, SeekOrigin::End), 0);
  EXPECT_THROW(stream.Seek(INT64_MAX, SeekOrigin::End), EStreamError) << "overflow";
}

// The source is at 4 with 6 bytes left, so 7 throws and nothing is copied. A count of 0 copies
// from the source's start: 10 bytes, even though the source's position is already at its end.
TEST(Stream, CopyFromChecksTheCountBeforeCopying) {
  MemoryStream source(Counting(10));
  source.SetPosition(4);
  MemoryStream target;
  EXPECT_THROW(target.CopyFrom(source, 7), EReadError);
  EXPECT_EQ(target.Size(), 0) << "nothing is copied when the bytes are not all there";
  EXPECT_THROW(target.CopyFrom(source, -1), EReadError);
  EXPECT_EQ(target.CopyFrom(source, 6), 6);
  EXPECT_EQ(target.Bytes(), (std::vector<std::uint8_t>{4, 5, 6, 7, 8, 9}));
  MemoryStream whole;
  EXPECT_EQ(whole.CopyFrom(source, 0), 10) << "a count of 0 copies the whole source";
}

TEST(SubStream, ReadsOnlyItsWindow) {
  MemoryStream parent(Counting(10));
  // The window covers parent bytes 2 to 4. Its positions count from the window's start.
  SubStream window(parent, 2, 3);
  std::uint8_t buffer[5] = {};
  EXPECT_EQ(window.Read(buffer, 5), 3u);
  EXPECT_EQ(buffer[0], 2);
  EXPECT_EQ(buffer[2], 4);
  EXPECT_EQ(window.Read(buffer, 1), 0u);
  window.SetPosition(1);
  EXPECT_EQ(window.Read(buffer, 1), 1u);
  EXPECT_EQ(buffer[0], 3);
}

// Positions reach up to 300100, so some lie past the end. Every fifth round reads up to 100000
// bytes, and the other rounds read fewer than 40. The read must return min(count, bytes left), or
// 0 past the end. The position then moves by exactly the bytes delivered.
TEST(FileStream, BufferedReadsAgreeWithTheFileWhateverTheOrder) {
  const auto path = test::ScratchDir() / "random.bin";
  std::vector<std::uint8_t> bytes(300000);
  std::mt19937 generator(7);
  for (auto& b : bytes) {
    b = static_cast<std::uint8_t>(generator());
  }
  test::WriteFileBytes(path, bytes);
  FileStream file = FileStream::OpenRead(path);
  ASSERT_EQ(file.Size(), 300000);
  std::vector<std::uint8_t> buffer(100000);
  for (int round = 0; round < 500; ++round) {
    const auto position = static_cast<std::int64_t>(generator() % 300100);
    const auto count =
        static_cast<std::size_t>(round % 5 == 0 ? generator() % 100000 : generator() % 40);
    file.SetPosition(position);
    const std::size_t got = file.Read(buffer.data(), count);
    const std::size_t expected =
        position >= 300000
            ? 0
            : std::min<std::size_t>(count, static_cast<std::size_t>(300000 - position));
    ASSERT_EQ(got, expected) << "round " << round;
    // min keeps the source iterator inside the vector when the position is past the end and
    // nothing was read.
    ASSERT_TRUE(std::equal(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got),
                           bytes.begin() + std::min<std::int64_t>(position, 300000)))
        << "round " << round;
    ASSERT_EQ(file.Position(), position + static_cast<std::int64_t>(got));
  }
}

TEST(FileStream, CreateExclusiveRefusesExistingFilesAndLinks) {
  const auto dir = test::MakeScratchSubdir("exclusive");
  const auto target = dir / "target";
  {
    // The file is created and closed before its mode is checked.
    FileStream created = FileStream::CreateExclusive(target);
    created.WriteBuffer("x", 1);
  }
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // A created file gets mode 0600.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_THROW(FileStream::CreateExclusive(target), EFOpenError);
  const auto link = dir / "link";
  std::filesystem::create_symlink(dir / "nowhere", link);
  // A link is refused even when its target does not exist, and nothing is created through it.
  EXPECT_THROW(FileStream::CreateExclusive(link), EFOpenError);
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere")) << "nothing was written through the link";
}

TEST(FileStream, OpenErrorsNameTheFile) {
  try {
    FileStream::OpenRead(test::ScratchDir() / "missing.scr");
    FAIL() << "no error";
  } catch (const EFOpenError& error) {
    EXPECT_NE(std::string(error.what()).find("missing.scr"), std::string::npos) << error.what();
  }
  // A directory also fails to open with EFOpenError.
  EXPECT_THROW(FileStream::OpenRead(test::ScratchDir()), EFOpenError) << "a directory";
}

TEST(FileStream, AFifoWithoutAWriterOpensAndReadsAsEmpty) {
  const auto fifo = test::MakeScratchSubdir("fifo") / "saver.scr";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  FileStream stream = FileStream::OpenRead(fifo); // must not wait for a writer
  std::uint8_t byte = 0;
  // With no writer, reads give 0 bytes and the size is 0.
  EXPECT_EQ(stream.Read(&byte, 1), 0u);
  EXPECT_EQ(stream.Size(), 0);
}

} // namespace
} // namespace kinovaly
