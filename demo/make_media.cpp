// Draws the media of the demo scene into a folder: still pictures as BMP and JPEG, an animated
// GIF, a short AVI clip with its sound track, and a chime as WAV. Everything is computed here,
// pixel by pixel and sample by sample, so the demo needs no outside pictures or sounds.
//
// usage: make_media FOLDER
//
// Sprites that are drawn with a key colour have black around them (the pixel at 0, 0); their
// own pixels are never pure black, and their edges fade into black, which shows as a soft dark
// outline on the scene.

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Canvas.h"

#include <gif_lib.h>
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kinovaly::Bitmap;

constexpr double Pi = std::numbers::pi;

struct Rgb {
  double R = 0, G = 0, B = 0; // 0 to 255
};

// t = 0 gives a and t = 1 gives b; t is not clamped, so values past 1 extrapolate and rely on
// Channel's clamp later.
Rgb Mix(Rgb a, Rgb b, double t) {
  return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}

// Rounds before clamping: 254.6 becomes 255, 255.6 becomes 256 and then 255, and negatives become
// 0.
std::uint8_t Channel(double value) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// A picture as rows of colours, top row first.
struct Image {
  int Width = 0, Height = 0;
  std::vector<Rgb> Pixels;

  Image(int width, int height)
      : Width(width), Height(height), Pixels(std::size_t(width) * height) {}
  Rgb& At(int x, int y) { return Pixels[std::size_t(y) * Width + x]; }
  const Rgb& At(int x, int y) const { return Pixels[std::size_t(y) * Width + x]; }
};

// A shape's colour at a point and how much of the point it covers (0 to 1).
struct Paint {
  Rgb Color;
  double Coverage = 0;
};
using Shape = std::function<Paint(double x, double y)>;

// Paints the shape over the image, 4 × 4 samples per pixel for smooth edges.
void Draw(Image& image, const Shape& shape) {
  // Each pixel (x, y) spans x to x + 1 and is sampled on a 4 × 4 grid at offsets 0.125, 0.375,
  // 0.625 and 0.875.
  for (int y = 0; y < image.Height; ++y) {
    for (int x = 0; x < image.Width; ++x) {
      Rgb sum;
      double covered = 0;
      for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
          const Paint p = shape(x + (i + 0.5) / 4, y + (j + 0.5) / 4);
          const double c = std::clamp(p.Coverage, 0.0, 1.0);
          sum = {sum.R + p.Color.R * c, sum.G + p.Color.G * c, sum.B + p.Color.B * c};
          covered += c;
        }
      }
      // Untouched pixels keep their colour, which also avoids dividing by zero. Otherwise the
      // coverage-weighted average is blended in by the covered share: 8 of 16 samples fully inside
      // leave the pixel halfway between its old colour and the shape's.
      if (covered > 0) {
        const Rgb average = {sum.R / covered, sum.G / covered, sum.B / covered};
        image.At(x, y) = Mix(image.At(x, y), average, covered / 16);
      }
    }
  }
}

// On a key-coloured (black) picture, a drawn pixel must never come out pure black.
void KeepOffKey(Image& image, const Image& coverage) {
  for (std::size_t i = 0; i < image.Pixels.size(); ++i) {
    Rgb& p = image.Pixels[i];
    // Coverage is Keyed's red mask, with R > 0 wherever any sample landed. Only such pixels that
    // would round to 0, 0, 0 change, to {1, 1, 1}, the darkest colour not equal to the black key.
    if (coverage.Pixels[i].R > 0 && Channel(p.R) == 0 && Channel(p.G) == 0 && Channel(p.B) == 0) {
      p = {1, 1, 1};
    }
  }
}

