/*
 * Decodes a JPEG's stored bytes into a bitmap. LoadData copies the whole stream into data_ and
 * calls Decode, which runs DecodeJpeg with PictureRows::Begin as the callback that checks the size
 * and allocates the pixel rows. Decode turns each decoder result other than success into an
 * exception and only then builds the bitmap, with a grey palette for 8-bit output. The bitmap is
 * reset first, so it stays null for empty data or after any failure.
 */
#include "JpgImg_small.h"

#include "JpegDecoder.h"
#include "platform/gdi/GraphicsErrors.h"

#include <exception>
#include <new>
#include <string>
#include <vector>

namespace kinovaly {

namespace {

// Storage for the decoded rows, checked against the bitmap limits before it is allocated.
struct PictureRows {
  int Width = 0;
  int Height = 0;
  bool Gray = false;
  bool TooLarge = false;
  std::exception_ptr OverBudget; // the refusal of the picture budget, raised once libjpeg is done
  PixelBuffer Pixels;

  static std::uint8_t* Begin(void* context, int width, int height, bool gray) noexcept {
    auto& rows = *static_cast<PictureRows*>(context);
    rows.Width = width;
    rows.Height = height;
    rows.Gray = gray;
    const std::int64_t bytes = detail::JpegRowBytes(width, gray) * height;
    // For example, a 1000 x 1000 colour picture has rows of 3000 bytes, so it needs 3,000,000
    // bytes in all.
    if (width > MaxBitmapSide || height > MaxBitmapSide || bytes > MaxBitmapBytes) {
      rows.TooLarge = true;
      return nullptr;
    }
    try {
      rows.Pixels = PixelBuffer(static_cast<std::size_t>(bytes / 4));
    } catch (const EOutOfResources&) {
      // The exception is kept rather than thrown, because this callback is noexcept and runs
      // inside libjpeg's long-jump frame; Decode rethrows it.
      rows.OverBudget = std::current_exception();
      return nullptr;
    } catch (const std::bad_alloc&) {
      rows.TooLarge = true;
      return nullptr;
    }
    return reinterpret_cast<std::uint8_t*>(rows.Pixels.Data());
  }
};

Palette GreyPalette() {
  Palette palette(256);
  for (int i = 0; i < 256; ++i) {
    palette[i] = RGB(i, i, i);
  }
  return palette;
}

} // namespace

void TCustomJPEGImage::LoadData(Stream& stream) {
  data_.Clear();
  data_.CopyFrom(stream, 0);
  Decode();
}

void TCustomJPEGImage::Decode() {
  bitmap_.reset();
  data_.SetPosition(0);
  if (data_.Size() == 0) {
    return;
  }
  PictureRows rows;
  detail::JpegDecodeJob job;
  job.Data = data_.Bytes().data();
  job.Size = data_.Bytes().size();
  job.BeginPicture = &PictureRows::Begin;
  job.Context = &rows;
  switch (detail::DecodeJpeg(job)) {
  case detail::JpegDecodeResult::Decoded: break;
  case detail::JpegDecodeResult::Warned: throw EJPEGException("There are warnings", job.Warning);
  case detail::JpegDecodeResult::Failed: throw EJPEGException(job.Message);
  case detail::JpegDecodeResult::Refused:
    // A refusal by the picture budget is raised as it was; otherwise the size limits refused the
    // picture.
    if (rows.OverBudget) {
      std::rethrow_exception(rows.OverBudget);
    }
    throw EOutOfResources("Out of system resources: a JPEG picture of " +
                          std::to_string(rows.Width) + " x " + std::to_string(rows.Height) +
                          " pixels is too large");
  }
  auto bitmap = std::make_unique<Bitmap>();
  bitmap->SetImage(rows.Width, rows.Height, rows.Gray ? pf8bit : pf24bit, std::move(rows.Pixels),
                   rows.Gray ? GreyPalette() : Palette{});
  bitmap_ = std::move(bitmap);
}

} // namespace kinovaly
