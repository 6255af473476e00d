// Pixel transfer between bitmaps.
//
// Every copy works row by row. The common case, 32-bit pixels on both sides, copies the raw
// values directly (a memory copy per row, a compare per pixel with a key colour). Other pairs
// unpack a row of raw values, turn them into colours through the source's palette, into the
// target's raw values (nearest palette entry for an indexed target) and pack them again.
#include "Transfer.h"

#include "Canvas.h"
#include "PixelOps.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace kinovaly::detail {

namespace {

bool Is32(TPixelFormat format) { return format == pfDevice || format == pf32bit; }

// Remembers the nearest palette entry of colours seen before; a picture has few colours
// compared with its pixels.
class NearestCache {
public:
  explicit NearestCache(const Palette& palette) : palette_(palette) {}

  std::uint32_t IndexOf(std::uint32_t pixel) {
    if (entries_.empty()) {
      entries_.assign(4096, 0); // made on first use: most copies never map colours
    }
    const std::uint64_t tag = (pixel & 0xFFFFFF) | 0x1000000; // never 0, unlike a free slot
    std::uint64_t& entry = entries_[((pixel * 2654435761u) >> 20) & 0xFFF];
    if ((entry >> 32) != tag) {
      const auto index =
          static_cast<std::uint32_t>(NearestPaletteIndex(palette_, RGBFromPixel(pixel)));
      entry = (tag << 32) | index;
    }
    return static_cast<std::uint32_t>(entry & 0xFF);
  }

private:
  const Palette& palette_;
  std::vector<std::uint64_t> entries_;
};

// Turns raw values of the source format into raw values of the target format.
class RowConverter {
public:
  RowConverter(const Bitmap& source, const Bitmap& target, bool keepIndexes)
      : sourceIndexed_(IsIndexed(source.Format())), targetIndexed_(IsIndexed(target.Format())),
        nearest_(target.ColorTable()) {
    const TPixelFormat s = source.Format();
    const TPixelFormat t = target.Format();
    if (Is32(s) && Is32(t)) {
      direct_ = true;
    } else if (s == t) {
      direct_ = !sourceIndexed_ || keepIndexes || source.ColorTable() == target.ColorTable();
    }
    if (sourceIndexed_) {
      lookup_.fill(0);
      const Palette& palette = source.ColorTable();
      for (std::size_t i = 0; i < palette.size() && i < lookup_.size(); ++i) {
        lookup_[i] = PixelFromRGB(palette[i]);
      }
    }
  }

  // Raw values carry over unchanged.
  bool Direct() const { return direct_; }

  // Source raw values to colours (0x00RRGGBB), in place.
  void ToColors(std::uint32_t* values, int count) const {
    if (sourceIndexed_) {
      for (int i = 0; i < count; ++i) {
        values[i] = lookup_[values[i] & 0xFF];
      }
    }
  }

  // Colours to target raw values, in place.
  void ToTarget(std::uint32_t* values, int count) {
    if (targetIndexed_) {
      for (int i = 0; i < count; ++i) {
        values[i] = nearest_.IndexOf(values[i]);
      }
    }
  }