// Draws shapes on a black picture and keeps their pixels apart from the key colour.
Image Keyed(int width, int height, const std::vector<Shape>& shapes) {
  Image image(width, height);
  Image coverage(width, height);
  for (const Shape& shape : shapes) {
    Draw(image, shape);
    // Shapes are drawn in order, later ones over earlier ones. The red coverage image marks where
    // any shape reached, so a drawn pixel that rounds to black can be told apart from untouched
    // background.
    Draw(coverage, [&](double x, double y) { return Paint{{255, 0, 0}, shape(x, y).Coverage}; });
  }
  KeepOffKey(image, coverage);
  return image;
}

double Inside(bool inside) { return inside ? 1.0 : 0.0; }

Shape Ellipse(double cx, double cy, double rx, double ry, Rgb color) {
  return [=](double x, double y) {
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return Paint{color, Inside(dx * dx + dy * dy <= 1)};
  };
}

// Whether (x, y) lies inside the polygon (even-odd rule).
bool InPolygon(const std::vector<std::array<double, 2>>& points, double x, double y) {
  bool inside = false;
  // j trails i, starting at the last point, so every edge is visited once, including the closing
  // one; an empty list returns false.
  for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
    const auto& a = points[i];
    const auto& b = points[j];
    // Even-odd count of crossings by a ray going right. The first test keeps edges that straddle
    // row y, which excludes horizontal edges, so the division is never by zero; the second
    // compares x with the edge's x at that height.
    if ((a[1] > y) != (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0]) {
      inside = !inside;
    }
  }
  return inside;
}

Shape Polygon(std::vector<std::array<double, 2>> points, Rgb color) {
  return [=](double x, double y) { return Paint{color, Inside(InPolygon(points, x, y))}; };
}

