#pragma once
// Pictures as JPEG files for the benchmarks, made with libjpeg's defaults (4:2:0).

#include <cstdint>
#include <cstdlib>
#include <vector>
// jpeglib.h needs size_t and FILE declared before it.
#include <cstdio>
#include <jpeglib.h>

namespace kinovaly::bench {

// `rgb`: rows of `width` pixels, 3 bytes each in red-green-blue order, top row first.
inline std::vector<std::uint8_t> JpegFile(const std::vector<std::uint8_t>& rgb, int width,
                                          int height, int quality) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  while (info.next_scanline < info.image_height) {
    const auto* start = &rgb[static_cast<std::size_t>(info.next_scanline) * row.size()];
    row.assign(start, start + row.size()); // libjpeg takes rows as writable
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}

} // namespace kinovaly::bench
