#pragma once
// The GIF picture pack: a GIF file object that reads a GIF87a or GIF89a file and renders its
// animation, one image after another, into a bitmap by the pack's own rules:
//
// - The picture is as large as the largest image (width and height taken separately), not the
//   file's logical screen; images placed beyond it are cut off.
// - Image 1 starts a new picture: filled with the image's transparent colour (the colour of
//   its transparent palette entry; white without one), the image drawn opaque at its place.
//   That whole picture is what a later disposal method 3 restores.
// - Every later image first applies the previous image's disposal method: 2 fills the previous
//   image's rectangle with the current image's transparent colour when the previous image had
//   transparency, else white; 3 redraws the picture saved last at its place. Then the image is
//   drawn; one with a transparent entry leaves out every pixel of its key colour: the colour of
//   the transparent entry when any pixel shows that colour, else the colour of its top-left
//   pixel. An image whose disposal method is not 3 becomes the picture a later method 3
//   redraws, at its place.
// - Rendering past the last image starts again at image 1 and sets the wrapped flag.
//
// The pack composes in its own copy of the last picture and hands each result to the target,
// so whatever a caller does with the target between calls does not change the animation.

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/GraphicsErrors.h"
#include "platform/gdi/Rect.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kinovaly {

class Stream;

// A GIF file the pack cannot read or render; the text says why.
class EGifError : public EInvalidGraphic {
public:
  using EInvalidGraphic::EInvalidGraphic;
};

// How a GIF file object keeps the decoded pictures of its images. The player hands in bitmaps
// that give their image back while unused when resources are low. Empty functions mean plain
// bitmaps that stay as they are.
struct GifImageStorage {
  std::function<std::unique_ptr<Bitmap>()> Create; // a new, empty picture of an image
  std::function<void(Bitmap&)> Restore;            // before a picture is used again
  std::function<void(Bitmap&)> Release;            // after every rendering that used it
};

class TGifFile {
public:
  explicit TGifFile(GifImageStorage storage = {});
  ~TGifFile();
  TGifFile(const TGifFile&) = delete;
  TGifFile& operator=(const TGifFile&) = delete;

  // Reads a GIF file from the stream's position and starts its animation afresh. Raises
  // EGifError when the file cannot be read; the object then stays as it was.
  void LoadGif(Stream& stream);

  int ImageCount() const;
  // Makes `bitmap` show image n (1-based): starts again from image 1 when n is below the
  // current-image number or nothing was rendered yet, then renders up to n. Raises EGifError
  // for an image the file does not have.
  void RenderImage(int image, Bitmap& bitmap);
  // Renders the image of the current-image number into `bitmap` (24 bits per pixel, not
  // transparent) and advances the number.
  void RenderNext(Bitmap& bitmap);
  // The number of the image rendered last; 1 before any rendering.
  int CurrentImage() const { return currentImage_; }
  // The delay of an image (1-based) in hundredths of a second; 0 without a graphic control
  // extension or for an image the file does not have.
  int ImageDelay(int image) const;
  // Whether rendering went past the last image since the last call.
  bool TakeWrapped();

  // The current-image number: the image RenderNext renders next (0 until the first
  // rendering). The player sets it back to 1 to restart an animation.
  int NextImage() const { return nextImage_; }
  void SetNextImage(int image) { nextImage_ = image; }

  // The size of the rendered picture: the largest image width and height.
  int Width() const { return width_; }
  int Height() const { return height_; }
  // "87a" or "89a", from the file's header.
  const std::string& Version() const { return version_; }

private:
  struct Image;

  void RenderStep();
  Bitmap& PictureOf(Image& image);

  GifImageStorage storage_;
  std::vector<Image> images_;
  std::string version_;
  int width_ = 0;
  int height_ = 0;

  int nextImage_ = 0;
  int currentImage_ = 1;
  bool rendered_ = false;
  bool wrapped_ = false;
  Bitmap picture_; // the last rendered picture, 24 bits per pixel
  Bitmap saved_;   // what a disposal method 3 redraws, at savedAt_
  TPoint savedAt_;
  int previousDisposal_ = 0;
  TRect previousRect_;
  bool previousTransparent_ = false;
};

} // namespace kinovaly