// A star of `points` points around (cx, cy), turned by `turn` radians.
std::vector<std::array<double, 2>> StarPoints(double cx, double cy, double outer, double inner,
                                              int points, double turn) {
  std::vector<std::array<double, 2>> corners;
  for (int i = 0; i < 2 * points; ++i) {
    const double r = i % 2 == 0 ? outer : inner;
    // Corners alternate outer and inner, Pi / points apart (10 corners 36 degrees apart for 5
    // points); -Pi / 2 puts corner 0 straight above the centre, because y grows downward.
    const double a = turn + i * Pi / points - Pi / 2;
    corners.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return corners;
}

// ---------------------------------------------------------------------------------------------
// Writers

void WriteBmp(const Image& image, const fs::path& path) {
  Bitmap bitmap(image.Width, image.Height, kinovaly::pf24bit);
  for (int y = 0; y < image.Height; ++y) {
    for (int x = 0; x < image.Width; ++x) {
      const Rgb& p = image.At(x, y);
      bitmap.GetCanvas().SetPixel(x, y, kinovaly::RGB(Channel(p.R), Channel(p.G), Channel(p.B)));
    }
  }
  bitmap.SaveToFile(path);
}

void WriteJpeg(const Image& image, const fs::path& path, int quality) {
  // Only a failed open becomes an exception; with the standard error manager, libjpeg ends the
  // process on its own fatal errors.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    throw std::runtime_error("cannot write " + path.string());
  }
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(image.Width);
  info.image_height = static_cast<JDIMENSION>(image.Height);
  // Size, components and colour space must be set before jpeg_set_defaults, which chooses its
  // defaults from in_color_space.
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(std::size_t(image.Width) * 3);
  for (int y = 0; y < image.Height; ++y) {
    for (int x = 0; x < image.Width; ++x) {
      const Rgb& p = image.At(x, y);
      row[std::size_t(x) * 3] = Channel(p.R);
      row[std::size_t(x) * 3 + 1] = Channel(p.G);
      row[std::size_t(x) * 3 + 2] = Channel(p.B);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(file);
}

// An animated GIF of pictures that use at most 256 colours, each image shown for `delay`
// hundredths of a second, looping.
void WriteGif(const std::vector<Image>& images, const fs::path& path, int delay) {
  // One palette serves every image as the global colour map, so the 256-colour limit applies to
  // all images together, counted after rounding to bytes.
  std::vector<std::array<std::uint8_t, 3>> palette;
  auto indexOf = [&](const Rgb& p) {
    const std::array<std::uint8_t, 3> c = {Channel(p.R), Channel(p.G), Channel(p.B)};
    const auto found = std::find(palette.begin(), palette.end(), c);
    if (found != palette.end()) {
      return static_cast<GifPixelType>(found - palette.begin());
    }
    if (palette.size() == 256) {
      throw std::runtime_error(path.string() + ": more than 256 colours");
    }
    palette.push_back(c);
    return static_cast<GifPixelType>(palette.size() - 1);
  };
  std::vector<std::vector<GifPixelType>> indexes;
  for (const Image& image : images) {
    auto& pixels = indexes.emplace_back();
    for (const Rgb& p : image.Pixels) {
      pixels.push_back(indexOf(p));
    }
  }
  // The map is made with 256 entries, so the palette is padded with black to exactly that size.
  palette.resize(256);

  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (gif == nullptr) {
    throw std::runtime_error("cannot write " + path.string() + ": " + GifErrorString(error));
  }
  std::vector<GifColorType> colors;
  for (const auto& c : palette) {
    colors.push_back({c[0], c[1], c[2]});
  }
  ColorMapObject* map = GifMakeMapObject(256, colors.data());
  EGifSetGifVersion(gif, true);
  // ok chains the calls, so each runs only if every earlier one succeeded; the screen takes the
  // first image's size.
  bool ok = EGifPutScreenDesc(gif, images[0].Width, images[0].Height, 8, 0, map) == GIF_OK;
  // The NETSCAPE2.0 block with sub-block 1 and a loop count of 0 makes viewers repeat the
  // animation forever.
  const std::uint8_t loop[] = {1, 0, 0};
  ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
       EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
       EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
  for (std::size_t i = 0; ok && i < images.size(); ++i) {
    // No flags, the delay little-endian (8 gives {0, 8, 0, 0}, 0.08 s), and a transparent index
    // that goes unused.
    const std::uint8_t control[] = {0, static_cast<std::uint8_t>(delay & 0xFF),
                                    static_cast<std::uint8_t>(delay >> 8), 0};
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, images[i].Width, images[i].Height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < images[i].Height; ++y) {
      ok = EGifPutLine(gif, indexes[i].data() + std::size_t(y) * images[i].Width,
                       images[i].Width) == GIF_OK;
    }
  }
  GifFreeMapObject(map);
  EGifCloseFile(gif, &error);
  if (!ok) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

// Little-endian bytes of a file being built.
class Bytes {
public:
  void U16(std::uint32_t v) { Put(v, 2); }
  void U32(std::uint32_t v) { Put(v, 4); }
  void Tag(const char (&tag)[5]) { data_.insert(data_.end(), tag, tag + 4); }
  void Raw(const std::vector<std::uint8_t>& bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
  }
  // Starts a chunk (or a list, with its type) and returns where its size goes.
  std::size_t Open(const char (&tag)[5]) {
    Tag(tag);
    U32(0);
    // The size is written as 0 for Close to patch, and the returned offset points at it. A list
    // type written next counts in the list's size.
    return data_.size() - 4;
  }
  // Writes the chunk's size and pads it to an even length.
  void Close(std::size_t sizeAt) {
    // Counts every byte after the size field, nested chunks and their padding included: a fmt
    // chunk of 16 bytes gets 16. Inner chunks must be closed before outer ones, or the outer size
    // misses bytes.
    const auto size = static_cast<std::uint32_t>(data_.size() - sizeAt - 4);
    for (int i = 0; i < 4; ++i) {
      data_[sizeAt + i] = static_cast<std::uint8_t>(size >> (8 * i));
    }
    // The pad byte comes after the size is fixed, so it counts toward the enclosing chunk, not
    // this one.
    if (data_.size() % 2 != 0) {
      data_.push_back(0);
    }
  }
  std::size_t Size() const { return data_.size(); }

  void Save(const fs::path& path) const {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data_.data()), std::streamsize(data_.size()));
    if (!out) {
      throw std::runtime_error("cannot write " + path.string());
    }
  }

private:
  void Put(std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) {
      data_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
  }
  std::vector<std::uint8_t> data_;
};

