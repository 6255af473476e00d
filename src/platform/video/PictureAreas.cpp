#include "PictureAreas.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KINOVALY_HAS_AVX2_PATH 1
#endif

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

#ifdef KINOVALY_HAS_AVX2_PATH
// The same sums 16 pixels at a time. A pixel's bytes widen to 16 bits and meet the weights in
// pairs (blue and green, red and the unused byte), whose two sums add up per pixel; the
// chroma adds the two rows first and the two columns last. Exact integer sums, so the values
// are those of the loops above.

__attribute__((target("avx2"))) inline __m256i Weights(int blue, int green, int red) {
  return _mm256_setr_epi16(blue, green, red, 0, blue, green, red, 0, blue, green, red, 0, blue,
                           green, red, 0);
}

__attribute__((target("avx2"))) inline __m256i Load8(const std::uint32_t* pixels) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
}

// The weighted sums of 8 pixels, in the order of the pixels within each 128-bit half.
__attribute__((target("avx2"))) inline __m256i WeightedPixels(__m256i pixels, __m256i weights) {
  const __m256i zero = _mm256_setzero_si256();
  return _mm256_hadd_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi8(pixels, zero), weights),
                           _mm256_madd_epi16(_mm256_unpackhi_epi8(pixels, zero), weights));
}

__attribute__((target("avx2"))) inline void StoreLuma16(std::uint8_t* y, __m256i first,
                                                        __m256i second) {
  const __m256i bias = _mm256_set1_epi32(LumaBias);
  first = _mm256_srai_epi32(_mm256_add_epi32(first, bias), Shift);
  second = _mm256_srai_epi32(_mm256_add_epi32(second, bias), Shift);
  const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(first, second), 0xD8);
  const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(y), _mm256_castsi256_si128(bytes));
}

// The weighted sums of 8 pixels with the pixels under them, as WeightedPixels orders them.
__attribute__((target("avx2"))) inline __m256i WeightedColumns(__m256i top, __m256i bottom,
                                                               __m256i weights) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low =
      _mm256_add_epi16(_mm256_unpacklo_epi8(top, zero), _mm256_unpacklo_epi8(bottom, zero));
  const __m256i high =
      _mm256_add_epi16(_mm256_unpackhi_epi8(top, zero), _mm256_unpackhi_epi8(bottom, zero));
  return _mm256_hadd_epi32(_mm256_madd_epi16(low, weights), _mm256_madd_epi16(high, weights));
}

// The 8 chroma values under 16 pixels of two rows, in order.
__attribute__((target("avx2"))) inline __m256i Chroma8(__m256i top0, __m256i top1, __m256i bottom0,
                                                       __m256i bottom1, __m256i weights) {
  const __m256i sums =
      _mm256_permute4x64_epi64(_mm256_hadd_epi32(WeightedColumns(top0, bottom0, weights),
                                                 WeightedColumns(top1, bottom1, weights)),
                               0xD8);
  return _mm256_srai_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32(ChromaBias)), Shift + 2);
}

__attribute__((target("avx2"))) inline void StoreChroma8(std::uint8_t* to, __m256i values) {
  const __m256i words = _mm256_packs_epi32(values, values);
  const __m256i bytes = _mm256_packus_epi16(words, words);
  const auto low = static_cast<std::uint32_t>(_mm256_extract_epi32(bytes, 0));
  const auto high = static_cast<std::uint32_t>(_mm256_extract_epi32(bytes, 4));
  std::memcpy(to, &low, 4);
  std::memcpy(to + 4, &high, 4);
}

// Two whole rows of `width` pixels, an even number from 16: their luma and the chroma under
// them. Where the width is no multiple of 16 the last step overlaps the one before it and
// writes the same values again.
__attribute__((target("avx2"))) void RowPairAvx2(std::uint8_t* yTop, std::uint8_t* yBottom,
                                                 std::uint8_t* u, std::uint8_t* v,
                                                 const std::uint32_t* top,
                                                 const std::uint32_t* bottom, int width) {
  const __m256i luma = Weights(BY, GY, RY);
  const __m256i blueDifference = Weights(BU, GU, RU);
  const __m256i redDifference = Weights(BV, GV, RV);
  for (int x = 0;; x += 16) {
    x = std::min(x, width - 16);
    const __m256i top0 = Load8(top + x), top1 = Load8(top + x + 8);
    const __m256i bottom0 = Load8(bottom + x), bottom1 = Load8(bottom + x + 8);
    StoreLuma16(yTop + x, WeightedPixels(top0, luma), WeightedPixels(top1, luma));
    StoreLuma16(yBottom + x, WeightedPixels(bottom0, luma), WeightedPixels(bottom1, luma));
    StoreChroma8(u + x / 2, Chroma8(top0, top1, bottom0, bottom1, blueDifference));
    StoreChroma8(v + x / 2, Chroma8(top0, top1, bottom0, bottom1, redDifference));
    if (x + 16 == width) {
      return;
    }
  }
}

