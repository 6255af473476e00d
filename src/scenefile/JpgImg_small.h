#pragma once
// TJPEGImage: a JPEG picture. It keeps the file's bytes (Data) and decodes them with libjpeg
// into a bitmap as libjpeg's BMP output makes it: colour as 24 bits per pixel, grayscale as 8
// bits per pixel with a grey colour table. A file that makes libjpeg warn (a truncated one,
// for example, which libjpeg would pad) is rejected rather than shown.

#include "platform/core/Errors.h"
#include "platform/core/MemoryStream.h"
#include "platform/gdi/Bitmap.h"

#include <memory>
#include <string>

namespace kinovaly {

// A JPEG that cannot be shown: libjpeg's own message, "There are warnings", or an output
// colour space other than RGB and grayscale.
class EJPEGException : public Exception {
public:
  explicit EJPEGException(const std::string& message, std::string firstWarning = {})
      : Exception(message), firstWarning_(std::move(firstWarning)) {}
  // For "There are warnings": what libjpeg warned.
  const std::string& FirstWarning() const { return firstWarning_; }

private:
  std::string firstWarning_;
};

class TCustomJPEGImage {
public:
  TCustomJPEGImage() = default;
  virtual ~TCustomJPEGImage() = default;
  TCustomJPEGImage(const TCustomJPEGImage&) = delete;
  TCustomJPEGImage& operator=(const TCustomJPEGImage&) = delete;

  // Replaces Data with the whole content of the stream (from its first byte, whatever its
  // position) and decodes it into the bitmap. Raises EJPEGException when the picture cannot
  // be shown, EOutOfResources when it is larger than a bitmap may be; the bitmap is then
  // none.
  void LoadData(Stream& stream);

  const MemoryStream& Data() const { return data_; }
  // The decoded picture; nullptr while Data is empty or after a failed decoding.
  Bitmap* GetBitmap() const { return bitmap_.get(); }

private:
  void Decode();

  MemoryStream data_;
  std::unique_ptr<Bitmap> bitmap_;
};

// The JPEG picture class the player creates; it adds nothing.
class TJPEGImage : public TCustomJPEGImage {};

} // namespace kinovaly
