/*
 * Checks how a scene container is read. FindSceneVersion maps an exact signature text to a version
 * index. ReadSceneContainer reads the compressed flag and the signature, then an optional preview
 * block (a length byte 0x13 with PreviewTag, an int32 size and the picture's bytes), then
 * compression parameters from version 5 on, and then the body. Uncompressed, the body is the input
 * stream itself, read from where the fields end. Compressed, an int32 chunk count is followed by
 * the chunks, which are joined into a separate stream. ContainerFields builds the input bytes, and
 * the fixture restores the global version index after each test.
 */
#include "scenefile/SceneContainer.h"

#include "ContainerFields.h"
#include "scenefile/SceneVersion.h"
#include "tools/authoring/LzhEncoder.h"
#include "tools/authoring/LzhStreamWriter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kinovaly {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::ContainerFields;

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

// std::copy returns the end of what it wrote, so b lands right after a.
Bytes Join(const Bytes& a, const Bytes& b) {
  Bytes joined(a.size() + b.size());
  std::copy(b.begin(), b.end(), std::copy(a.begin(), a.end(), joined.begin()));
  return joined;
}

Bytes Rest(Stream& stream) {
  Bytes bytes(static_cast<std::size_t>(stream.Remaining()));
  stream.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

// ReadSceneContainer sets the global scene version index to the container's version, so each test
// puts the newest one back afterwards.
class SceneContainerTest : public testing::Test {
protected:
  void TearDown() override { SetSceneVersionIndex(NewestSceneVersion); }
};

// Lookup is by exact text: a trailing space, a different case or the empty string all give 0, and
// v.3.10 and v.3.1 are different versions.
TEST(SceneVersion, SignaturesAreFoundByExactTextOnly) {
  EXPECT_EQ(FindSceneVersion("Kinovaly Scene v.1.10"), 1);
  EXPECT_EQ(FindSceneVersion("Kinovaly Scene v.3.10"), 9);
  EXPECT_EQ(FindSceneVersion("Kinovaly Scene v.3.1"), 10);
  EXPECT_EQ(FindSceneVersion("Kinovaly Scene v.5.2"), 16);
  EXPECT_EQ(FindSceneVersion("Kinovaly Scene v.5.2 "), 0);
  EXPECT_EQ(FindSceneVersion("KINOVALY SCENE V.5.2"), 0);
  EXPECT_EQ(FindSceneVersion(""), 0);
}

// Without the compressed flag the body is the input itself, right behind the fields; the
// compression parameters are there from version 5 on and the preview block at any version.
TEST_F(SceneContainerTest, UncompressedBodyFollowsTheFields) {
  // In the version 5 case, the first four parameter bytes are the little-endian RingBufferSize,
  // 4096.
  const std::string tag(PreviewTag);
  const struct {
    const char* Name;
    int Version;
    std::string AfterSignature; // the bytes between the signature and the body
    std::optional<std::int32_t> PreviewSize;
    std::string Preview; // the preview picture's bytes
    std::optional<std::int32_t> RingBufferSize;
  } cases[] = {
      {"version 4 has no parameters", 4, "", {}, "", {}},
      {"version 5 has parameters", 5, std::string("\x00\x10\0\0\x3C\0\0\0", 8), {}, "", 4096},
      {"preview at version 1", 1, "\x13" + tag + std::string("\x03\0\0\0JPG", 7), 3, "JPG", {}},
      {"preview then parameters", 16,
       "\x13" + tag + std::string("\x02\0\0\0PP", 6) + std::string(8, '\x01'), 2, "PP", 0x01010101},
      {"a tag of another length is not a preview", 16, "\x12" + tag, {}, "", 0x65725012},
      {"a tag with another text is not a preview",
       16,
       "\x13" + tag.substr(0, 18) + "!" + std::string(8, '\x01'),
       {},
       "",
       0x65725013},
  };
  // A length byte or tag that does not match is not skipped. Its bytes are read as the parameters,
  // so RingBufferSize carries that length byte as its low byte.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ContainerFields fields;
    fields.Header(false, c.Version).Raw(c.AfterSignature);
    const std::int64_t headerEnd = fields.Size();
    fields.Raw("the body");
    const Bytes bytes = fields.Bytes();

    MemoryViewStream input(bytes);
    SceneContainer container = ReadSceneContainer(input);
    EXPECT_EQ(container.VersionIndex(), c.Version);
    EXPECT_EQ(SceneVersionIndex(), c.Version);
    EXPECT_FALSE(container.Compressed());
    EXPECT_EQ(container.PreviewSize(), c.PreviewSize);
    if (container.Preview()) {
      const std::int64_t position = container.Preview()->Position;
      EXPECT_EQ(
          std::string(bytes.begin() + position, bytes.begin() + position + c.PreviewSize.value()),
          c.Preview);
    }
    EXPECT_EQ(container.Parameters().has_value(), c.RingBufferSize.has_value());
    if (container.Parameters()) {
      EXPECT_EQ(container.Parameters()->RingBufferSize, c.RingBufferSize);
    }
    // Uncompressed, the body is the input stream itself, left at the body's first byte.
    EXPECT_EQ(&container.Body(), &input);
    // With a preview, or with no parameters, every byte before the body is consumed. Otherwise
    // only the 8 bytes after the signature are read, as the parameters.
    if (c.PreviewSize || c.Version <= 4) {
      EXPECT_EQ(input.Position(), headerEnd);
    } else {
      // Whatever is not a preview block is read as the parameters, and the body follows.
      EXPECT_EQ(input.Position(), headerEnd - std::int64_t(c.AfterSignature.size()) + 8);
    }
  }
}

