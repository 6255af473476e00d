#pragma once
// Packs decoded pictures as device-independent bitmaps: a 40-byte information header, the
// colour table, then the rows bottom-up, each padded to 4 bytes. Palettised pictures keep their
// 8 bits per pixel and their 256 colours; every other pixel format becomes 24-bit BGR.

#include "FfmpegHandles.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kinovaly::avi_detail {

class DibWriter {
public:
  // Packs `frame` into the writer's buffer and returns it; valid until the next call. Raises
  // EAVIError for a pixel format that cannot be converted.
  std::span<const std::uint8_t> Write(const AVFrame& frame);

private:
  void WriteHeader(int width, int height, int bitCount, int colours, std::size_t imageSize);
  void WritePaletted(const AVFrame& frame);
  void WriteTrueColour(const AVFrame& frame);

  std::vector<std::uint8_t> bitmap_;
  ScalerPtr scaler_;
};

} // namespace kinovaly::avi_detail
