#pragma once
// Bitmaps in place of the class library's bitmap class: a picture in memory with a pixel
// format, an optional palette, a canvas to draw on, and the transparency settings that
// drawing it honours.
//
// Rows are stored top-down, each padded to a multiple of 4 bytes, in the layout of a
// device-independent bitmap: indexed pixels packed from the most significant bit, 24-bit
// pixels as blue, green, red, 32-bit pixels as blue, green, red and a byte that is always 0.
// The "device" format is 32 bits per pixel.
//
// Changing the size, the pixel format or the palette, loading and assigning give the bitmap a
// new image; its canvas then loses its clip region (pen, brush and pen position stay), as a
// canvas does whose handle is made anew.

#include "Color.h"
#include "Palette.h"
#include "PictureMemory.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace kinovaly {

class Canvas;
class Stream;

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf24bit, pf32bit };

// tmAuto: the transparent colour is the colour of the bottom-left pixel. tmFixed: it is the
// colour last set with SetTransparentColor.
enum TTransparentMode { tmAuto, tmFixed };

int BitsPerPixel(TPixelFormat format);
bool IsIndexed(TPixelFormat format);

// The largest picture the layer allocates, in bytes of pixel data, and the largest side.
inline constexpr std::int64_t MaxBitmapBytes = std::int64_t{256} << 20;
inline constexpr int MaxBitmapSide = 65535;

class Bitmap {
public:
  // An empty bitmap of the device format.
  Bitmap();
  Bitmap(int width, int height, TPixelFormat format = pfDevice);
  virtual ~Bitmap();
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Without pixels: width or height 0.
  bool Empty() const { return width_ == 0 || height_ == 0; }