  void Convert(std::uint32_t* values, int count) {
    if (!direct_) {
      ToColors(values, count);
      ToTarget(values, count);
    }
  }

private:
  bool direct_ = false;
  bool sourceIndexed_;
  bool targetIndexed_;
  std::array<std::uint32_t, 256> lookup_; // filled for indexed sources only
  NearestCache nearest_;
};

// The part of row y (already within the bitmap) that the canvas's clip region lets through;
// without a clip region that is the whole span, with no call.
inline bool ClipSpan(const Canvas& canvas, bool clipped, int y, int& left, int& right) {
  return !clipped || canvas.ClipRow(y, left, right);
}

// Copies 32-bit pixels except those equal to the key. Written as a select rather than a
// branch so that the compiler turns it into vector blends, built for AVX2 too and chosen at
// load time by the processor; the two rows must not overlap.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx512f", "avx2", "default")))
#endif
void CopyKeyed32(std::uint32_t* __restrict to, const std::uint32_t* __restrict from, int count,
                 std::uint32_t key) {
  for (int i = 0; i < count; ++i) {
    const std::uint32_t pixel = from[i];
    to[i] = pixel == key ? to[i] : pixel;
  }
}

// out[i] = in[columns[i]]: one row of a stretch between 32-bit bitmaps.
void Gather32(std::uint32_t* __restrict out, const std::uint32_t* __restrict in,
              const int* __restrict columns, int count) {
  for (int i = 0; i < count; ++i) {
    out[i] = in[columns[i]];
  }
}

std::uint32_t* Row32(Bitmap& bitmap, int y) {
  return reinterpret_cast<std::uint32_t*>(bitmap.ScanLine(y));
}
const std::uint32_t* Row32(const Bitmap& bitmap, int y) {
  return reinterpret_cast<const std::uint32_t*>(bitmap.ScanLine(y));
}

// Writes `count` source raw values (already unpacked) to the target row at x: converted, and
// with pixels of the key colour left out when keyed.
void WriteConverted(std::uint8_t* row, int x, int count, std::vector<std::uint32_t>& raw,
                    std::vector<std::uint32_t>& colors, RowConverter& converter,
                    const PixelOps& targetOps, const TransferRule& rule, std::uint32_t keyPixel) {
  if (!rule.keyed) {
    converter.Convert(raw.data(), count);
    targetOps.Pack(row, x, count, raw.data());
    return;
  }
  colors.assign(raw.begin(), raw.begin() + count);
  converter.ToColors(colors.data(), count);
  if (!converter.Direct()) {
    std::copy(colors.begin(), colors.begin() + count, raw.begin());
    converter.ToTarget(raw.data(), count);
  }
  for (int i = 0; i < count; ++i) {
    if (colors[static_cast<std::size_t>(i)] != keyPixel) {
      targetOps.Set(row, x + i, raw[static_cast<std::size_t>(i)]);
    }
  }
}

} // namespace

