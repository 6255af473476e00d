/*
 * Keeps a bitmap's image as one pixel buffer with its width, height, stride, format, colour table
 * and logical palette, and keeps these consistent as the image changes. Every image change ends in
 * ImageChanged, which sets the modified mark and resets the handle of the canvas that GetCanvas
 * makes on first use. SetImage replaces the whole image at once. The stream, packed DIB, clipboard
 * and file loaders decode to a DibImage and hand it to SetImage, and SetPixelFormat builds a
 * converted bitmap through it and then takes its storage. AllocatePixels checks MaxBitmapSide and
 * MaxBitmapBytes before any memory is taken.
 */
#include "Bitmap.h"

#include "BmpFormat.h"
#include "Canvas.h"
#include "GraphicsErrors.h"
#include "PixelOps.h"
#include "Transfer.h"
#include "platform/core/FileStream.h"
#include "platform/core/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace kinovaly {

// pfDevice and pf32bit both store 32 bits per pixel; leaving the switch gives 32 for them.
int BitsPerPixel(TPixelFormat format) {
  switch (format) {
  case pf1bit: return 1;
  case pf4bit: return 4;
  case pf8bit: return 8;
  case pf24bit: return 24;
  case pfDevice:
  case pf32bit: break;
  }
  return 32;
}

bool IsIndexed(TPixelFormat format) { return BitsPerPixel(format) <= 8; }

// The bit count is computed in 64 bits and rounded up to whole 32-bit words. Width 10 at 1 bit is
// 10 bits, (10+31)/32 = 1 word, 4 bytes; width 3 at 24 bits is 72 bits, 3 words, 12 bytes.
int Bitmap::StrideFor(int width, TPixelFormat format) {
  const std::int64_t bits = std::int64_t{width} * BitsPerPixel(format);
  return static_cast<int>((bits + 31) / 32 * 4);
}

namespace {

// Storage for a picture, after checking it against the layer's limits.
PixelBuffer AllocatePixels(int width, int height, TPixelFormat format) {
  // The byte limit is compared in 64 bits, so the product of stride and height cannot overflow
  // before the test.
  if (width > MaxBitmapSide || height > MaxBitmapSide ||
      std::int64_t{Bitmap::StrideFor(width, format)} * height > MaxBitmapBytes) {
    throw EOutOfResources("Out of system resources: a bitmap of " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels is too large");
  }
  // The buffer counts 32-bit units: the stride is a multiple of 4, so stride/4 × height units hold
  // every row exactly.
  return PixelBuffer(static_cast<std::size_t>(Bitmap::StrideFor(width, format) / 4) *
                     static_cast<std::size_t>(height));
}

} // namespace

Bitmap::Bitmap() = default;

Bitmap::Bitmap(int width, int height, TPixelFormat format) {
  format_ = format;
  // An indexed bitmap needs its colour table before SetSize, which looks up the entry nearest
  // white in it.
  if (IsIndexed(format)) {
    colorTable_ = DefaultPalette(BitsPerPixel(format));
  }
  SetSize(width, height);
}

Bitmap::~Bitmap() = default;

Canvas& Bitmap::GetCanvas() {
  if (!canvas_) {
    canvas_ = std::make_unique<Canvas>(*this);
  }
  return *canvas_;
}

void Bitmap::ImageChanged() {
  modified_ = true;
  if (canvas_) {
    canvas_->ResetHandle();
  }
}

void Bitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // When the clamped sizes equal the current ones, the image and its modified mark stay untouched.
  if (width == width_ && height == height_) {
    return;
  }
  // Allocating before any member changes means an EOutOfResources leaves the bitmap as it was.
  PixelBuffer pixels = AllocatePixels(width, height, format_);
  const int stride = StrideFor(width, format_);
  const detail::PixelOps& ops = detail::OpsFor(format_);
  std::uint32_t white = PixelFromRGB(clWhite);
  if (IsIndexed(format_)) {
    // Indexed formats fill with the index of the table entry nearest white, not with a colour
    // value.
    white = static_cast<std::uint32_t>(NearestPaletteIndex(colorTable_, clWhite));
  }
  auto* bytes = reinterpret_cast<std::uint8_t*>(pixels.Data());
  const int keepWidth = std::min(width, width_);
  const int keepHeight = std::min(height, height_);
  // The rows below the kept ones are all white: the first is filled pixel by pixel and the
  // others copied from it, padding (zero) included.
  const std::uint8_t* whiteRow = nullptr;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bytes + static_cast<std::ptrdiff_t>(y) * stride;
    // Rows below keepHeight keep nothing. Growing 2×2 to 4×3 copies 2 pixels in rows 0 and 1,
    // fills their pixels 2..3 white, and fills row 2 entirely.
    const int kept = y < keepHeight ? keepWidth : 0;
    if (kept > 0) {
      // Reads the old row through ScanLine while pixels_ still holds the old buffer; the members
      // are replaced only after the loop.
      ops.Copy(row, 0, ScanLine(y), 0, kept);
    }
    if (kept == 0 && whiteRow != nullptr) {
      std::memcpy(row, whiteRow, static_cast<std::size_t>(stride));
    } else if (kept < width) {
      ops.Fill(row, kept, width - kept, white);
      if (kept == 0) {
        whiteRow = row;
      }
    }
  }
  width_ = width;
  height_ = height;
  stride_ = stride;
  pixels_ = std::move(pixels);
  ImageChanged();
}

