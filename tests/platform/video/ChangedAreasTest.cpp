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

} // namespace
} // namespace kinovaly
