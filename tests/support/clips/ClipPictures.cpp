/*
 * Pictures for clip tests kept as plain BGR byte arrays. PatternFrame makes the expected frames.
 * BitmapProblem checks a decoded bitmap that starts with a 40-byte information header and accepts
 * only bottom-up, uncompressed 24-bit pixels or 8-bit pixels with a full 256-entry palette.
 * ToPicture converts such a bitmap and does no checks of its own, so it expects one that
 * BitmapProblem has passed. ReadLayout does the header arithmetic that both share. ComparePictures
 * reports differences beyond a per-channel tolerance and writes the actual picture as a BMP
 * through WriteBmp.
 */
#include "ClipPictures.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kinovaly::test {

namespace {

// Reads four bytes least significant first; the caller must keep offset + 4 within the span.
std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes[offset]) |
         static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

// Appends the lowest `bytes` bytes of value, least significant first.
void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

} // namespace

std::array<std::uint8_t, 3> Picture::At(int x, int y) const {
  // Rows follow each other with three bytes per pixel and no padding.
  const std::size_t i = 3 * (static_cast<std::size_t>(y) * Width + x);
  return {Bgr[i], Bgr[i + 1], Bgr[i + 2]};
}

void Picture::Set(int x, int y, std::array<std::uint8_t, 3> bgr) {
  const std::size_t i = 3 * (static_cast<std::size_t>(y) * Width + x);
  Bgr[i] = bgr[0];
  Bgr[i + 1] = bgr[1];
  Bgr[i + 2] = bgr[2];
}

const std::array<std::array<std::uint8_t, 3>, 8>& PatternColours() {
  static const std::array<std::array<std::uint8_t, 3>, 8> colours = {{
      {0, 0, 0},
      {255, 252, 252},
      {0, 0, 252},
      {0, 252, 0},
      {255, 0, 0},
      {0, 252, 252},
      {255, 252, 0},
      {255, 0, 252},
  }};
  return colours;
}

Picture PatternFrame(int k, int width, int height) {
  const auto& colours = PatternColours();
  // Each quadrant's colour index comes from the frame number, e.g. k = 9 gives 1, 1, 4 and 6; the
  // second quadrant changes only every eight frames.
  const int quadrantColour[4] = {k % 8, (k / 8) % 8, (3 * k + 1) % 8, 7 - k % 8};
  Picture picture{width, height, std::vector<std::uint8_t>(3 * width * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Quadrants are numbered 0 top-left, 1 top-right, 2 bottom-left and 3 bottom-right; with
      // width 5 the middle column x = 2 goes to the right.
      const int quadrant = (y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1);
      picture.Set(x, y, colours[quadrantColour[quadrant]]);
    }
  }
  return picture;
}

BitmapLayout ReadLayout(std::span<const std::uint8_t> bitmap) {
  BitmapLayout layout;
  layout.Width = static_cast<std::int32_t>(Le32(bitmap, 4));
  layout.Height = static_cast<std::int32_t>(Le32(bitmap, 8));
  layout.BitCount = bitmap[14] | bitmap[15] << 8;
  layout.ColoursUsed = static_cast<int>(Le32(bitmap, 32));
  // Pixels follow the 40-byte header and four bytes per palette entry: 256 colours put them at
  // 1064.
  layout.PixelOffset = 40 + 4 * static_cast<std::size_t>(layout.ColoursUsed);
  // Rows are padded to a multiple of four bytes: width 5 at 24 bits gives (120 + 31) / 32 × 4 =
  // 16.
  layout.RowBytes = (static_cast<std::size_t>(layout.Width) * layout.BitCount + 31) / 32 * 4;
  return layout;
}

std::string BitmapProblem(std::span<const std::uint8_t> bitmap) {
  // All 40 header bytes must be present before ReadLayout reads any field.
  if (bitmap.size() < 40) {
    return "bitmap of " + std::to_string(bitmap.size()) + " bytes has no information header";
  }
  if (Le32(bitmap, 0) != 40) {
    return "biSize is " + std::to_string(Le32(bitmap, 0));
  }
  const BitmapLayout layout = ReadLayout(bitmap);
  std::ostringstream problem;
  // A negative height, meaning top-down rows, is rejected here.
  if (layout.Width <= 0 || layout.Height <= 0) {
    problem << "size " << layout.Width << " x " << layout.Height << " (rows must be bottom-up)";
  } else if (layout.BitCount == 8 ? layout.ColoursUsed != 256
                                  : layout.BitCount != 24 || layout.ColoursUsed != 0) {
    problem << layout.BitCount << " bits per pixel with " << layout.ColoursUsed << " colours";
  } else if (Le32(bitmap, 16) != 0) {
    problem << "compression " << Le32(bitmap, 16);
  } else if (Le32(bitmap, 20) != layout.RowBytes * layout.Height) {
    problem << "biSizeImage " << Le32(bitmap, 20) << " for rows of " << layout.RowBytes;
  } else if (bitmap.size() != layout.PixelOffset + layout.RowBytes * layout.Height) {
    problem << bitmap.size() << " bytes, expected "
            << layout.PixelOffset + layout.RowBytes * layout.Height;
  }
  // An empty string means the bitmap passed.
  return problem.str();
}

