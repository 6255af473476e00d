#pragma once
// The container that wraps a scene body: a compressed flag, the version signature, an
// optional preview picture, two compression parameters (from version 5 on) and either the
// body itself or the body in chunks (stored as they are up to version 7, LZH-coded above).

#include "SceneChunks.h"

#include "platform/core/MemoryStream.h"
#include "platform/core/Stream.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace kinovaly {

// The short string that opens a preview block, followed by the int32 size of the picture.
inline constexpr std::string_view PreviewTag = "Preview JPEG Image.";
// The most bytes a chunk may store, and the most it may decode to.
inline constexpr std::int32_t MaxChunkSize = 130000;
// Chunks are LZH-coded above this version and stored as they are up to it.
inline constexpr int LastRawChunkVersion = 7;
// The compression parameters are in the container above this version.
inline constexpr int LastVersionWithoutParameters = 4;
// The largest body the chunks may add up to (what an int32 can count).
inline constexpr std::int64_t MaxSceneBodySize = INT32_MAX;

// Where a preview block's picture lies in the input.
struct PreviewBlock {
  std::int64_t Position = 0; // of the picture's first byte
  std::int32_t Size = 0;
};

// The compression parameters stored from version 5 on, which the decoder does not use.
struct CompressionParameters {
  std::int32_t RingBufferSize = 0;
  std::int32_t LookaheadSize = 0;
};

// What the container's fields before the body said.
struct ContainerHeader {
  int VersionIndex = 0;
  std::optional<PreviewBlock> Preview;
  std::optional<CompressionParameters> Parameters;
};

// A container that has been read: what it said and the body it holds.
class SceneContainer {
public:
  // For an uncompressed container: the body is the input from its position on.
  SceneContainer(const ContainerHeader& header, Stream& input)
      : header_(header), compressed_(false), input_(&input) {}
  // For a compressed container: the body joined from its chunks.
  SceneContainer(const ContainerHeader& header, Stream& input, ChunkedBody body)
      : header_(header), compressed_(true), input_(&input), body_(std::move(body)),
        bodyStream_(std::in_place, std::span(body_.Bytes.get(), body_.Size)) {}

  int VersionIndex() const { return header_.VersionIndex; }
  bool Compressed() const { return compressed_; }
  bool HasPreview() const { return header_.Preview.has_value(); }
  // The size of the preview picture the container skipped; nothing without a preview block.
  std::optional<std::int32_t> PreviewSize() const {
    return header_.Preview ? std::optional(header_.Preview->Size) : std::nullopt;
  }
  // Where the skipped preview picture lies in the input, for tools that take it out.
  const std::optional<PreviewBlock>& Preview() const { return header_.Preview; }
  const std::optional<CompressionParameters>& Parameters() const { return header_.Parameters; }

  // The scene body, at its first byte: the joined chunks in memory, or for an uncompressed
  // container the input stream itself just behind the container's fields.
  Stream& Body() { return bodyStream_ ? *bodyStream_ : *input_; }

private:
  ContainerHeader header_;
  bool compressed_;
  Stream* input_;
  ChunkedBody body_;
  std::optional<MemoryViewStream> bodyStream_; // over body_, whose bytes never move
};

// Reads a container from the stream's position. Sets SceneVersionIndex to 0 and, once the
// signature is known, to its version index; restoring it afterwards is the caller's task.
// Raises an Exception for every fault: EReadError "Old version is detected." for an unknown
// signature, EReadError for missing or impossible fields and chunks, ElzhException for a
// chunk that does not decode within MaxChunkSize or from its own bytes (ReadSceneChunks).
//
// The body is allocated once, and the chunks are decoded straight into it, so besides the
// body each decoding thread holds only one chunk's stored bytes at a time.
SceneContainer ReadSceneContainer(Stream& input);

} // namespace kinovaly