constexpr std::uint32_t SampleRate = 22050;

std::vector<std::uint8_t> PcmBytes(const std::vector<double>& samples) {
  std::vector<std::uint8_t> bytes;
  for (double s : samples) {
    // Scaled by 32000, a little under the 16-bit limit, and stored low byte first: 0.5 becomes
    // 16000, stored as bytes 0x80 then 0x3E.
    const auto v = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0, 1.0) * 32000));
    bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  return bytes;
}

// The wave format of 16-bit mono samples at SampleRate.
void WaveFormat(Bytes& out) {
  out.U16(1);
  out.U16(1);
  out.U32(SampleRate);
  out.U32(SampleRate * 2);
  out.U16(2);
  out.U16(16);
}

void WriteWav(const std::vector<double>& samples, const fs::path& path) {
  Bytes out;
  const std::size_t riff = out.Open("RIFF");
  out.Tag("WAVE");
  const std::size_t format = out.Open("fmt ");
  WaveFormat(out);
  out.Close(format);
  const std::size_t data = out.Open("data");
  out.Raw(PcmBytes(samples));
  out.Close(data);
  out.Close(riff);
  out.Save(path);
}

// An AVI clip of uncompressed 24-bit frames at `fps` frames per second with a 16-bit mono sound
// track, the sound of each second stored beside its frames.
void WriteAvi(const std::vector<Image>& frames, int fps, const std::vector<double>& samples,
              const fs::path& path) {
  const int w = frames[0].Width, h = frames[0].Height;
  // DIB rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, rounded to 16. The
  // demo's 96 × 72 frames give 288-byte rows and 20736-byte frames.
  const std::uint32_t rowBytes = (std::uint32_t(w) * 3 + 3) & ~3u;
  const std::uint32_t frameBytes = rowBytes * std::uint32_t(h);
  const auto frameCount = static_cast<std::uint32_t>(frames.size());
  // Integer division: 22050 Hz at 10 fps gives 2205 samples per frame, and any remainder goes to
  // the last frame.
  const std::uint32_t samplesPerFrame = SampleRate / std::uint32_t(fps);

  Bytes out;
  const std::size_t riff = out.Open("RIFF");
  out.Tag("AVI ");
  const std::size_t header = out.Open("LIST");
  out.Tag("hdrl");
  // Main header fields in order: time per frame, maximum bytes per second (a second of frames plus
  // 2 bytes per audio sample), padding granularity, flags, frames, initial frames, streams, buffer
  // size, width, height and four reserved words.
  const std::size_t main = out.Open("avih");
  out.U32(1000000 / std::uint32_t(fps)); // microseconds per frame
  out.U32(frameBytes * std::uint32_t(fps) + SampleRate * 2);
  out.U32(0);
  out.U32(0x10); // has an index
  out.U32(frameCount);
  out.U32(0);
  out.U32(2); // streams
  out.U32(frameBytes);
  out.U32(std::uint32_t(w));
  out.U32(std::uint32_t(h));
  for (int i = 0; i < 4; ++i) {
    out.U32(0);
  }
  out.Close(main);

  // Stream header: type, handler, flags, priority and language in one zero word, initial frames,
  // then scale and rate (rate / scale units per second), start, length in those units, buffer
  // size, quality, sample size and a 16-bit frame rectangle.
  auto streamHeader = [&](const char(&type)[5], const char(&handler)[5], std::uint32_t scale,
                          std::uint32_t rate, std::uint32_t length, std::uint32_t bufferSize,
                          std::uint32_t sampleSize) {
    const std::size_t at = out.Open("strh");
    out.Tag(type);
    out.Tag(handler);
    out.U32(0);
    out.U32(0);
    out.U32(0);
    out.U32(scale);
    out.U32(rate);
    out.U32(0);
    out.U32(length);
    out.U32(bufferSize);
    out.U32(0xFFFFFFFF); // quality: default
    out.U32(sampleSize);
    out.U16(0);
    out.U16(0);
    out.U16(std::uint32_t(w));
    out.U16(std::uint32_t(h));
    out.Close(at);
  };

  const std::size_t videoList = out.Open("LIST");
  out.Tag("strl");
  streamHeader("vids", "DIB ", 1, std::uint32_t(fps), frameCount, frameBytes, 0);
  const std::size_t videoFormat = out.Open("strf");
  out.U32(40);
  out.U32(std::uint32_t(w));
  out.U32(std::uint32_t(h));
  out.U16(1);
  out.U16(24);
  out.U32(0); // uncompressed
  out.U32(frameBytes);
  for (int i = 0; i < 4; ++i) {
    out.U32(0);
  }
  out.Close(videoFormat);
  out.Close(videoList);

  const std::size_t audioList = out.Open("LIST");
  out.Tag("strl");
  // Audio units are 2-byte samples at 22050 per second; the buffer holds one frame's share of
  // sound.
  streamHeader("auds", "\0\0\0\0", 1, SampleRate, std::uint32_t(samples.size()),
               samplesPerFrame * 2, 2);
  const std::size_t audioFormat = out.Open("strf");
  WaveFormat(out);
  out.U16(0);
  out.Close(audioFormat);
  out.Close(audioList);
  out.Close(header);

  struct IndexEntry {
    bool Video;
    std::uint32_t Offset, Size;
  };
  std::vector<IndexEntry> index;
  const std::size_t movie = out.Open("LIST");
  // idx1 offsets are measured from the "movi" list type; the recorded sizes exclude chunk headers
  // and pad bytes.
  const std::size_t movieStart = out.Size();
  out.Tag("movi");
  for (std::uint32_t f = 0; f < frameCount; ++f) {
    // Frame f's sound chunk holds samples from f × samplesPerFrame up to the next frame's start,
    // and the last frame takes the rest; 66150 samples over 30 frames give 2205 each. The clamps
    // leave frames past a short track without a sound chunk.
    const std::size_t begin =
        std::min<std::size_t>(std::size_t(f) * samplesPerFrame, samples.size());
    const std::size_t end = f + 1 == frameCount
                                ? samples.size()
                                : std::min<std::size_t>(begin + samplesPerFrame, samples.size());
    if (end > begin) {
      const auto pcm = PcmBytes(
          {samples.begin() + std::ptrdiff_t(begin), samples.begin() + std::ptrdiff_t(end)});
      index.push_back({false, std::uint32_t(out.Size() - movieStart), std::uint32_t(pcm.size())});
      const std::size_t chunk = out.Open("01wb");
      out.Raw(pcm);
      out.Close(chunk);
    }
    std::vector<std::uint8_t> pixels(frameBytes);
    for (int y = 0; y < h; ++y) {
      // Image row y goes to DIB row h - 1 - y, and each pixel is stored blue, green, red.
      std::uint8_t* row = pixels.data() + std::size_t(h - 1 - y) * rowBytes; // bottom-up
      for (int x = 0; x < w; ++x) {
        const Rgb& p = frames[f].At(x, y);
        row[x * 3] = Channel(p.B);
        row[x * 3 + 1] = Channel(p.G);
        row[x * 3 + 2] = Channel(p.R);
      }
    }
    index.push_back({true, std::uint32_t(out.Size() - movieStart), frameBytes});
    const std::size_t chunk = out.Open("00db");
    out.Raw(pixels);
    out.Close(chunk);
  }
  out.Close(movie);
  const std::size_t idx = out.Open("idx1");
  for (const IndexEntry& entry : index) {
    out.Tag(entry.Video ? "00db" : "01wb");
    out.U32(0x10); // every frame is a key frame
    out.U32(entry.Offset);
    out.U32(entry.Size);
  }
  out.Close(idx);
  out.Close(riff);
  out.Save(path);
}

