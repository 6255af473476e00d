#pragma once
// TMinGDIBitmap: the bitmap class of frame pictures. Where system resources are scarce it keeps
// a bitmap file image of its content (SavedImage) and gives its image back whenever the free
// share of system resources is at or below ReleaseThresholdPercent; every access through the
// operations below brings the image back first (EnsureImage).
//
// Resource saving is active only while HasToolhelp() is true. Otherwise the class behaves
// exactly as the plain bitmap: SavedImage stays empty and nothing is ever released.

#include "platform/core/MemoryStream.h"
#include "platform/gdi/Bitmap.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kinovaly {

class TMinGDIBitmap : public Bitmap {
public:
  // Free system resources (percent) at or below which an idle image is given back.
  static constexpr int ReleaseThresholdPercent = 18;

  TMinGDIBitmap() = default;

  // Reads a bitmap file image. With saving active, the bytes from the stream's position to
  // its end become SavedImage once the image has loaded.
  void LoadFromStream(Stream& stream) override;
  // Assigns as the plain bitmap does, bringing a resource-saving source's image back first.
  void Assign(Bitmap& source) override;
  void SaveToStream(Stream& stream) override;
  void LoadFromClipboardFormat(std::span<const std::uint8_t> packedDib) override;
  std::vector<std::uint8_t> SaveToClipboardFormat() override;

  // Accessors that bring the image back first; the two setters also mark the bitmap modified
  // and write SavedImage at once when saving is active.
  Canvas& GetCanvas() override;
  TPixelFormat GetPixelFormat() override;
  void SetPixelFormat(TPixelFormat format) override;
  void SetTransparentColor(TColor color) override;
  virtual void SetTransparentFlag(bool value);
  // The stored transparency flag, without bringing the image back.
  virtual bool GetTransparentFlag();

  // Brings a released image back from SavedImage. Only an 8-bit image keeps its logical
  // palette; every indexed image keeps its colours.
  void EnsureImage();
  // Writes a modified image to SavedImage, then gives the image back when resources are low.
  // Call after every use of a frame bitmap.
  void SaveAndRelease();

  const MemoryStream& SavedImage() const { return savedImage_; }

private:
  // Clears the modified mark and gives the image back when resources are low; only for when
  // SavedImage holds the content.
  void ReleaseIfLow();
  void WriteSavedImage();

  MemoryStream savedImage_; // bitmap file image of the content; empty while saving is inactive
};

} // namespace kinovaly
