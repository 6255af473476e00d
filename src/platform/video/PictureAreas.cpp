#include "PictureAreas.h"

#include <cstring>

namespace kinovaly::video_detail {

namespace {

// The weights of BT.601 scaled to the limited range, in units of 2^-15: Y = 16 + 219/255 of
// (0.299 R + 0.587 G + 0.114 B), U and V 128 + 224/255 of the colour differences.
constexpr int Shift = 15;
constexpr int RY = 8414, GY = 16519, BY = 3208;
constexpr int RU = -4857, GU = -9535, BU = 14392;
constexpr int RV = 14392, GV = -12052, BV = -2340;

constexpr int LumaBias = (16 << Shift) + (1 << (Shift - 1));
// The chroma sums four pixels, hence two more bits.
constexpr int ChromaBias = (128 << (Shift + 2)) + (1 << (Shift + 1));

// Written as plain loops over 32-bit pixels so that the compiler turns them into vector code,
// built for AVX2 too and chosen at load time by the processor.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KINOVALY_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KINOVALY_VECTOR_CLONES
#endif

KINOVALY_VECTOR_CLONES
void LumaRow(std::uint8_t* __restrict y, const std::uint32_t* __restrict pixels, int count) {
  for (int i = 0; i < count; ++i) {
    const std::uint32_t p = pixels[i];
    const int b = static_cast<int>(p & 0xFF);
    const int g = static_cast<int>((p >> 8) & 0xFF);
    const int r = static_cast<int>((p >> 16) & 0xFF);
    y[i] = static_cast<std::uint8_t>((RY * r + GY * g + BY * b + LumaBias) >> Shift);
  }
}

// One chroma row from the two picture rows under it, for `count` whole pairs of columns.
KINOVALY_VECTOR_CLONES
void ChromaRow(std::uint8_t* __restrict u, std::uint8_t* __restrict v,
               const std::uint32_t* __restrict top, const std::uint32_t* __restrict bottom,
               int count) {
  for (int i = 0; i < count; ++i) {
    const std::uint32_t a = top[2 * i], b = top[2 * i + 1];
    const std::uint32_t c = bottom[2 * i], d = bottom[2 * i + 1];
    const int blue = static_cast<int>((a & 0xFF) + (b & 0xFF) + (c & 0xFF) + (d & 0xFF));
    const int green = static_cast<int>(((a >> 8) & 0xFF) + ((b >> 8) & 0xFF) + ((c >> 8) & 0xFF) +
                                       ((d >> 8) & 0xFF));
    const int red = static_cast<int>(((a >> 16) & 0xFF) + ((b >> 16) & 0xFF) + ((c >> 16) & 0xFF) +
                                     ((d >> 16) & 0xFF));
    u[i] =
        static_cast<std::uint8_t>((RU * red + GU * green + BU * blue + ChromaBias) >> (Shift + 2));
    v[i] =
        static_cast<std::uint8_t>((RV * red + GV * green + BV * blue + ChromaBias) >> (Shift + 2));
  }
}

const std::uint32_t* Row(const PixelView& picture, int y) {
  return reinterpret_cast<const std::uint32_t*>(picture.Pixels +
                                                static_cast<std::ptrdiff_t>(y) * picture.Stride);
}

template <class T> T* At(T* plane, int stride, int x, int y) {
  return plane + static_cast<std::ptrdiff_t>(y) * stride + x;
}

TRect Clipped(const PixelView& picture, const TRect& area) {
  return IntersectRect(area, {0, 0, picture.Width, picture.Height});
}

} // namespace

void ConvertToYuv420(const PixelView& picture, const TRect& area, const Yuv420Planes& planes) {
  TRect even = Clipped(picture, area);
  if (even.IsEmpty()) {
    return;
  }
  even.Left &= ~1;
  even.Top &= ~1;
  even.Right = std::min(picture.Width, (even.Right + 1) & ~1);
  even.Bottom = std::min(picture.Height, (even.Bottom + 1) & ~1);
  const int width = even.Width();
  const int pairs = width / 2;
  for (int y = even.Top; y < even.Bottom; y += 2) {
    const std::uint32_t* top = Row(picture, y) + even.Left;
    // At an odd bottom edge the last row stands for the missing one, and at an odd right edge
    // the last column likewise.
    const bool lastRow = y + 1 == picture.Height;
    const std::uint32_t* bottom = lastRow ? top : Row(picture, y + 1) + even.Left;
    LumaRow(At(planes.Y, planes.YStride, even.Left, y), top, width);
    if (!lastRow) {
      LumaRow(At(planes.Y, planes.YStride, even.Left, y + 1), bottom, width);
    }
    std::uint8_t* u = At(planes.U, planes.UStride, even.Left / 2, y / 2);
    std::uint8_t* v = At(planes.V, planes.VStride, even.Left / 2, y / 2);
    ChromaRow(u, v, top, bottom, pairs);
    if (width % 2 != 0) {
      const std::uint32_t left[2] = {top[width - 1], top[width - 1]};
      const std::uint32_t right[2] = {bottom[width - 1], bottom[width - 1]};
      ChromaRow(u + pairs, v + pairs, left, right, 1);
    }
  }
}

void CopyArea(const PixelView& picture, const TRect& area, std::uint8_t* to, int stride,
              bool opaque) {
  const TRect part = Clipped(picture, area);
  if (part.IsEmpty()) {
    return;
  }
  for (int y = part.Top; y < part.Bottom; ++y) {
    const std::uint32_t* from = Row(picture, y) + part.Left;
    auto* row = reinterpret_cast<std::uint32_t*>(At(to, stride, 0, y)) + part.Left;
    if (opaque) {
      for (int x = 0; x < part.Width(); ++x) {
        row[x] = from[x] | 0xFF000000u;
      }
    } else {
      std::memcpy(row, from, static_cast<std::size_t>(part.Width()) * 4);
    }
  }
}

std::vector<TRect> AreasToWrite(const PixelView& picture, bool first) {
  const TRect whole{0, 0, picture.Width, picture.Height};
  if (first || !picture.Changed) {
    return {whole};
  }
  const std::int64_t size = std::int64_t{picture.Width} * picture.Height;
  std::int64_t sum = 0;
  std::vector<TRect> areas;
  areas.reserve(picture.Changed->size());
  for (const TRect& area : *picture.Changed) {
    const TRect part = IntersectRect(area, whole);
    if (!part.IsEmpty()) {
      sum += std::int64_t{part.Width()} * part.Height();
      if (sum >= size) {
        return {whole};
      }
      areas.push_back(part);
    }
  }
  return areas;
}

} // namespace kinovaly::video_detail