// ---------------------------------------------------------------------------------------------
// The pictures

// A fish facing left; `flap` moves the tail between -1 and 1.
Image Fish(double flap) {
  const Rgb orange = {250, 120, 30}, yellow = {255, 210, 60}, white = {250, 250, 245};
  const double tailY = 12 * flap;
  return Keyed(64, 40,
               {Polygon({{44, 20}, {62, 8 + tailY}, {58, 20}, {62, 32 + tailY}}, {230, 90, 20}),
                Polygon({{20, 9}, {34, 2}, {40, 10}}, {240, 100, 25}),
                [=](double x, double y) {
                  const double dx = (x - 27) / 22, dy = (y - 20) / 12;
                  const bool inBody = dx * dx + dy * dy <= 1;
                  const bool stripe = std::fabs(x - 20) < 2 || std::fabs(x - 32) < 2;
                  const Rgb body = Mix(orange, yellow, std::clamp((y - 14) / 14, 0.0, 1.0));
                  return Paint{stripe ? white : body, Inside(inBody)};
                },
                Ellipse(13, 17, 4, 4, white), Ellipse(12, 17, 2, 2, {20, 30, 60})});
}

// A four-pointed sparkle, large or small.
Image Sparkle(bool large) {
  // On an axis, d is the square root of the distance, so d <= reach means up to 10.5 pixels out
  // for the large sparkle, which is the picture's edge, and 6.5 for the small one.
  const double reach = std::sqrt(large ? 10.5 : 6.5);
  return Keyed(21, 21, {[=](double x, double y) {
                 const double d = std::sqrt(std::fabs(x - 10.5)) + std::sqrt(std::fabs(y - 10.5));
                 const double glow = std::clamp(1 - d / reach, 0.0, 1.0);
                 return Paint{Mix({255, 220, 120}, {255, 255, 255}, glow), Inside(d <= reach)};
               }});
}

