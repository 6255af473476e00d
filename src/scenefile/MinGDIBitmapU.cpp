/*
 * Brings the image back from SavedImage before each operation below, and after loads, saves and
 * clipboard use writes SavedImage anew when the image was modified, then gives the image back if
 * free resources are low. EnsureImage reloads only when the bitmap is empty, saving is active and
 * SavedImage holds bytes. Accessors such as GetCanvas leave the image loaded, so the caller must
 * end each use with SaveAndRelease.
 */
#include "MinGDIBitmapU.h"

#include "platform/core/ResourceGuard.h"

namespace kinovaly {

namespace {

// Asked anew on every call; every saving step hangs on this one test.
bool SavingActive() { return HasToolhelp(); }

} // namespace

void TMinGDIBitmap::LoadFromStream(Stream& stream) {
  // Kept because the base load moves the stream on, and the copy into SavedImage has to start
  // again from here.
  const std::int64_t start = stream.Position();
  Bitmap::LoadFromStream(stream);
  // SavedImage is replaced only after a successful load, so a bad image leaves both the
  // bitmap and the image it would come back from as they were.
  if (SavingActive()) {
    const std::int64_t end = stream.Position();
    savedImage_.Clear();
    // The copy takes everything from the start to the stream's end, not only the bytes the load
    // used.
    stream.SetPosition(start);
    if (stream.Remaining() > 0) {
      savedImage_.CopyFrom(stream, stream.Remaining());
    }
    // Going back to the load's end leaves the caller's stream where the plain load would have left
    // it.
    stream.SetPosition(end);
  }
  // SavedImage already matches what was loaded, so the modified mark is dropped and SaveAndRelease
  // will not write it again.
  ReleaseIfLow();
}

void TMinGDIBitmap::Assign(Bitmap& source) {
  if (auto* saving = dynamic_cast<TMinGDIBitmap*>(&source)) {
    // A released source is empty, so without this the base assignment would copy an empty bitmap.
    saving->EnsureImage();
  }
  Bitmap::Assign(source); // marks the bitmap modified
}

void TMinGDIBitmap::SaveToStream(Stream& stream) {
  EnsureImage();
  Bitmap::SaveToStream(stream);
  SaveAndRelease();
}

void TMinGDIBitmap::LoadFromClipboardFormat(std::span<const std::uint8_t> packedDib) {
  Bitmap::LoadFromClipboardFormat(packedDib);
  SaveAndRelease();
}

std::vector<std::uint8_t> TMinGDIBitmap::SaveToClipboardFormat() {
  EnsureImage();
  std::vector<std::uint8_t> packedDib = Bitmap::SaveToClipboardFormat();
  SaveAndRelease();
  return packedDib;
}

Canvas& TMinGDIBitmap::GetCanvas() {
  EnsureImage();
  return Bitmap::GetCanvas();
}

TPixelFormat TMinGDIBitmap::GetPixelFormat() {
  EnsureImage();
  return Format();
}

void TMinGDIBitmap::SetPixelFormat(TPixelFormat format) {
  EnsureImage();
  Bitmap::SetPixelFormat(format);
  if (SavingActive()) {
    SetModified(true);
    WriteSavedImage();
  }
}

void TMinGDIBitmap::SetTransparentColor(TColor color) {
  EnsureImage();
  Bitmap::SetTransparentColor(color);
  if (SavingActive()) {
    SetModified(true);
    WriteSavedImage();
  }
}

void TMinGDIBitmap::SetTransparentFlag(bool value) {
  EnsureImage();
  Bitmap::SetTransparent(value);
}

bool TMinGDIBitmap::GetTransparentFlag() { return Transparent(); }

void TMinGDIBitmap::EnsureImage() {
  // An empty bitmap with an empty SavedImage stays empty; there is nothing to bring back.
  if (!Empty() || !SavingActive() || savedImage_.Size() == 0) {
    return;
  }
  savedImage_.SetPosition(0);
  Bitmap::LoadFromStream(savedImage_);
  if (Format() != pf8bit && HasPalette()) {
    ClearPalette(); // the colour table of 1- and 4-bit images stays
  }
  // Reloading is not a change, so it gives SaveAndRelease no reason to rewrite SavedImage.
  SetModified(false);
}

void TMinGDIBitmap::ReleaseIfLow() {
  if (!SavingActive()) {
    return;
  }
  SetModified(false);
  if (!Empty() && FreeResourcesPercent() <= ReleaseThresholdPercent) {
    ReleaseImage();
  }
}

void TMinGDIBitmap::SaveAndRelease() {
  if (!SavingActive()) {
    return;
  }
  if (Modified()) {
    WriteSavedImage();
  }
  ReleaseIfLow();
}

void TMinGDIBitmap::WriteSavedImage() {
  // Cleared first, so SavedImage holds only the new image.
  savedImage_.Clear();
  Bitmap::SaveToStream(savedImage_);
}

} // namespace kinovaly