Picture ToPicture(std::span<const std::uint8_t> bitmap) {
  const BitmapLayout layout = ReadLayout(bitmap);
  Picture picture{layout.Width, layout.Height,
                  std::vector<std::uint8_t>(3 * layout.Width * layout.Height)};
  for (int y = 0; y < layout.Height; ++y) {
    const std::uint8_t* row =
        bitmap.data() + layout.PixelOffset + (layout.Height - 1 - y) * layout.RowBytes;
    for (int x = 0; x < layout.Width; ++x) {
      if (layout.BitCount == 8) {
        // Palette entries start right after the header and take four bytes each, with blue, green
        // and red first.
        const std::uint8_t* entry = bitmap.data() + 40 + 4 * row[x];
        picture.Set(x, y, {entry[0], entry[1], entry[2]});
      } else {
        picture.Set(x, y, {row[3 * x], row[3 * x + 1], row[3 * x + 2]});
      }
    }
  }
  return picture;
}

double MeanDifference(const Picture& a, const Picture& b) {
  if (a.Width != b.Width || a.Height != b.Height) {
    // 1e9 is far above any real mean, which cannot exceed 255.
    return 1e9;
  }
  double sum = 0;
  for (std::size_t i = 0; i < a.Bgr.size(); ++i) {
    // The bytes are promoted to int before subtracting, so the difference cannot wrap.
    sum += std::abs(a.Bgr[i] - b.Bgr[i]);
  }
  return a.Bgr.empty() ? 0 : sum / static_cast<double>(a.Bgr.size());
}

std::string ComparePictures(const Picture& actual, const Picture& expected, int tolerance,
                            const std::string& name) {
  std::ostringstream report;
  if (actual.Width != expected.Width || actual.Height != expected.Height) {
    report << "size " << actual.Width << " x " << actual.Height << ", expected " << expected.Width
           << " x " << expected.Height;
  } else {
    int differing = 0;
    for (int y = 0; y < actual.Height; ++y) {
      for (int x = 0; x < actual.Width; ++x) {
        const auto a = actual.At(x, y);
        const auto e = expected.At(x, y);
        bool differs = false;
        for (int c = 0; c < 3; ++c) {
          // A pixel differs when any one channel is off by more than the tolerance.
          differs = differs || std::abs(a[c] - e[c]) > tolerance;
        }
        // The post-increment counts every differing pixel, but only the first is described.
        if (differs && differing++ == 0) {
          report << "first difference at (" << x << ", " << y << "): BGR " << int(a[0]) << ","
                 << int(a[1]) << "," << int(a[2]) << " expected " << int(e[0]) << "," << int(e[1])
                 << "," << int(e[2]);
        }
      }
    }
    if (differing > 0) {
      report << "; " << differing << " pixels differ by more than " << tolerance
             << ", mean difference " << MeanDifference(actual, expected);
    }
  }
  // An empty report means the pictures match, and nothing is written.
  if (report.str().empty()) {
    return {};
  }
  // The folder is relative to the working directory.
  const auto folder = std::filesystem::current_path() / "avifile-failures";
  std::filesystem::create_directories(folder);
  WriteBmp(actual, folder / (name + ".bmp"));
  report << "; actual picture written to " << (folder / (name + ".bmp")).string();
  return report.str();
}

void WriteBmp(const Picture& picture, const std::filesystem::path& path) {
  // 24-bit rows are padded to four bytes: width 5 needs 15 bytes, padded to 16.
  const std::size_t rowBytes = (3 * static_cast<std::size_t>(picture.Width) + 3) / 4 * 4;
  const std::size_t imageSize = rowBytes * picture.Height;
  std::vector<std::uint8_t> out{'B', 'M'};
  PutLe(out, static_cast<std::uint32_t>(54 + imageSize), 4);
  PutLe(out, 0, 4);
  // The 14-byte file header plus the 40-byte information header put the pixels at offset 54.
  PutLe(out, 54, 4);
  PutLe(out, 40, 4);
  PutLe(out, static_cast<std::uint32_t>(picture.Width), 4);
  PutLe(out, static_cast<std::uint32_t>(picture.Height), 4);
  PutLe(out, 1, 2);
  PutLe(out, 24, 2);
  PutLe(out, 0, 4);
  PutLe(out, static_cast<std::uint32_t>(imageSize), 4);
  // Sixteen zero bytes fill the resolution and colour-count fields.
  PutLe(out, 0, 16);
  // Rows are written bottom-up to match the positive height stored above.
  for (int y = picture.Height - 1; y >= 0; --y) {
    for (int x = 0; x < picture.Width; ++x) {
      const auto bgr = picture.At(x, y);
      out.insert(out.end(), bgr.begin(), bgr.end());
    }
    // Zero bytes pad each row to rowBytes.
    out.resize(out.size() + rowBytes - 3 * picture.Width, 0);
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

} // namespace kinovaly::test