// A bubble: a thin light ring with a highlight.
Image Bubble() {
  return Keyed(16, 16, {[](double x, double y) {
                 const double d = std::hypot(x - 8, y - 8);
                 const double h = std::hypot(x - 5.5, y - 5.5);
                 if (h < 1.8) {
                   return Paint{{255, 255, 255}, 1};
                 }
                 const Rgb ring = {170, 220, 255};
                 // The highlight is tested first, so it stays solid. The ring between radii 6 and
                 // 7.5 is fully covered and the inside only 0.35, a faint tint over the key.
                 return Paint{ring, Inside(d <= 7.5 && d >= 6) + 0.35 * Inside(d < 6)};
               }});
}

// A spark of a firework in one colour.
Image Spark(Rgb color) {
  return Keyed(
      7, 7, {[=](double x, double y) {
        const double d = std::hypot(x - 3.5, y - 3.5);
        return Paint{Mix({255, 255, 255}, color, std::clamp(d / 2, 0.0, 1.0)), Inside(d <= 3.4)};
      }});
}

// Image `i` of 8 of a turning star whose colour glows from gold to orange and back.
Image StarImage(int i) {
  // Eight steps make a fifth of a turn. A five-pointed star looks the same after 72 degrees, so
  // image 8 would equal image 0 and the loop has no jump.
  const double turn = i * (2 * Pi / 5) / 8;
  const Rgb gold = {255, 215, 40}, orange = {255, 140, 30};
  // (1 - cos) / 2 is 0 at i = 0 and 1 at i = 4, so the colour is orange halfway through the loop.
  const Rgb color = Mix(gold, orange, (1 - std::cos(i * 2 * Pi / 8)) / 2);
  Image image = Keyed(48, 48,
                      {Polygon(StarPoints(24, 24, 22, 9, 5, turn), color),
                       Polygon(StarPoints(24, 24, 11, 4.5, 5, turn), {255, 250, 200})});
  // A GIF holds 256 colours: the soft edges keep a few steps of brightness.
  for (Rgb& p : image.Pixels) {
    // Multiples of 16 keep the distinct colours within WriteGif's limit: 250 becomes 256 and is
    // written as 255, and a faint edge of 7 becomes 0.
    p = {std::round(p.R / 16) * 16, std::round(p.G / 16) * 16, std::round(p.B / 16) * 16};
    // Faint edges that rounded to black become 16, the darkest step, so they stay apart from the
    // black background.
    if (Channel(p.R) == 0 && Channel(p.G) == 0 && Channel(p.B) == 0 && p.R + p.G + p.B > 0) {
      p = {16, 16, 16};
    }
  }
  return image;
}

