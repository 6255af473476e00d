/*
 * TGifFile turns the records ReadGifFile gives into Image entries, each with its key colour found
 * once at load and an 8-bit picture made only when first drawn. RenderImage and RenderNext both go
 * through RenderStep, which composes the next image into picture_ after applying the previous
 * image's disposal, then copy picture_ into the caller's bitmap. nextImage_, currentImage_,
 * rendered_ and wrapped_ carry the animation's place between calls, and the storage_ hooks run
 * around each use of a picture.
 */
#include "GifUnit.h"

#include "GifReader.h"
#include "platform/gdi/Canvas.h"

#include <string>
#include <utility>

namespace kinovaly {

struct TGifFile::Image {
  detail::GifImageRecord Record; // its pixels move into Picture at the first use
  TColor Key = clBlack;          // left out when an image with a transparent entry is drawn
  std::unique_ptr<Bitmap> Picture;

  bool HasTransparency() const { return Record.TransparentIndex >= 0; }
  // The colour a new picture is filled with, and the colour method 2 fills with.
  TColor TransparentColor() const {
    // Colors always has 256 entries and the transparent index comes from one byte, so the lookup
    // stays in range.
    return HasTransparency() ? Record.Colors[Record.TransparentIndex] : clWhite;
  }
};

namespace {

// The key is the colour the first pixel of the transparent entry's colour shows, scanning
// columns from the left; any such pixel shows exactly that colour, so it only matters whether
// one exists. Without one, the top-left pixel's colour is left out instead.
TColor KeyOf(const detail::GifImageRecord& image) {
  // Called only for images with a transparent entry, and only at load, while Pixels still holds
  // the image's values.
  const TColor transparent = image.Colors[image.TransparentIndex];
  const auto* rows = reinterpret_cast<const std::uint8_t*>(image.Pixels.Data());
  const int stride = Bitmap::StrideFor(image.Width, pf8bit);
  // Marking which values occur takes one pass over the pixels; the colour comparison then runs
  // over at most 256 entries. If entry 5 is transparent but only entry 9, of the same colour, is
  // used, the transparent colour is still the key.
  bool used[256] = {};
  for (int y = 0; y < image.Height; ++y) {
    const std::uint8_t* row = rows + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < image.Width; ++x) {
      used[row[x]] = true;
    }
  }
  for (int value = 0; value < 256; ++value) {
    if (used[value] && image.Colors[value] == transparent) {
      return transparent;
    }
  }
  // The top-left pixel: the reader's size check rejects images with no pixels, so it exists.
  return image.Colors[rows[0]];
}

} // namespace

TGifFile::TGifFile(GifImageStorage storage) : storage_(std::move(storage)) {
  // The composed picture is 24-bit, so images with different colour maps can share it.
  picture_.SetPixelFormat(pf24bit);
}

TGifFile::~TGifFile() = default;

void TGifFile::LoadGif(Stream& stream) {
  // ReadGifFile raises before any member changes, and the new state is built in locals and moved
  // in only at the end.
  detail::GifFileRecord file = detail::ReadGifFile(stream);
  std::vector<Image> images(file.Images.size());
  int width = 0;
  int height = 0;
  for (std::size_t i = 0; i < images.size(); ++i) {
    Image& image = images[i];
    image.Record = std::move(file.Images[i]);
    if (image.HasTransparency()) {
      image.Key = KeyOf(image.Record);
    }
    width = std::max(width, image.Record.Width);
    height = std::max(height, image.Record.Height);
  }
  images_ = std::move(images);
  version_ = file.Version;
  width_ = width;
  height_ = height;
  // rendered_ false makes the next RenderImage start from image 1.
  nextImage_ = 0;
  currentImage_ = 1;
  rendered_ = false;
  wrapped_ = false;
}

int TGifFile::ImageCount() const { return static_cast<int>(images_.size()); }

int TGifFile::ImageDelay(int image) const {
  return image >= 1 && image <= ImageCount() ? images_[image - 1].Record.Delay : 0;
}