void CopyBlock(Canvas& canvas, int x, int y, int width, int height, const Bitmap& source,
               int sourceX, int sourceY, const TransferRule& rule) {
  Bitmap& target = canvas.Target();
  if (width <= 0 || height <= 0 || target.Empty() || source.Empty()) {
    return;
  }
  // Clip the block to the source in 64 bits, since positions come from callers unchecked.
  std::int64_t tx = x, ty = y, sx = sourceX, sy = sourceY, w = width, h = height;
  if (sx < 0) {
    tx -= sx;
    w += sx;
    sx = 0;
  }
  if (sy < 0) {
    ty -= sy;
    h += sy;
    sy = 0;
  }
  w = std::min<std::int64_t>(w, source.Width() - sx);
  h = std::min<std::int64_t>(h, source.Height() - sy);
  // Then to the target's rows; columns are clipped per row with the clip region.
  const std::int64_t firstRow = std::max<std::int64_t>(ty, 0);
  const std::int64_t endRow = std::min<std::int64_t>(ty + h, target.Height());
  if (w <= 0 || firstRow >= endRow || tx >= target.Width() || tx + w <= 0) {
    return;
  }
  const int spanLeft = static_cast<int>(std::max<std::int64_t>(tx, 0));
  const int spanRight = static_cast<int>(std::min<std::int64_t>(tx + w, target.Width()));
  canvas.NoteTouched({spanLeft, static_cast<int>(firstRow), spanRight, static_cast<int>(endRow)});

  const bool both32 = Is32(source.Format()) && Is32(target.Format());
  // Rows run upwards when a bitmap copies onto itself further down, so that no row is
  // overwritten before it is read; within a row the copies allow overlap.
  const bool upwards = &source == &target && ty > sy;
  const bool clipped = canvas.ClipRegion().has_value();
  auto rowAt = [&](std::int64_t i) { return upwards ? endRow - 1 - (i - firstRow) : i; };

  if (both32 && !rule.keyed && !clipped && &source != &target) {
    // The common case: whole rows of raw pixels between two bitmaps.
    const auto bytes = static_cast<std::size_t>(spanRight - spanLeft) * 4;
    const std::uint8_t* from =
        source.ScanLine(static_cast<int>(sy + (firstRow - ty))) + 4 * (sx + (spanLeft - tx));
    std::uint8_t* to = target.ScanLine(static_cast<int>(firstRow)) + 4 * spanLeft;
    for (std::int64_t row = firstRow; row < endRow; ++row) {
      std::memcpy(to, from, bytes);
      from += source.Stride();
      to += target.Stride();
    }
    return;
  }
  if (both32 && !rule.keyed) {
    for (std::int64_t i = firstRow; i < endRow; ++i) {
      const std::int64_t row = rowAt(i);
      int left = spanLeft;
      int right = spanRight;
      if (ClipSpan(canvas, clipped, static_cast<int>(row), left, right)) {
        std::memmove(target.ScanLine(static_cast<int>(row)) + 4 * left,
                     source.ScanLine(static_cast<int>(sy + (row - ty))) + 4 * (sx + (left - tx)),
                     static_cast<std::size_t>(right - left) * 4);
      }
    }
    return;
  }

  const PixelOps& sourceOps = OpsFor(source.Format());
  const PixelOps& targetOps = OpsFor(target.Format());
  RowConverter converter(source, target, rule.keepIndexes);
  const std::uint32_t keyPixel = PixelFromRGB(ColorToRGB(rule.key));
  std::vector<std::uint32_t> raw;
  std::vector<std::uint32_t> colors;

  for (std::int64_t i = firstRow; i < endRow; ++i) {
    const std::int64_t row = rowAt(i);
    int left = spanLeft;
    int right = spanRight;
    const int targetY = static_cast<int>(row);
    if (!ClipSpan(canvas, clipped, targetY, left, right)) {
      continue;
    }
    const int count = right - left;
    const int fromX = static_cast<int>(sx + (left - tx));
    const int fromY = static_cast<int>(sy + (row - ty));
    if (both32 && rule.keyed && &source != &target) {
      CopyKeyed32(Row32(target, targetY) + left, Row32(source, fromY) + fromX, count, keyPixel);
    } else if (converter.Direct() && !rule.keyed) {
      targetOps.Copy(target.ScanLine(targetY), left, source.ScanLine(fromY), fromX, count);
    } else {
      raw.resize(static_cast<std::size_t>(count));
      sourceOps.Unpack(source.ScanLine(fromY), fromX, count, raw.data());
      WriteConverted(target.ScanLine(targetY), left, count, raw, colors, converter, targetOps, rule,
                     keyPixel);
    }
  }
}

