// A frame after the first takes only the areas of the picture that changed. Whatever areas
// change (odd sides, single pixels, the picture's edges, overlapping, partly outside, none),
// the result must be what converting the whole picture gives: plane for plane for the YUV
// conversion, and frame for frame in films of every format read back with FFmpeg. The YUV
// conversion itself stays within a step of what swscale made of the pictures before.

#include "platform/video/PictureAreas.h"
#include "platform/video/VideoWriter.h"

#include "DecodedVideo.h"

#include "platform/core/FileStream.h"
#include "support/TestSupport.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>

namespace kinovaly {
namespace {

namespace fs = std::filesystem;
using video_detail::Yuv420Planes;
using Pixels = std::vector<std::uint8_t>;

// A picture of noise, so that any pixel taken from the wrong place shows.
struct NoisePicture {
  int Width, Height;
  Pixels Bytes;
  std::mt19937 Random{7};

  NoisePicture(int width, int height)
      : Width(width), Height(height), Bytes(std::size_t(width) * height * 4) {
    Repaint({0, 0, width, height});
  }
  // New noise in the part of `area` inside the picture; the unused byte stays 0.
  void Repaint(const TRect& area) {
    const TRect part = IntersectRect(area, {0, 0, Width, Height});
    for (int y = part.Top; y < part.Bottom; ++y) {
      for (int x = part.Left; x < part.Right; ++x) {
        for (int c = 0; c < 3; ++c) {
          Bytes[std::size_t(y * Width + x) * 4 + c] = static_cast<std::uint8_t>(Random());
        }
      }
    }
  }
  PixelView View() const { return {Bytes.data(), Width * 4, Width, Height, {}}; }
};

struct Change {
  const char* Name;
  std::vector<TRect> Areas;
};

// Changes in a 64 x 48 picture, one per frame after the first.
const std::vector<Change> Changes = {
    {"odd sides inside", {{13, 7, 30, 21}}},
    {"one pixel at odd coordinates", {{31, 17, 32, 18}}},
    {"one pixel at even coordinates", {{20, 10, 21, 11}}},
    {"on the right and bottom edges", {{51, 37, 64, 48}}},
    {"a wide area on the right edge", {{29, 41, 64, 48}}},
    {"on the left and top edges", {{0, 0, 9, 5}}},
    {"the last column", {{63, 0, 64, 48}}},
    {"two overlapping areas", {{5, 5, 20, 20}, {15, 11, 33, 29}}},
    {"partly outside the picture", {{-5, 40, 7, 60}, {60, -3, 70, 3}}},
    {"nothing", {}},
    {"the whole picture", {{0, 0, 64, 48}}},
};

struct YuvPicture {
  int Width, Height;
  Pixels Y, U, V;