TEST_F(SceneContainerTest, CompressedBodyJoinsTheChunks) {
  const Bytes hello = LzhEncode(Text("hello"));
  const Bytes world = LzhEncode(Text(", world"));
  // Declares 5 bytes but ends with a match of 60: the whole match stays in the body.
  LzhStreamWriter overrunning(5);
  overrunning.Literal('a');
  overrunning.Match(1, 60);
  // The result is 61 bytes of 'a' in all, the literal plus the 60-byte match repeating it, and the
  // next chunk follows those 61 bytes.
  const Bytes overrun = overrunning.Finish();

  // A chunk count of 0 or below gives an empty body. Up to version 7 the chunk bytes are taken as
  // stored; from version 8 they are LZH-decoded, each chunk on its own.
  const struct {
    const char* Name;
    Bytes Container;
    Bytes Body;
  } cases[] = {
      {"count 0 is an empty body",
       ContainerFields().Header(true, 16).Parameters().Int32(0).Bytes(),
       {}},
      {"a negative count is an empty body",
       ContainerFields().Header(true, 16).Parameters().Int32(-3).Bytes(),
       {}},
      {"version 1 chunks without parameters",
       ContainerFields().Header(true, 1).Int32(1).Chunk(Text("xy")).Bytes(), Text("xy")},
      {"a chunk of length 0 adds nothing",
       ContainerFields()
           .Header(true, 7)
           .Parameters()
           .Int32(3)
           .Chunk(Text("abc"))
           .Int32(0)
           .Chunk(Text("de"))
           .Bytes(),
       Text("abcde")},
      {"chunks are stored as they are up to version 7",
       ContainerFields().Header(true, 7).Parameters().Int32(1).Chunk(hello).Bytes(), hello},
      {"chunks are decoded from version 8 on",
       ContainerFields().Header(true, 8).Parameters().Int32(1).Chunk(hello).Bytes(), Text("hello")},
      {"each chunk is a stream of its own",
       ContainerFields().Header(true, 16).Parameters().Int32(2).Chunk(hello).Chunk(world).Bytes(),
       Text("hello, world")},
      {"a match past the declared size is kept",
       ContainerFields().Header(true, 16).Parameters().Int32(2).Chunk(overrun).Chunk(hello).Bytes(),
       Join(Bytes(61, 'a'), Text("hello"))},
      {"a preview before the chunks is skipped",
       ContainerFields()
           .Header(true, 12)
           .ShortString(PreviewTag)
           .Int32(4)
           .Raw("\xFF\xD8\xFF\xD9")
           .Parameters()
           .Int32(1)
           .Chunk(world)
           .Bytes(),
       Text(", world")},
  };
  // A compressed body is a separate stream that starts at position 0, and reading the container
  // consumes all of the input.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    MemoryViewStream input(c.Container);
    SceneContainer container = ReadSceneContainer(input);
    EXPECT_TRUE(container.Compressed());
    EXPECT_NE(&container.Body(), &input);
    EXPECT_EQ(container.Body().Position(), 0);
    EXPECT_EQ(Rest(container.Body()), c.Body);
    EXPECT_EQ(input.Remaining(), 0) << "the chunks end the container";
  }
}

} // namespace
} // namespace kinovaly