void StretchBlock(Canvas& canvas, const TRect& destRect, const Bitmap& source,
                  const TRect& sourceRect, const TransferRule& rule) {
  Bitmap& target = canvas.Target();
  const std::int64_t destWidth = std::int64_t{destRect.Right} - destRect.Left;
  const std::int64_t destHeight = std::int64_t{destRect.Bottom} - destRect.Top;
  const std::int64_t sourceWidth = std::int64_t{sourceRect.Right} - sourceRect.Left;
  const std::int64_t sourceHeight = std::int64_t{sourceRect.Bottom} - sourceRect.Top;
  if (destWidth <= 0 || destHeight <= 0 || sourceWidth <= 0 || sourceHeight <= 0 ||
      target.Empty() || source.Empty()) {
    return;
  }
  const int visibleLeft = static_cast<int>(std::max<std::int64_t>(destRect.Left, 0));
  const int visibleRight =
      static_cast<int>(std::min<std::int64_t>(destRect.Left + destWidth, target.Width()));
  const int visibleTop = static_cast<int>(std::max<std::int64_t>(destRect.Top, 0));
  const int visibleBottom =
      static_cast<int>(std::min<std::int64_t>(destRect.Top + destHeight, target.Height()));
  if (visibleLeft >= visibleRight || visibleTop >= visibleBottom) {
    return;
  }
  canvas.NoteTouched({visibleLeft, visibleTop, visibleRight, visibleBottom});

  // Source column of every visible target column; -1 where it lies outside the source.
  std::vector<int> columns(static_cast<std::size_t>(visibleRight - visibleLeft));
  bool allColumnsInside = true;
  for (int x = visibleLeft; x < visibleRight; ++x) {
    const std::int64_t i = x - std::int64_t{destRect.Left};
    const std::int64_t from = sourceRect.Left + (2 * i + 1) * sourceWidth / (2 * destWidth);
    const bool inside = from >= 0 && from < source.Width();
    allColumnsInside = allColumnsInside && inside;
    columns[static_cast<std::size_t>(x - visibleLeft)] = inside ? static_cast<int>(from) : -1;
  }

  const PixelOps& sourceOps = OpsFor(source.Format());
  const PixelOps& targetOps = OpsFor(target.Format());
  RowConverter converter(source, target, rule.keepIndexes);
  const bool both32 = Is32(source.Format()) && Is32(target.Format());
  const std::uint32_t keyPixel = PixelFromRGB(ColorToRGB(rule.key));
  std::vector<std::uint32_t> raw;
  std::vector<std::uint32_t> colors;
  // The last row written from a full set of columns, to repeat it when the next row shows
  // the same source row over the same span.
  int lastRow = -1, lastFrom = -1, lastLeft = 0, lastRight = 0;
  const bool clipped = canvas.ClipRegion().has_value();

  for (int y = visibleTop; y < visibleBottom; ++y) {
    const std::int64_t j = y - std::int64_t{destRect.Top};
    const std::int64_t fromY = sourceRect.Top + (2 * j + 1) * sourceHeight / (2 * destHeight);
    int left = visibleLeft;
    int right = visibleRight;
    if (fromY < 0 || fromY >= source.Height() || !ClipSpan(canvas, clipped, y, left, right)) {
      continue;
    }
    const int* map = columns.data() + (left - visibleLeft);
    const int count = right - left;
    const std::uint8_t* from = source.ScanLine(static_cast<int>(fromY));
    std::uint8_t* to = target.ScanLine(y);
    if (both32) {
      if (!rule.keyed && lastRow >= 0 && lastFrom == fromY && lastLeft == left &&
          lastRight == right) {
        std::memcpy(to + 4 * left, target.ScanLine(lastRow) + 4 * left,
                    static_cast<std::size_t>(count) * 4);
        continue;
      }
      const auto* in = reinterpret_cast<const std::uint32_t*>(from);
      auto* out = reinterpret_cast<std::uint32_t*>(to) + left;
      if (rule.keyed) {
        for (int i = 0; i < count; ++i) {
          if (map[i] >= 0 && in[map[i]] != keyPixel) {
            out[i] = in[map[i]];
          }
        }
      } else if (allColumnsInside) {
        Gather32(out, in, map, count);
        lastRow = y;
        lastFrom = static_cast<int>(fromY);
        lastLeft = left;
        lastRight = right;
      } else {
        for (int i = 0; i < count; ++i) {
          if (map[i] >= 0) {
            out[i] = in[map[i]];
          }
        }
      }
      continue;
    }
    // Other formats: gather the source raw values, convert, and write the pixels whose
    // source exists (and is not the key colour).
    raw.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      raw[static_cast<std::size_t>(i)] = map[i] >= 0 ? sourceOps.Get(from, map[i]) : 0;
    }
    if (allColumnsInside) {
      WriteConverted(to, left, count, raw, colors, converter, targetOps, rule, keyPixel);
      continue;
    }
    for (int i = 0; i < count; ++i) {
      if (map[i] >= 0) {
        std::uint32_t one = raw[static_cast<std::size_t>(i)];
        std::uint32_t color = one;
        converter.ToColors(&color, 1);
        if (rule.keyed && color == keyPixel) {
          continue;
        }
        converter.Convert(&one, 1);
        targetOps.Set(to, left + i, one);
      }
    }
  }
}

} // namespace kinovaly::detail