  YuvPicture(int width, int height)
      : Width(width), Height(height), Y(std::size_t(width) * height),
        U(std::size_t((width + 1) / 2) * ((height + 1) / 2)), V(U.size()) {}
  Yuv420Planes Planes() {
    return {Y.data(), Width, U.data(), (Width + 1) / 2, V.data(), (Width + 1) / 2};
  }
};

TEST(ChangedAreas, ConvertingTheChangedAreasGivesTheWholeConversion) {
  struct Size {
    int Width, Height;
    std::vector<Change> Changes;
  };
  const Size sizes[] = {
      {64, 48, Changes},
      {33,
       17,
       {{"odd right and bottom edges", {{20, 9, 33, 17}}},
        {"the last odd column", {{32, 0, 33, 17}}},
        {"the last odd row", {{0, 16, 33, 17}}},
        {"the corner pixel", {{32, 16, 33, 17}}}}},
  };
  for (const Size& size : sizes) {
    NoisePicture picture(size.Width, size.Height);
    YuvPicture kept(size.Width, size.Height);
    video_detail::ConvertToYuv420(picture.View(), {0, 0, size.Width, size.Height}, kept.Planes());
    for (const Change& change : size.Changes) {
      SCOPED_TRACE(std::to_string(size.Width) + "x" + std::to_string(size.Height) + ": " +
                   change.Name);
      for (const TRect& area : change.Areas) {
        picture.Repaint(area);
      }
      for (const TRect& area : change.Areas) {
        video_detail::ConvertToYuv420(picture.View(), area, kept.Planes());
      }
      YuvPicture whole(size.Width, size.Height);
      video_detail::ConvertToYuv420(picture.View(), {0, 0, size.Width, size.Height},
                                    whole.Planes());
      EXPECT_TRUE(kept.Y == whole.Y);
      EXPECT_TRUE(kept.U == whole.U);
      EXPECT_TRUE(kept.V == whole.V);
    }
  }
}

// A picture of one row takes the plain loops (its last row stands for the missing one below
// it); the same row twice, of any width, takes the vector steps where the processor has them,
// narrow rows through one step's room and the last step overlapping the one before. Both must
// give the same values, down to the last pixel written and with nothing written past it.
TEST(ChangedAreas, VectorStepsGiveThePlainLoopsValues) {
  for (int width = 2; width <= 40; width += 2) {
    SCOPED_TRACE("width " + std::to_string(width));
    NoisePicture once(width, 1);
    NoisePicture twice(width, 2);
    std::copy_n(once.Bytes.begin(), width * 4, twice.Bytes.begin());
    std::copy_n(once.Bytes.begin(), width * 4, twice.Bytes.begin() + width * 4);
    // Planes wider than the picture, so that a write past the row shows.
    YuvPicture plain(width + 16, 2), vectors(width + 16, 2);
    video_detail::ConvertToYuv420(once.View(), {0, 0, width, 1}, plain.Planes());
    video_detail::ConvertToYuv420(twice.View(), {0, 0, width, 2}, vectors.Planes());
    const auto row = [](const Pixels& plane, int stride, int y, int count) {
      return Pixels(plane.begin() + y * stride, plane.begin() + y * stride + count);
    };
    const int stride = width + 16, chromaStride = (width + 17) / 2;
    EXPECT_EQ(row(vectors.Y, stride, 0, stride), row(plain.Y, stride, 0, stride));
    EXPECT_EQ(row(vectors.Y, stride, 1, stride), row(plain.Y, stride, 0, stride));
    EXPECT_EQ(vectors.U, plain.U);
    EXPECT_EQ(vectors.V, plain.V);
    EXPECT_EQ(std::count(vectors.Y.begin() + width, vectors.Y.begin() + stride, 0), 16);
    EXPECT_EQ(std::count(vectors.U.begin() + width / 2, vectors.U.begin() + chromaStride, 0),
              chromaStride - width / 2);
  }
}

// The films were made with swscale's conversion (BT.601, limited range) before; the colours
// stay those. Luma within one step, and equal but for rounding in a few pixels; chroma within
// one step where swscale's vertical filter sees one colour per column (on noise its filter
// and the mean of 2 x 2 pixels part ways).
TEST(ChangedAreas, TheConversionKeepsSwscalesColours) {
  constexpr int W = 64, H = 48;
  NoisePicture noise(W, H);
  NoisePicture columns(W, H);
  for (int y = 1; y < H; ++y) {
    std::copy_n(&columns.Bytes[0], W * 4, &columns.Bytes[std::size_t(y) * W * 4]);
  }
  for (const NoisePicture* picture : {&noise, &columns}) {
    YuvPicture ours(W, H), theirs(W, H);
    video_detail::ConvertToYuv420(picture->View(), {0, 0, W, H}, ours.Planes());
    SwsContext* scaler = sws_getContext(W, H, AV_PIX_FMT_BGR0, W, H, AV_PIX_FMT_YUV420P,
                                        SWS_BICUBIC, nullptr, nullptr, nullptr);
    ASSERT_NE(scaler, nullptr);
    const std::uint8_t* in[1] = {picture->Bytes.data()};
    const int inStride[1] = {W * 4};
    const Yuv420Planes planes = theirs.Planes();
    std::uint8_t* out[3] = {planes.Y, planes.U, planes.V};
    const int outStride[3] = {planes.YStride, planes.UStride, planes.VStride};
    sws_scale(scaler, in, inStride, 0, H, out, outStride);
    sws_freeContext(scaler);
    const auto farthest = [](const Pixels& a, const Pixels& b) {
      int most = 0;
      for (std::size_t i = 0; i < a.size(); ++i) {
        most = std::max(most, std::abs(a[i] - b[i]));
      }
      return most;
    };
    EXPECT_LE(farthest(ours.Y, theirs.Y), 1);
    EXPECT_LE(std::inner_product(ours.Y.begin(), ours.Y.end(), theirs.Y.begin(), 0, std::plus<>(),
                                 std::not_equal_to<>()),
              W * H / 100);
    if (picture == &columns) {
      EXPECT_LE(farthest(ours.U, theirs.U), 1);
      EXPECT_LE(farthest(ours.V, theirs.V), 1);
    }
  }
}

// Writes the film of the pictures the changes make, naming the changed areas or not.
fs::path WriteFilm(const fs::path& file, VideoFormat format, bool nameChanges) {
  const auto eachPicture = [&](auto&& use) {
    NoisePicture picture(64, 48);
    use(picture.View());
    for (const Change& change : Changes) {
      for (const TRect& area : change.Areas) {
        picture.Repaint(area);
      }
      PixelView view = picture.View();
      if (nameChanges) {
        view.Changed = change.Areas;
      }
      use(view);
    }
  };
  VideoSettings settings;
  settings.Format = format;
  settings.Width = 64;
  settings.Height = 48;
  settings.Rate = {10, 1};
  if (format == VideoFormat::Gif) {
    GifPalette palette(64, 48);
    eachPicture([&](const PixelView& view) { palette.AddFrame(view); });
    settings.GifColors = palette.Finish();
  }
  FileStream output = FileStream::CreateOrTruncate(file);
  VideoWriter writer(output, settings);
  eachPicture([&](const PixelView& view) { writer.WriteFrame(view); });
  writer.Finish();
  return file;
}

TEST(ChangedAreas, FilmsOfTheChangedAreasEqualFilmsOfWholePictures) {
  const fs::path dir = test::MakeScratchSubdir("changed-areas");
  const struct {
    const char* Extension;
    VideoFormat Format;
  } formats[] = {
      {".mkv", VideoFormat::Matroska},
      {".mp4", VideoFormat::Mp4},
      {".webm", VideoFormat::WebM},
      {".gif", VideoFormat::Gif},
  };
  for (const auto& format : formats) {
    SCOPED_TRACE(format.Extension);
    const test::DecodedVideo whole = test::DecodeVideo(
        WriteFilm(dir / (std::string("whole") + format.Extension), format.Format, false));
    const test::DecodedVideo changed = test::DecodeVideo(
        WriteFilm(dir / (std::string("changed") + format.Extension), format.Format, true));
    ASSERT_EQ(whole.Frames.size(), Changes.size() + 1);
    ASSERT_EQ(changed.Frames.size(), whole.Frames.size());
    for (std::size_t i = 0; i < whole.Frames.size(); ++i) {
      SCOPED_TRACE(i == 0 ? "the first frame" : Changes[i - 1].Name);
      EXPECT_TRUE(changed.Frames[i] == whole.Frames[i]);
    }
  }
  // The lossless film holds the pictures themselves.
  const test::DecodedVideo lossless = test::DecodeVideo(dir / "changed.mkv");
  NoisePicture picture(64, 48);
  EXPECT_TRUE(lossless.Frames.front() == picture.Bytes);
  for (const Change& change : Changes) {
    for (const TRect& area : change.Areas) {
      picture.Repaint(area);
    }
  }
  EXPECT_TRUE(lossless.Frames.back() == picture.Bytes);
}

// A frame of full HD size lies on memory of the writer's own (on huge pages); its planes must
// be where FFmpeg's encoders look for them, and the film must say which colours they hold. Flat
// quarters of four colours and a square that changes: exact in the lossless film, within a few
// steps in the H.264 one.
TEST(ChangedAreas, FullHdFramesKeepTheirPictures) {
  constexpr int W = 1920, H = 1080;
  const std::uint32_t quarters[4] = {0x2040C0, 0xC08020, 0x30B050, 0xE0E0E0};
  const std::uint32_t square = 0x8000A0;
  const TRect squareArea{600, 300, 1000, 700};
  const auto fill = [](Pixels& bytes, const TRect& area, std::uint32_t color) {
    for (int y = area.Top; y < area.Bottom; ++y) {
      for (int x = area.Left; x < area.Right; ++x) {
        const std::size_t at = (std::size_t(y) * W + x) * 4;
        bytes[at] = color & 0xFF;
        bytes[at + 1] = (color >> 8) & 0xFF;
        bytes[at + 2] = (color >> 16) & 0xFF;
      }
    }
  };
  const TRect quarterAreas[4] = {
      {0, 0, W / 2, H / 2}, {W / 2, 0, W, H / 2}, {0, H / 2, W / 2, H}, {W / 2, H / 2, W, H}};
  Pixels first(std::size_t(W) * H * 4);
  for (int i = 0; i < 4; ++i) {
    fill(first, quarterAreas[i], quarters[i]);
  }
  Pixels second = first;
  fill(second, squareArea, square);

  const fs::path dir = test::MakeScratchSubdir("full-hd");
  for (const VideoFormat format : {VideoFormat::Matroska, VideoFormat::Mp4}) {
    const bool lossless = format == VideoFormat::Matroska;
    SCOPED_TRACE(lossless ? "FFV1" : "H.264");
    const fs::path file = dir / (lossless ? "film.mkv" : "film.mp4");
    {
      VideoSettings settings;
      settings.Format = format;
      settings.Width = W;
      settings.Height = H;
      settings.Rate = {10, 1};
      FileStream output = FileStream::CreateOrTruncate(file);
      VideoWriter writer(output, settings);
      writer.WriteFrame({first.data(), W * 4, W, H, {}});
      const std::vector<TRect> changed = {squareArea};
      writer.WriteFrame({second.data(), W * 4, W, H, changed});
      writer.Finish();
    }
    const test::DecodedVideo film = test::DecodeVideo(file);
    ASSERT_EQ(film.Frames.size(), 2u);
    if (lossless) {
      EXPECT_TRUE(film.Frames[0] == first);
      EXPECT_TRUE(film.Frames[1] == second);
      continue;
    }
    // Tagged as what the conversion makes, or players would take BT.709 at this size.
    EXPECT_EQ(film.ColorMatrix, "smpte170m");
    EXPECT_EQ(film.ColorRange, "tv");
    const auto near = [&](int frame, int x, int y, std::uint32_t color) {
      const std::uint8_t* pixel = &film.Frames[frame][(std::size_t(y) * W + x) * 4];
      for (int c = 0; c < 3; ++c) {
        const int expected = static_cast<int>((color >> (8 * c)) & 0xFF);
        EXPECT_NEAR(pixel[c], expected, 6) << "frame " << frame << " at " << x << "," << y;
      }
    };
    for (int i = 0; i < 4; ++i) {
      const TRect& area = quarterAreas[i];
      const int x = (area.Left + area.Right) / 2 + (i % 2 == 0 ? -300 : 300);
      const int y = (area.Top + area.Bottom) / 2 + (i < 2 ? -150 : 150);
      near(0, x, y, quarters[i]);
      near(1, x, y, quarters[i]);
    }
    near(0, 800, 500, quarters[0]);
    near(1, 800, 500, square);
  }
}

} // namespace
} // namespace kinovaly