// Rows narrower than one step of 16 pixels (a small sprite, a point of a Scatter step; most of
// a tick's areas) go through one step's room: copying them in and out costs less than the
// plain loops.
__attribute__((target("avx2"))) void NarrowRowPairAvx2(std::uint8_t* yTop, std::uint8_t* yBottom,
                                                       std::uint8_t* u, std::uint8_t* v,
                                                       const std::uint32_t* top,
                                                       const std::uint32_t* bottom, int width) {
  std::uint32_t topStep[16] = {}, bottomStep[16] = {};
  std::uint8_t yTopStep[16], yBottomStep[16], uStep[8], vStep[8];
  const auto bytes = static_cast<std::size_t>(width);
  std::memcpy(topStep, top, bytes * 4);
  std::memcpy(bottomStep, bottom, bytes * 4);
  RowPairAvx2(yTopStep, yBottomStep, uStep, vStep, topStep, bottomStep, 16);
  std::memcpy(yTop, yTopStep, bytes);
  std::memcpy(yBottom, yBottomStep, bytes);
  std::memcpy(u, uStep, bytes / 2);
  std::memcpy(v, vStep, bytes / 2);
}

// Converts a pair of rows of `width` pixels, an even number from 2, as RowPairAvx2 does where
// the processor has AVX2; false otherwise.
bool RowPairInVectors(std::uint8_t* yTop, std::uint8_t* yBottom, std::uint8_t* u, std::uint8_t* v,
                      const std::uint32_t* top, const std::uint32_t* bottom, int width) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (!avx2) {
    return false;
  }
  if (width >= 16) {
    RowPairAvx2(yTop, yBottom, u, v, top, bottom, width);
  } else {
    NarrowRowPairAvx2(yTop, yBottom, u, v, top, bottom, width);
  }
  return true;
}
#else
bool RowPairInVectors(std::uint8_t*, std::uint8_t*, std::uint8_t*, std::uint8_t*,
                      const std::uint32_t*, const std::uint32_t*, int) {
  return false;
}
#endif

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
  const int whole = pairs * 2; // the columns that come in pairs
  for (int y = even.Top; y < even.Bottom; y += 2) {
    const std::uint32_t* top = Row(picture, y) + even.Left;
    // At an odd bottom edge the last row stands for the missing one, and at an odd right edge
    // the last column likewise.
    const bool lastRow = y + 1 == picture.Height;
    const std::uint32_t* bottom = lastRow ? top : Row(picture, y + 1) + even.Left;
    std::uint8_t* yTop = At(planes.Y, planes.YStride, even.Left, y);
    std::uint8_t* yBottom = lastRow ? nullptr : At(planes.Y, planes.YStride, even.Left, y + 1);
    std::uint8_t* u = At(planes.U, planes.UStride, even.Left / 2, y / 2);
    std::uint8_t* v = At(planes.V, planes.VStride, even.Left / 2, y / 2);
    if (lastRow || whole == 0 || !RowPairInVectors(yTop, yBottom, u, v, top, bottom, whole)) {
      LumaRow(yTop, top, whole);
      if (yBottom != nullptr) {
        LumaRow(yBottom, bottom, whole);
      }
      ChromaRow(u, v, top, bottom, pairs);
    }
    if (width % 2 != 0) {
      LumaRow(yTop + whole, top + whole, 1);
      if (yBottom != nullptr) {
        LumaRow(yBottom + whole, bottom + whole, 1);
      }
      const std::uint32_t left[2] = {top[whole], top[whole]};
      const std::uint32_t right[2] = {bottom[whole], bottom[whole]};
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