// A postcard: a sunset over hills and a lake, in a white border.
Image Postcard() {
  constexpr int W = 120, H = 90;
  Image image(W, H);
  const Rgb skyTop = {40, 40, 120}, skyLow = {250, 150, 80};
  // Sky, sun, hills, lake and border are drawn back to front. The sky reaches orange at y 55;
  // below that, t passes 1 and extrapolates, clamped by Channel, and the hills cover nearly all of
  // it.
  Draw(image, [&](double, double y) { return Paint{Mix(skyTop, skyLow, y / 55), 1}; });
  Draw(image, Ellipse(78, 50, 14, 14, {255, 230, 120}));
  Draw(image, [](double x, double y) {
    // Two sine waves make a ridge between about 38 and 58 pixels down, hiding the sun's lower
    // part; below the ridge is hill until the lake starts at 62.
    const double hill = 48 + 6 * std::sin(x / 11) + 4 * std::sin(x / 5 + 1);
    return Paint{{60, 40, 70}, Inside(y >= hill)};
  });
  Draw(image, [&](double x, double y) {
    if (y < 62) {
      return Paint{};
    }
    const double wave = 0.5 + 0.5 * std::sin(x / 3 + y * 1.7);
    return Paint{Mix(Mix(skyLow, skyTop, (y - 62) / 28), {255, 220, 140}, 0.25 * wave), 1};
  });
  Draw(image, [&](double x, double y) {
    const bool border = x < 4 || y < 4 || x > W - 4 || y > H - 4;
    return Paint{{250, 248, 240}, Inside(border)};
  });
  return image;
}

// Frame `i` of a small television: a ball bouncing over colour bars, in a dark bezel.
Image Television(int i, int frames) {
  constexpr int W = 96, H = 72;
  Image image(W, H);
  const Rgb bars[] = {{230, 230, 230}, {230, 230, 40}, {40, 230, 230}, {40, 230, 40},
                      {230, 40, 230},  {230, 40, 40},  {40, 40, 230}};
  Draw(image, [&](double x, double) {
    // Seven 11.5-pixel bars from x 8 fill the 80-pixel screen; the clamp gives the bezel area an
    // end bar, which the bezel later covers.
    return Paint{bars[std::clamp(int((x - 8) / 11.5), 0, 6)], 1};
  });
  const double t = double(i) / frames;
  // t stays below 1, so the frame after the last would equal frame 0 and the clip loops; the ball
  // crosses from x 18 to 78 and back once.
  const double bx = 18 + 60 * (0.5 - 0.5 * std::cos(2 * Pi * t));
  // |sin(3πt)| has three arches, so the ball touches y 56 at t 0, 1/3 and 2/3, where Arpeggio
  // starts its notes.
  const double by = 56 - 40 * std::fabs(std::sin(3 * Pi * t));
  Draw(image, Ellipse(bx, by, 7, 7, {250, 250, 250}));
  Draw(image, Ellipse(bx - 2, by - 2, 3, 3, {255, 255, 255}));
  Draw(image, [&](double x, double y) {
    const bool screen = x >= 8 && x < W - 8 && y >= 7 && y < H - 7;
    return Paint{{45, 45, 55}, Inside(!screen)};
  });
  Draw(image, Ellipse(W - 5, H - 4, 1.5, 1.5, {250, 60, 60}));
  return image;
}

