// Decoding a 1920 x 1080 JPEG through TJPEGImage against a bare libjpeg decode of the same file
// (default parameters, rows read into one buffer): the bitmap step must stay a small share.

#include "jpeg_file.h"

#include "platform/core/MemoryStream.h"
#include "scenefile/JpgImg_small.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace kinovaly {
namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;

// A photograph-like picture (smooth shapes and some noise) as a 4:2:0 JPEG of quality 90.
const std::vector<std::uint8_t>& TestJpeg() {
  static const std::vector<std::uint8_t> jpeg = [] {
    std::mt19937 random(7);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(Width) * Height * 3);
    for (int y = 0; y < Height; ++y) {
      for (int x = 0; x < Width; ++x) {
        std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * Width + x) * 3];
        const double wave = std::sin(x / 90.0) * std::cos(y / 70.0);
        p[0] = static_cast<std::uint8_t>(128 + 100 * wave + random() % 16);
        p[1] = static_cast<std::uint8_t>(x * 255 / Width);
        p[2] = static_cast<std::uint8_t>(y * 255 / Height + random() % 8);
      }
    }
    return bench::JpegFile(rgb, Width, Height, 90);
  }();
  return jpeg;
}

// The baseline: libjpeg alone, default output (RGB), every row into one buffer.
void BM_BareLibjpegDecode(benchmark::State& state) {
  const auto& jpeg = TestJpeg();
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(Width) * Height * 3);
  for (auto _ : state) {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), jpeg.size());
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = &pixels[static_cast<std::size_t>(info.output_scanline) * Width * 3];
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = static_cast<double>(jpeg.size());
}
BENCHMARK(BM_BareLibjpegDecode)->Unit(benchmark::kMillisecond);

void BM_JPEGImageLoadData(benchmark::State& state) {
  MemoryStream stream(TestJpeg());
  for (auto _ : state) {
    TJPEGImage jpeg;
    jpeg.LoadData(stream);
    benchmark::DoNotOptimize(jpeg.GetBitmap()->ScanLine(0));
  }
}
BENCHMARK(BM_JPEGImageLoadData)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kinovaly
