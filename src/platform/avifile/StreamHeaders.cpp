#include "StreamHeaders.h"

#include <algorithm>
#include <array>

namespace kinovaly::avi_detail {

namespace {

constexpr std::uint32_t tagRIFF = MakeFourCC('R', 'I', 'F', 'F');
constexpr std::uint32_t tagAVI = MakeFourCC('A', 'V', 'I', ' ');
constexpr std::uint32_t tagLIST = MakeFourCC('L', 'I', 'S', 'T');
constexpr std::uint32_t tagMovi = MakeFourCC('m', 'o', 'v', 'i');
constexpr std::uint32_t tagStrh = MakeFourCC('s', 't', 'r', 'h');
constexpr std::uint32_t tagPads = MakeFourCC('p', 'a', 'd', 's');

// Bytes of a stream header up to and including its sample size.
constexpr std::size_t StreamHeaderBytes = 48;

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Reads N bytes at `position`; bytes past the end of the file read as 0.
template <std::size_t N> std::array<std::uint8_t, N> ReadAt(Stream& file, std::int64_t position) {
  std::array<std::uint8_t, N> bytes{};
  file.SetPosition(position);
  file.Read(bytes.data(), bytes.size());
  return bytes;
}

AVIStreamInfo ParseStreamHeader(const std::array<std::uint8_t, StreamHeaderBytes>& h) {
  AVIStreamInfo info;
  info.Type = Le32(&h[0]);
  info.Handler = Le32(&h[4]);
  info.Flags = Le32(&h[8]);
  info.Scale = Le32(&h[20]);
  info.Rate = Le32(&h[24]);
  info.Start = Le32(&h[28]);
  info.Length = Le32(&h[32]);
  info.SampleSize = Le32(&h[44]);
  return info;
}

} // namespace

std::vector<AVIStreamInfo> ReadStreamHeaders(Stream& file) {
  const std::int64_t fileSize = file.Size();
  const auto riff = ReadAt<12>(file, 0);
  if (fileSize < 12 || Le32(&riff[0]) != tagRIFF || Le32(&riff[8]) != tagAVI) {
    throw EAVIError("not an AVI file (no RIFF AVI header)");
  }
  // A RIFF size that is missing or runs past the file means "to the end of the file".
  const std::int64_t riffSize = Le32(&riff[4]);
  const std::int64_t end = riffSize >= 4 ? std::min(fileSize, 8 + riffSize) : fileSize;

  // The headers are walked as one flat sequence, entering every list, as the demuxer does; each
  // step moves forward by at least 8 bytes, so the walk ends.
  std::vector<AVIStreamInfo> streams;
  std::int64_t position = 12;
  while (position + 8 <= end) {
    const auto chunk = ReadAt<12>(file, position);
    const std::uint32_t tag = Le32(&chunk[0]);
    const std::int64_t size = Le32(&chunk[4]);
    if (tag == tagLIST) {
      if (position + 12 > end || Le32(&chunk[8]) == tagMovi) {
        break;
      }
      position += 12;
      continue;
    }
    if (tag == tagStrh) {
      auto header = ReadAt<StreamHeaderBytes>(file, position + 8);
      // Bytes beyond the chunk (or the file) are not part of this header.
      const auto available =
          std::clamp<std::int64_t>(std::min(size, end - position - 8), 0, StreamHeaderBytes);
      std::fill(header.begin() + available, header.end(), 0);
      if (Le32(&header[0]) != tagPads) {
        streams.push_back(ParseStreamHeader(header));
      }
    }
    position += 8 + size + (size & 1);
  }
  return streams;
}

} // namespace kinovaly::avi_detail