namespace {

// A palette trimmed to what a format's colour table holds (up to 256 entries otherwise).
Palette Trimmed(Palette palette, TPixelFormat format) {
  // Non-indexed formats, including pfDevice used for the logical palette, keep up to
  // MaxPaletteEntries.
  const std::size_t limit =
      IsIndexed(format) ? std::size_t{1} << BitsPerPixel(format) : MaxPaletteEntries;
  if (palette.size() > limit) {
    palette.resize(limit);
  }
  for (TColor& entry : palette) {
    // Masking the top byte makes every entry a plain 0x00BBGGRR colour.
    entry &= 0xFFFFFF;
  }
  return palette;
}

} // namespace

void Bitmap::SetPixelFormat(TPixelFormat format) {
  if (format == format_) {
    return;
  }
  Palette table;
  if (IsIndexed(format)) {
    const std::size_t limit = std::size_t{1} << BitsPerPixel(format);
    // Takes the first of logical palette, old colour table or default table whose size fits
    // 2^depth. An 8-bit bitmap with a 256-entry palette switching to pf4bit (limit 16) skips that
    // palette.
    if (!palette_.empty() && palette_.size() <= limit) {
      table = palette_;
    } else if (!colorTable_.empty() && colorTable_.size() <= limit) {
      table = colorTable_;
    } else {
      table = DefaultPalette(BitsPerPixel(format));
    }
  }
  if (BitsPerPixel(format) == BitsPerPixel(format_) || Empty()) {
    // Same storage (pfDevice and pf32bit) or no pixels: nothing to convert.
    format_ = format;
    colorTable_ = std::move(table);
    // The stride is recomputed because an empty bitmap of nonzero width has a different row size
    // at the new depth.
    stride_ = StrideFor(width_, format_);
    ImageChanged();
    return;
  }
  // Builds the new image in a temporary bitmap and copies this one's pixels onto it with
  // CopyBlock, then takes over its storage.
  Bitmap converted;
  converted.SetImage(width_, height_, format, AllocatePixels(width_, height_, format),
                     std::move(table));
  detail::CopyBlock(converted.GetCanvas(), 0, 0, width_, height_, *this, 0, 0, {});
  format_ = format;
  // Only the storage and the table come from the temporary; the logical palette and transparency
  // settings stay this bitmap's own.
  stride_ = converted.stride_;
  pixels_ = std::move(converted.pixels_);
  colorTable_ = std::move(converted.colorTable_);
  ImageChanged();
}

void Bitmap::SetPalette(Palette palette) {
  if (palette.empty()) {
    ClearPalette();
    return;
  }
  // Trimming for pfDevice keeps up to MaxPaletteEntries and masks each colour; an indexed bitmap
  // then takes the first 2^depth entries as its table.
  palette_ = Trimmed(std::move(palette), pfDevice);
  if (IsIndexed(format_)) {
    colorTable_ = Trimmed(palette_, format_);
  }
  paletteModified_ = true;
  ImageChanged();
}

void Bitmap::ClearPalette() {
  palette_.clear();
  paletteModified_ = true;
  ImageChanged();
}

TColor Bitmap::TransparentColor() const {
  if (transparentMode_ == tmFixed) {
    return ColorToRGB(transparentColor_);
  }
  if (Empty()) {
    return clDefault;
  }
  // Rows are stored top-down, so the bottom-left pixel is in row height_ - 1.
  return ColorAt(0, height_ - 1);
}

