/*
 * Picture helpers for tests. SamePicture compares two bitmaps of equal size pixel by pixel. On a
 * mismatch it builds a message with the counts and the first few differing pixels, and WriteBoth
 * saves both pictures as PNG under TestOutputDir using a name made safe by SafeName. LoadPng,
 * PictureFromText and PictureOf make the bitmaps to compare.
 */
#include "support/TestPictures.h"

#include "platform/gdi/Canvas.h"
#include "platform/gdi/PngReader.h"
#include "platform/gdi/PngWriter.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace kinovaly::test {

std::filesystem::path TestOutputDir() {
  const char* configured = std::getenv("KINOVALY_TEST_OUTPUT");
  // The environment variable wins over KINOVALY_TEST_OUTPUT_DIR, a value fixed when the tests are
  // built.
  std::filesystem::path dir = configured != nullptr ? configured : KINOVALY_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(dir);
  return dir;
}

namespace {

std::string Hex(TColor color) {
  char text[16];
  // Masking keeps the low 24 colour bits, so the text is always six hex digits.
  std::snprintf(text, sizeof text, "%06X", color & 0xFFFFFF);
  return text;
}

std::string SafeName(std::string_view name) {
  std::string safe(name);
  for (char& c : safe) {
    // Any character other than a letter, digit, '-', '_' or '.' becomes '_', e.g. "a/b c" gives
    // "a_b_c".
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') {
      c = '_';
    }
  }
  return safe;
}

void WriteBoth(const Bitmap& actual, const Bitmap& expected, std::string_view name,
               std::ostringstream& message) {
  const std::filesystem::path dir = TestOutputDir();
  const std::string base = SafeName(name);
  // A failed write is noted in the message instead of thrown, so the assertion still reports the
  // mismatch itself.
  try {
    // An empty bitmap writes no file, and only the actual picture's path goes into the message.
    if (!actual.Empty()) {
      SavePngFile(actual, dir / (base + ".png"));
      message << "\n  actual picture written to " << (dir / (base + ".png")).string();
    }
    if (!expected.Empty()) {
      SavePngFile(expected, dir / (base + ".expected.png"));
    }
  } catch (const std::exception& e) {
    message << "\n  (could not write the pictures: " << e.what() << ")";
  }
}

} // namespace

::testing::AssertionResult SamePicture(const Bitmap& actual, const Bitmap& expected,
                                       std::string_view name) {
  std::ostringstream message;
  // The size check returns before the pixel loop, which reads both bitmaps with the actual
  // picture's bounds.
  if (actual.Width() != expected.Width() || actual.Height() != expected.Height()) {
    message << name << ": size " << actual.Width() << " x " << actual.Height() << ", expected "
            << expected.Width() << " x " << expected.Height();
    WriteBoth(actual, expected, name, message);
    return ::testing::AssertionFailure() << message.str();
  }
  long differing = 0;
  std::ostringstream first;
  for (int y = 0; y < actual.Height(); ++y) {
    for (int x = 0; x < actual.Width(); ++x) {
      const TColor a = actual.ColorAt(x, y);
      const TColor e = expected.ColorAt(x, y);
      if (a != e) {
        // Only the first five differences are described, but every one is counted.
        if (differing < 5) {
          first << "\n  (" << x << ", " << y << "): " << Hex(a) << ", expected " << Hex(e);
        }
        ++differing;
      }
    }
  }
  if (differing == 0) {
    return ::testing::AssertionSuccess();
  }
  // long{} makes the pixel total a long product, so large pictures do not overflow int.
  message << name << ": " << differing << " of " << long{actual.Width()} * actual.Height()
          << " pixels differ (colours as 0xBBGGRR)" << first.str();
  WriteBoth(actual, expected, name, message);
  return ::testing::AssertionFailure() << message.str();
}

std::unique_ptr<Bitmap> LoadPng(const std::filesystem::path& path, bool* hasAlpha) {
  auto bitmap = LoadPngFile(path, hasAlpha);
  // Whatever the PNG's colour type, the result is 24-bit, so reference pictures compare alike.
  bitmap->SetPixelFormat(pf24bit);
  return bitmap;
}

std::unique_ptr<Bitmap> PictureFromText(const std::vector<std::string>& rows,
                                        const std::map<char, TColor>& legend, TPixelFormat format) {
  const int height = static_cast<int>(rows.size());
  const int width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  auto bitmap = std::make_unique<Bitmap>(width, height, format);
  // The palette follows the legend's key order, as std::map sorts by character: with 'r' and 'b',
  // index 0 is 'b'.
  if (IsIndexed(format)) {
    Palette palette;
    for (const auto& [symbol, color] : legend) {
      palette.push_back(color);
    }
    bitmap->SetPalette(palette);
  }
  Canvas& canvas = bitmap->GetCanvas();
  for (int y = 0; y < height; ++y) {
    // The width comes from the first row; a row of another length throws, after the rows above it
    // were drawn.
    if (static_cast<int>(rows[static_cast<std::size_t>(y)].size()) != width) {
      throw std::invalid_argument("rows of a text picture differ in length");
    }
    for (int x = 0; x < width; ++x) {
      const char symbol = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      // A character missing from the legend makes at() throw std::out_of_range.
      canvas.SetPixel(x, y, legend.at(symbol));
    }
  }
  return bitmap;
}

std::unique_ptr<Bitmap> PictureOf(int width, int height,
                                  const std::function<TColor(int, int)>& color) {
  // No format is passed, so the bitmap takes Bitmap's default.
  auto bitmap = std::make_unique<Bitmap>(width, height);
  Canvas& canvas = bitmap->GetCanvas();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      canvas.SetPixel(x, y, color(x, y));
    }
  }
  return bitmap;
}

} // namespace kinovaly::test
