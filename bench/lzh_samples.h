#pragma once
// Sample data for the LZH coder's benchmark and tests: the kinds of bytes a scene body holds.
// Made from a fixed seed with the raw generator (no distributions), so the same on every
// machine.

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kinovaly::samples {

// Words of a small made-up vocabulary with a few very common ones, spaces, punctuation and
// line breaks, like the texts and names of a scene.
inline std::vector<std::uint8_t> TextLike(std::size_t size, std::uint32_t seed = 1) {
  std::mt19937 random(seed);
  std::vector<std::string> words;
  for (int i = 0; i < 400; ++i) {
    std::string word;
    const unsigned length = 2 + random() % 9;
    for (unsigned k = 0; k < length; ++k) {
      word += static_cast<char>('a' + random() % 26);
    }
    words.push_back(word);
  }
  std::vector<std::uint8_t> text;
  while (text.size() < size) {
    // Squaring a uniform pick favours the first words, roughly as in real text.
    const std::uint64_t u = random() % 1000;
    const std::string& word = words[u * u * words.size() / 1000000];
    text.insert(text.end(), word.begin(), word.end());
    const unsigned r = random() % 20;
    text.push_back(r == 0 ? '.' : r == 1 ? ',' : r == 2 ? '\n' : ' ');
  }
  text.resize(size);
  return text;
}

// Rows of 24-bit pixels: smooth gradients with a little noise and flat areas, like drawn
// pictures.
inline std::vector<std::uint8_t> ImageLike(std::size_t size, std::uint32_t seed = 2) {
  std::mt19937 random(seed);
  constexpr unsigned Width = 320;
  std::vector<std::uint8_t> pixels;
  pixels.reserve(size + 3);
  for (unsigned y = 0; pixels.size() < size; ++y) {
    for (unsigned x = 0; x < Width && pixels.size() < size; ++x) {
      const bool flat = ((x / 40) + (y / 24)) % 3 == 0;
      const unsigned noise = flat ? 0 : random() % 4;
      pixels.push_back(static_cast<std::uint8_t>(flat ? 200 : (x * 255 / Width + noise)));
      pixels.push_back(static_cast<std::uint8_t>(flat ? 120 : ((y * 3) % 256 + noise)));
      pixels.push_back(static_cast<std::uint8_t>(flat ? 40 : ((x + y) % 256 + noise)));
    }
  }
  pixels.resize(size);
  return pixels;
}

inline std::vector<std::uint8_t> Random(std::size_t size, std::uint32_t seed = 3) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(size);
  for (auto& b : bytes) {
    b = static_cast<std::uint8_t>(random());
  }
  return bytes;
}

// Runs of one byte, 1 to 300 long.
inline std::vector<std::uint8_t> Runs(std::size_t size, std::uint32_t seed = 4) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes;
  while (bytes.size() < size) {
    bytes.insert(bytes.end(), 1 + random() % 300, static_cast<std::uint8_t>(random()));
  }
  bytes.resize(size);
  return bytes;
}

// A blurred photograph of `width` x `height` pixels, 3 bytes each (blue, green, red), top row
// first: soft shapes eased between a coarse grid of random colours, with a faint grain over
// them. As a 24-bit bitmap it codes to about 89 % of its size, as photographs do.
inline std::vector<std::uint8_t> PhotographPixels(int width, int height, std::uint32_t seed = 5) {
  std::mt19937 random(seed);
  constexpr int Cell = 80; // pixels from one grid point to the next
  const int columns = width / Cell + 2;
  const int rows = height / Cell + 2;
  std::vector<std::uint8_t> grid(static_cast<std::size_t>(columns) * rows * 3);
  for (auto& value : grid) {
    value = static_cast<std::uint8_t>(random());
  }
  // The weight of the next grid point, eased (3t^2 - 2t^3) so that no edge shows; 1 is 65536.
  std::vector<std::int64_t> ease(Cell);
  for (int t = 0; t < Cell; ++t) {
    ease[t] = std::int64_t{t} * t * (3 * Cell - 2 * t) * 65536 / (std::int64_t{Cell} * Cell * Cell);
  }
  auto gridAt = [&](int gx, int gy, int c) -> std::int64_t {
    return grid[(static_cast<std::size_t>(gy) * columns + gx) * 3 + c];
  };
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
  std::uint8_t* out = pixels.data();
  for (int y = 0; y < height; ++y) {
    const int gy = y / Cell;
    const std::int64_t wy = ease[y % Cell];
    for (int x = 0; x < width; ++x) {
      const int gx = x / Cell;
      const std::int64_t wx = ease[x % Cell];
      for (int c = 0; c < 3; ++c) {
        const std::int64_t top =
            gridAt(gx, gy, c) * 65536 + (gridAt(gx + 1, gy, c) - gridAt(gx, gy, c)) * wx;
        const std::int64_t bottom = gridAt(gx, gy + 1, c) * 65536 +
                                    (gridAt(gx + 1, gy + 1, c) - gridAt(gx, gy + 1, c)) * wx;
        const std::int64_t smooth = (top * 65536 + (bottom - top) * wy) >> 32;
        const int grain = static_cast<int>(random() % 3) - 1;
        *out++ = static_cast<std::uint8_t>(std::clamp(static_cast<int>(smooth) + grain, 0, 255));
      }
    }
  }
  return pixels;
}

// A 24-bit bitmap file of PhotographPixels: the 14-byte file header, the 40-byte information
// header, then the rows bottom-up, each padded to a multiple of 4 bytes.
inline std::vector<std::uint8_t> PhotographBitmapFile(int width, int height,
                                                      std::uint32_t seed = 5) {
  const std::vector<std::uint8_t> pixels = PhotographPixels(width, height, seed);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  const std::size_t stride = (rowBytes + 3) & ~std::size_t{3};
  const std::size_t imageSize = stride * static_cast<std::size_t>(height);
  std::vector<std::uint8_t> file;
  file.reserve(54 + imageSize);
  auto put16 = [&](std::uint32_t value) {
    file.push_back(static_cast<std::uint8_t>(value));
    file.push_back(static_cast<std::uint8_t>(value >> 8));
  };
  auto put32 = [&](std::uint32_t value) {
    put16(value & 0xFFFF);
    put16(value >> 16);
  };
  file.push_back('B');
  file.push_back('M');
  put32(static_cast<std::uint32_t>(54 + imageSize));
  put32(0);
  put32(54);
  put32(40);
  put32(static_cast<std::uint32_t>(width));
  put32(static_cast<std::uint32_t>(height));
  put16(1);  // planes
  put16(24); // bits per pixel
  put32(0);  // no compression
  put32(static_cast<std::uint32_t>(imageSize));
  put32(2835); // 72 dots per inch
  put32(2835);
  put32(0);
  put32(0);
  for (int y = height - 1; y >= 0; --y) {
    const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes) * y;
    file.insert(file.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
    file.resize(file.size() + stride - rowBytes, 0);
  }
  return file;
}

// The first `size` bytes of a photograph as a 24-bit bitmap file.
inline std::vector<std::uint8_t> Photograph(std::size_t size, std::uint32_t seed = 5) {
  int height = 64;
  while (static_cast<std::size_t>(height) * 640 * 3 < size) {
    height *= 2;
  }
  std::vector<std::uint8_t> file = PhotographBitmapFile(640, height, seed);
  file.resize(size);
  return file;
}

} // namespace kinovaly::samples