TColor Bitmap::ColorAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    return CLR_INVALID;
  }
  const std::uint32_t raw = detail::OpsFor(format_).Get(ScanLine(y), x);
  if (IsIndexed(format_)) {
    // An index beyond the colour table shows black, e.g. value 200 in an 8-bit bitmap whose table
    // has 16 entries.
    return raw < colorTable_.size() ? colorTable_[raw] : clBlack;
  }
  return RGBFromPixel(raw);
}

void Bitmap::SetTransparentColor(TColor color) {
  transparentColor_ = color;
  transparentMode_ = color == clDefault ? tmAuto : tmFixed;
}

void Bitmap::Assign(Bitmap& source) {
  // Self-assignment returns early, without the modified mark that ImageChanged would set.
  if (&source == this) {
    return;
  }
  width_ = source.width_;
  height_ = source.height_;
  format_ = source.format_;
  stride_ = source.stride_;
  // The canvas is not taken from the source; this bitmap keeps its own.
  pixels_ = source.pixels_;
  colorTable_ = source.colorTable_;
  palette_ = source.palette_;
  paletteModified_ = source.paletteModified_;
  transparent_ = source.transparent_;
  transparentMode_ = source.transparentMode_;
  transparentColor_ = source.transparentColor_;
  ImageChanged();
}

void Bitmap::SetImage(int width, int height, TPixelFormat format, PixelBuffer pixels,
                      Palette palette) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // The buffer must hold exactly stride × height bytes; any other size throws before any member
  // changes.
  if (pixels.Size() * 4 !=
      static_cast<std::size_t>(StrideFor(width, format)) * static_cast<std::size_t>(height)) {
    throw EInvalidGraphic("Bitmap image is not valid: pixel data does not match its size");
  }
  Palette table;
  if (IsIndexed(format)) {
    // An indexed image takes the given palette cut to 2^depth, or the default table when none is
    // given, while palette_ below keeps up to MaxPaletteEntries.
    table = palette.empty() ? DefaultPalette(BitsPerPixel(format)) : Trimmed(palette, format);
  }
  width_ = width;
  height_ = height;
  format_ = format;
  stride_ = StrideFor(width, format);
  pixels_ = std::move(pixels);
  colorTable_ = std::move(table);
  palette_ = Trimmed(std::move(palette), pfDevice);
  paletteModified_ = true;
  ImageChanged();
}

void Bitmap::ReleaseImage() {
  width_ = 0;
  height_ = 0;
  stride_ = 0;
  pixels_.Clear();
  palette_.clear();
  colorTable_.clear();
  if (IsIndexed(format_)) {
    colorTable_ = DefaultPalette(BitsPerPixel(format_));
  }
  // ImageChanged sets modified_; restoring it afterwards keeps the mark as it was before the
  // release.
  const bool modified = modified_;
  ImageChanged();
  modified_ = modified;
}

void Bitmap::LoadFromStream(Stream& stream) {
  // A stream with no bytes left empties the bitmap instead of raising, matching SaveToStream
  // writing nothing for an empty bitmap.
  if (stream.Remaining() == 0) {
    ReleaseImage();
    return;
  }
  DibImage image = ReadBmpFile(stream);
  SetImage(image.width, image.height, image.format, std::move(image.pixels),
           std::move(image.palette));
}

void Bitmap::SaveToStream(Stream& stream) {
  if (!Empty()) {
    WriteBmpFile(*this, stream);
  }
}

void Bitmap::LoadFromPackedDib(std::span<const std::uint8_t> packedDib) {
  DibImage image = ReadPackedDib(packedDib);
  SetImage(image.width, image.height, image.format, std::move(image.pixels),
           std::move(image.palette));
}

std::vector<std::uint8_t> Bitmap::SaveToPackedDib() const { return WritePackedDib(*this); }

void Bitmap::LoadFromClipboardFormat(std::span<const std::uint8_t> packedDib) {
  LoadFromPackedDib(packedDib);
}

std::vector<std::uint8_t> Bitmap::SaveToClipboardFormat() { return SaveToPackedDib(); }

void Bitmap::LoadFromFile(const std::filesystem::path& path) {
  FileStream stream = FileStream::OpenRead(path);
  LoadFromStream(stream);
}

void Bitmap::SaveToFile(const std::filesystem::path& path) {
  // The image is encoded in memory first, so a failure while encoding throws before the file is
  // created or truncated.
  MemoryStream image;
  SaveToStream(image);
  FileStream stream = FileStream::CreateOrTruncate(path);
  stream.WriteBuffer(image.Bytes().data(), image.Bytes().size());
  stream.Close();
}

} // namespace kinovaly