bool TGifFile::TakeWrapped() { return std::exchange(wrapped_, false); }

void TGifFile::RenderImage(int image, Bitmap& bitmap) {
  if (image < 1 || image > ImageCount()) {
    throw EGifError("GIF file has no image " + std::to_string(image) + " (it has " +
                    std::to_string(ImageCount()) + ")");
  }
  // Each picture builds on the one before, so going back means starting again from image 1. With
  // nextImage_ 4 (image 3 shown), asking for 3 renders 1, 2 and 3; asking for 5 renders 4 and 5.
  if (image < nextImage_ || !rendered_) {
    nextImage_ = 1;
  }
  while (nextImage_ <= image) {
    RenderStep();
  }
  bitmap.Assign(picture_);
  bitmap.SetTransparent(false);
}

void TGifFile::RenderNext(Bitmap& bitmap) {
  RenderStep();
  bitmap.Assign(picture_);
  bitmap.SetTransparent(false);
}

Bitmap& TGifFile::PictureOf(Image& image) {
  if (!image.Picture) {
    // The pixels move into the picture here, leaving the record empty; this is why KeyOf runs at
    // load.
    image.Picture = storage_.Create ? storage_.Create() : std::make_unique<Bitmap>();
    detail::GifImageRecord& record = image.Record;
    image.Picture->SetImage(record.Width, record.Height, pf8bit, std::move(record.Pixels),
                            record.Colors);
  } else if (storage_.Restore) {
    storage_.Restore(*image.Picture);
  }
  return *image.Picture;
}

void TGifFile::RenderStep() {
  if (images_.empty()) {
    throw EGifError("GIF file cannot be rendered: no file is loaded");
  }
  // 0 before the first rendering, or any value below 1 set through SetNextImage, means image 1.
  if (nextImage_ < 1) {
    nextImage_ = 1;
  }
  if (nextImage_ > ImageCount()) {
    nextImage_ = 1;
    wrapped_ = true;
  }
  Image& image = images_[nextImage_ - 1];
  const detail::GifImageRecord& record = image.Record;
  Bitmap& source = PictureOf(image);
  // The image converted to 24 bits; this copy is what gets keyed, drawn and saved.
  Bitmap work(record.Width, record.Height, pf24bit);
  work.GetCanvas().Draw(0, 0, source);

  Canvas& canvas = picture_.GetCanvas();
  if (nextImage_ == 1) {
    picture_.SetSize(width_, height_);
    canvas.Brush.Color = image.TransparentColor();
    canvas.FillRect({0, 0, width_, height_});
    canvas.Draw(record.Left, record.Top, work);
    saved_.Assign(picture_);
    savedAt_ = {0, 0};
  } else {
    if (previousDisposal_ == 2) {
      canvas.Brush.Color = previousTransparent_ ? image.TransparentColor() : clWhite;
      canvas.FillRect(previousRect_);
    } else if (previousDisposal_ == 3) {
      canvas.Draw(savedAt_.X, savedAt_.Y, saved_);
    }
    if (image.HasTransparency()) {
      work.SetTransparent(true);
      work.SetTransparentColor(image.Key);
    }
    canvas.Draw(record.Left, record.Top, work);
    // Only the image itself is saved, at its place; an image with disposal 3 keeps the earlier
    // saved picture.
    if (record.Disposal != 3) {
      saved_.Assign(work);
      savedAt_ = {record.Left, record.Top};
    }
  }
  // The next step applies these as the previous image's disposal.
  previousDisposal_ = record.Disposal;
  previousRect_ = {record.Left, record.Top, record.Left + record.Width, record.Top + record.Height};
  previousTransparent_ = image.HasTransparency();
  if (storage_.Release) {
    storage_.Release(source);
  }
  currentImage_ = nextImage_;
  rendered_ = true;
  ++nextImage_;
}

} // namespace kinovaly