  // New sizes keep the content of the top-left area both sizes share; new pixels are white
  // (the palette entry nearest to white for indexed formats). Negative sizes count as 0.
  // Raises EOutOfResources beyond MaxBitmapSide or MaxBitmapBytes.
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, height_); }
  void SetHeight(int height) { SetSize(width_, height); }

  // The stored pixel format. GetPixelFormat is the same value behind a hook that a derived
  // bitmap may use to bring its image back first.
  TPixelFormat Format() const { return format_; }
  virtual TPixelFormat GetPixelFormat() { return format_; }
  // Converts the pixels. A bitmap that becomes indexed takes its logical palette as colour
  // table, or its old colour table, when either fits the depth, else DefaultPalette; colours
  // map to the nearest entry. The logical palette stays. pfDevice and pf32bit share
  // their pixels, so switching between them only relabels the bitmap.
  virtual void SetPixelFormat(TPixelFormat format);

  // The logical palette, which a palette display realises; a bitmap of any format may have
  // one. Loading an image gives it the image's colour table as its palette.
  bool HasPalette() const { return !palette_.empty(); }
  const Palette& GetPalette() const { return palette_; }
  // Replaces the logical palette (at most 256 entries are kept) and sets the palette-modified
  // flag. An indexed bitmap takes it as its colour table too (its first 2^depth entries):
  // pixels keep their indexes and show the new colours. An empty palette clears it.
  void SetPalette(Palette palette);
  // Drops the logical palette and sets the palette-modified flag; the colours of an indexed
  // bitmap stay as they are.
  void ClearPalette();
  // The colours of the pixel values of an indexed bitmap (never empty for one); empty for
  // other formats.
  const Palette& ColorTable() const { return colorTable_; }
  bool PaletteModified() const { return paletteModified_; }
  void SetPaletteModified(bool value) { paletteModified_ = value; }

  // Drawing a transparent bitmap leaves out its pixels of the transparent colour.
  // Transparent is the stored flag; GetTransparent the same behind a hook, as above.
  bool Transparent() const { return transparent_; }
  virtual bool GetTransparent() { return transparent_; }
  virtual void SetTransparent(bool value) { transparent_ = value; }
  TTransparentMode TransparentMode() const { return transparentMode_; }
  // Back to tmAuto or to tmFixed with the colour set last.
  void SetTransparentMode(TTransparentMode mode) { transparentMode_ = mode; }
  // The key colour as 0x00BBGGRR (system colours resolved); in tmAuto the colour of the
  // bottom-left pixel, clDefault for an empty bitmap.
  TColor TransparentColor() const;
  // Sets the key colour and tmFixed; clDefault sets tmAuto.
  virtual void SetTransparentColor(TColor color);

  // The canvas that draws on this bitmap; it lives as long as the bitmap.
  virtual Canvas& GetCanvas();

  // Copies the other bitmap's image: size, format, pixels, palette and transparency settings.
  virtual void Assign(Bitmap& source);
  // Reads a bitmap file image at the stream's position (the reader's rules are in
  // BmpFormat.h). On an error the bitmap stays as it was and EInvalidGraphic is raised. A
  // stream with no bytes left makes the bitmap empty, as saving an empty bitmap writes none.
  virtual void LoadFromStream(Stream& stream);
  // Writes a bitmap file image of the bitmap (BmpFormat.h); nothing for an empty bitmap.
  virtual void SaveToStream(Stream& stream);
  // The clipboard format of bitmaps: a packed device-independent bitmap.
  virtual void LoadFromClipboardFormat(std::span<const std::uint8_t> packedDib);
  virtual std::vector<std::uint8_t> SaveToClipboardFormat();

  void LoadFromFile(const std::filesystem::path& path);
  void SaveToFile(const std::filesystem::path& path);

  // Replaces the image with a packed device-independent bitmap (information header, colour
  // table, pixels), e.g. a frame of a clip. Same rules and errors as LoadFromStream.
  void LoadFromPackedDib(std::span<const std::uint8_t> packedDib);
  std::vector<std::uint8_t> SaveToPackedDib() const;

  // Gives back the image: the bitmap becomes empty and loses its palette and colour table;
  // its pixel format, transparency settings and modified mark stay.
  void ReleaseImage();

  // The modified mark, as the class library's pictures keep it: set by every change of the
  // image (size, format, palette, loading, assigning) and by every write to its pixels, which
  // all reach them through the non-const ScanLine; cleared only by the bitmap's owner.
  bool Modified() const { return modified_; }
  void SetModified(bool value) { modified_ = value; }

  // The colour (0x00BBGGRR) of pixel (x, y), whatever the canvas's clip region; CLR_INVALID
  // outside the bitmap.
  TColor ColorAt(int x, int y) const;

  // Direct access to a row of pixels (0 <= y < Height) in the layout described above. The
  // writable row sets the modified mark.
  std::uint8_t* ScanLine(int y) {
    modified_ = true;
    return Bytes() + static_cast<std::ptrdiff_t>(y) * stride_;
  }
  const std::uint8_t* ScanLine(int y) const {
    return Bytes() + static_cast<std::ptrdiff_t>(y) * stride_;
  }
  // Bytes per row: width x bits per pixel, rounded up to a multiple of 4.
  int Stride() const { return stride_; }

  // Replaces the whole image at once (used by the readers): the pixel rows must have the
  // layout above for `format`, `width` and `height` (32-bit pixels with their fourth byte 0).
  // `palette` becomes the logical palette and, for indexed formats, the colour table
  // (DefaultPalette when it is empty).
  void SetImage(int width, int height, TPixelFormat format, PixelBuffer pixels, Palette palette);

  // Row stride in bytes of a picture of this width and format.
  static int StrideFor(int width, TPixelFormat format);

private:
  std::uint8_t* Bytes() { return reinterpret_cast<std::uint8_t*>(pixels_.Data()); }
  const std::uint8_t* Bytes() const {
    return reinterpret_cast<const std::uint8_t*>(pixels_.Data());
  }
  // The image changed: the canvas loses its clip region and the image is marked modified.
  void ImageChanged();

  int width_ = 0;
  int height_ = 0;
  TPixelFormat format_ = pfDevice;
  int stride_ = 0;     // bytes per row, padded to 4
  PixelBuffer pixels_; // height_ rows of stride_ bytes, top row first
  Palette colorTable_; // colours of indexed pixel values; empty for other formats
  Palette palette_;    // the logical palette; may be empty
  bool paletteModified_ = false;
  bool modified_ = false;
  bool transparent_ = false;
  TTransparentMode transparentMode_ = tmAuto;
  TColor transparentColor_ = clDefault;
  std::unique_ptr<Canvas> canvas_;
};

} // namespace kinovaly
