/*
 * Tells a BMP, JPEG or GIF picture by its first bytes and decodes it, or one image of a GIF, into
 * a TMinGDIBitmap with the player's decoders.
 */
#include "PictureFile.h"

#include "platform/core/Errors.h"
#include "platform/core/MemoryStream.h"
#include "scenefile/FrameGif.h"
#include "scenefile/JpgImg_small.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace kinovaly {

namespace {

// False when bytes is shorter than the magic, so a one-byte input matches nothing.
bool StartsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

// BMP and JPEG hold one image, so any number other than 1 is refused before decoding.
void RequireFirstImage(int image, const char* kind) {
  if (image != 1) {
    throw Exception(std::string("a ") + kind + " picture has only image 1, not image " +
                    std::to_string(image));
  }
}

} // namespace

PictureKind PictureKindOf(std::span<const std::uint8_t> bytes) {
  if (StartsWith(bytes, {'B', 'M'})) {
    return PictureKind::Bmp;
  }
  if (StartsWith(bytes, {0xFF, 0xD8})) {
    return PictureKind::Jpeg;
  }
  if (StartsWith(bytes, {'G', 'I', 'F'})) {
    return PictureKind::Gif;
  }
  return PictureKind::Unknown;
}

std::unique_ptr<TMinGDIBitmap> DecodePicture(std::span<const std::uint8_t> bytes, int image) {
  auto picture = std::make_unique<TMinGDIBitmap>();
  MemoryViewStream stream(bytes);
  switch (PictureKindOf(bytes)) {
  case PictureKind::Bmp:
    RequireFirstImage(image, "BMP");
    picture->LoadFromStream(stream);
    break;
  case PictureKind::Jpeg: {
    RequireFirstImage(image, "JPEG");
    TJPEGImage jpeg;
    try {
      jpeg.LoadData(stream);
    } catch (const EJPEGException& e) {
      // A JPEG error that has a first warning is raised again with that warning appended; one
      // without is rethrown unchanged.
      if (e.FirstWarning().empty()) {
        throw;
      }
      throw EJPEGException(std::string(e.what()) + " (the first: " + e.FirstWarning() + ")");
    }
    picture->Assign(*jpeg.GetBitmap());
    break;
  }
  case PictureKind::Gif: {
    const std::unique_ptr<TGifFile> gif = CreateFrameGif();
    gif->LoadGif(stream);
    // The GIF renderer takes the requested image number itself; no range check is made here.
    gif->RenderImage(image, *picture);
    break;
  }
  case PictureKind::Unknown: throw Exception("not a BMP, JPEG or GIF picture, nor an AVI clip");
  }
  return picture;
}

} // namespace kinovaly
