#pragma once
// Sample data for the LZH coder's benchmark and tests: the kinds of bytes a scene body holds.
// Made from a fixed seed with the raw generator (no distributions), so the same on every
// machine.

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

// Rows of 24-bit pixels: smooth gradients with a little noise and flat areas, like the
// pictures of frames.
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

} // namespace kinovaly::samples
