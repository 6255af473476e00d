#include "SceneContainer.h"

#include "Lzw.h"
#include "LzwTables.h"
#include "SceneVersion.h"

#include "platform/core/BinaryIO.h"
#include "platform/core/Errors.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace kinovaly {

namespace {

// Skips a preview block when the bytes at the position are its tag and returns the size of
// its picture; otherwise leaves the position where it was, and those bytes are the next
// fields.
std::optional<std::int32_t> SkipPreview(Stream& input) {
  const std::int64_t start = input.Position();
  std::array<std::uint8_t, 1 + PreviewTag.size()> tag{};
  if (input.Read(tag.data(), tag.size()) == tag.size() && tag[0] == PreviewTag.size() &&
      std::memcmp(tag.data() + 1, PreviewTag.data(), PreviewTag.size()) == 0) {
    const std::int32_t length = DemandInt32(input);
    if (length < 0 || length > input.Remaining()) {
      throw EReadError("The preview picture claims " + std::to_string(length) + " bytes, " +
                       std::to_string(input.Remaining()) + " are left");
    }
    input.Seek(length, SeekOrigin::Current);
    return length;
  }
  input.SetPosition(start);
  return std::nullopt;
}

std::string ChunkName(std::int32_t index, std::int32_t count) {
  return "chunk " + std::to_string(index + 1) + " of " + std::to_string(count);
}

// Reads a chunk's stored length and checks that the chunk fits the work buffer and the
// stream.
std::int32_t ReadChunkLength(Stream& input, std::int32_t index, std::int32_t count) {
  const std::int32_t length = DemandInt32(input);
  if (length < 0 || length > MaxChunkSize || length > input.Remaining()) {
    throw EReadError(ChunkName(index, count) + ": " + std::to_string(length) +
                     " bytes stored, at most " + std::to_string(MaxChunkSize) + " allowed and " +
                     std::to_string(input.Remaining()) + " left");
  }
  return length;
}

// The most bytes the chunks can add to the body, from their headers alone, so that the body
// is allocated once. An LZH chunk may run up to MaxMatch - 1 bytes past its declared size.
std::int64_t MeasureChunks(Stream& input, std::int32_t count, bool lzh) {
  const std::int64_t start = input.Position();
  std::int64_t total = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t length = ReadChunkLength(input, i, count);
    const std::int64_t next = input.Position() + length;
    if (lzh) {
      std::array<std::uint8_t, 4> header{};
      const std::size_t got = input.Read(header.data(), std::min<std::size_t>(length, 4));
      const std::int64_t declared = LzhDecodedSize(std::span(header).first(got));
      if (declared > 0) {
        total += std::min<std::int64_t>(declared + lzh::MaxMatch - 1, MaxChunkSize);
      }
    } else {
      total += length;
    }
    if (total > MaxSceneBodySize) {
      throw EReadError("The chunks of the scene add up to more than " +
                       std::to_string(MaxSceneBodySize) + " bytes");
    }
    input.SetPosition(next);
  }
  input.SetPosition(start);
  return total;
}

void ReadChunks(Stream& input, bool lzh, MemoryStream& body) {
  const std::int32_t count = DemandInt32(input);
  if (count <= 0) {
    return;
  }
  CheckRecordCount(input, count, 4, "chunks");
  body.Reserve(static_cast<std::size_t>(MeasureChunks(input, count, lzh)));

  std::vector<std::uint8_t> stored(MaxChunkSize);
  std::vector<std::uint8_t> decoded(lzh ? MaxChunkSize : 0);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t length = ReadChunkLength(input, i, count);
    if (length == 0) {
      continue;
    }
    input.ReadBuffer(stored.data(), static_cast<std::size_t>(length));
    if (!lzh) {
      body.WriteBuffer(stored.data(), static_cast<std::size_t>(length));
      continue;
    }
    try {
      const std::size_t n = LzhDecode(std::span(stored).first(length), decoded);
      body.WriteBuffer(decoded.data(), n);
    } catch (const ElzhException& e) {
      throw ElzhException(ChunkName(i, count) + ": " + e.what());
    }
  }
}

} // namespace

SceneContainer ReadSceneContainer(Stream& input) {
  const bool compressed = DemandByte(input) != 0;
  std::string signature;
  ReadShortString(input, signature);
  const std::optional<std::int32_t> previewSize = SkipPreview(input);

  SetSceneVersionIndex(0);
  const int version = FindSceneVersion(signature);
  if (version == 0) {
    throw EReadError("Old version is detected.");
  }
  SetSceneVersionIndex(version);

  if (version > LastVersionWithoutParameters) {
    DemandInt32(input); // ring-buffer size, not used: the decoder's window is fixed
    DemandInt32(input); // lookahead size, likewise
  }
  if (!compressed) {
    return SceneContainer(version, false, previewSize, input, nullptr);
  }
  auto body = std::make_unique<MemoryStream>();
  ReadChunks(input, version > LastRawChunkVersion, *body);
  body->SetPosition(0);
  return SceneContainer(version, true, previewSize, input, std::move(body));
}

} // namespace kinovaly