// ---------------------------------------------------------------------------------------------
// The sounds

// A bell-like note: a few partials that fade.
double Bell(double frequency, double t) {
  if (t < 0) {
    return 0;
  }
  // After a 5 ms fade-in, three partials at 1, 2.76 and 5.4 times the frequency, with weights
  // summing to 1, decay by e^-3.5 per second, which leaves about 3% after a second.
  const double attack = std::min(1.0, t / 0.005);
  return attack * std::exp(-3.5 * t) *
         (0.6 * std::sin(2 * Pi * frequency * t) + 0.25 * std::sin(2 * Pi * 2.76 * frequency * t) +
          0.15 * std::sin(2 * Pi * 5.4 * frequency * t));
}

// Three rising notes.
std::vector<double> Chime() {
  std::vector<double> samples(std::size_t(SampleRate * 1.6));
  for (std::size_t n = 0; n < samples.size(); ++n) {
    const double t = double(n) / SampleRate;
    // Notes start 0.18 s apart and overlap; the 0.5 keeps their sum mostly in range, and PcmBytes
    // clamps the rest.
    samples[n] = 0.5 * (Bell(784, t) + Bell(988, t - 0.18) + Bell(1175, t - 0.36));
  }
  return samples;
}

// A soft arpeggio as long as the clip, one note for each bounce of the ball.
std::vector<double> Arpeggio(double seconds) {
  std::vector<double> samples(std::size_t(SampleRate * seconds));
  const double notes[] = {523, 659, 784};
  // Notes start at 0, one third and two thirds of the length: 0, 1 and 2 s for the 3 s clip.
  const double step = seconds / 3;
  for (std::size_t n = 0; n < samples.size(); ++n) {
    const double t = double(n) / SampleRate;
    double s = 0;
    for (int k = 0; k < 3; ++k) {
      s += Bell(notes[k], t - k * step);
    }
    samples[n] = 0.4 * s;
  }
  return samples;
}

void Make(const fs::path& folder) {
  fs::create_directories(folder);
  WriteBmp(Fish(-1), folder / "fish1.bmp");
  WriteBmp(Fish(1), folder / "fish2.bmp");
  WriteBmp(Sparkle(true), folder / "sparkle1.bmp");
  WriteBmp(Sparkle(false), folder / "sparkle2.bmp");
  WriteBmp(Bubble(), folder / "bubble.bmp");
  WriteBmp(Spark({255, 80, 60}), folder / "spark-red.bmp");
  WriteBmp(Spark({120, 255, 90}), folder / "spark-green.bmp");
  WriteBmp(Spark({120, 160, 255}), folder / "spark-blue.bmp");
  WriteJpeg(Postcard(), folder / "postcard.jpg", 90);

  std::vector<Image> star;
  for (int i = 0; i < 8; ++i) {
    star.push_back(StarImage(i));
  }
  WriteGif(star, folder / "star.gif", 8);

  constexpr int ClipFrames = 30, ClipFps = 10;
  std::vector<Image> television;
  for (int i = 0; i < ClipFrames; ++i) {
    television.push_back(Television(i, ClipFrames));
  }
  WriteAvi(television, ClipFps, Arpeggio(double(ClipFrames) / ClipFps), folder / "television.avi");
  WriteWav(Chime(), folder / "chime.wav");
}

} // namespace

int main(int argc, char** argv) {
  // Exit status is 2 for wrong usage, 1 for any exception from Make and 0 on success.
  if (argc != 2) {
    std::cerr << "usage: make_media FOLDER\n";
    return 2;
  }
  try {
    Make(argv[1]);
  } catch (const std::exception& e) {
    std::cerr << "make_media: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
