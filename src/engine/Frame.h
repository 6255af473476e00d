#pragma once
// A frame: one picture of a sprite, still or animated (an embedded GIF or AVI clip).
//
// Frame record (gates are version indexes):
//   has media, media kind                        from 15: byte, int32
//   media length L, media data                   from 15, with has media: int32; L > 0:
//                                                JPEG or GIF file bytes, or a clip record
//   bitmap length B, bitmap                      int32; B > 0: a bitmap file image
//   PictureName, DisplayTicks, DrawTransparent   short string, int32, byte
//   an int32; an extra length K and K bytes      skipped
//   FrameKind, FrameTitle                        int32, short string
//   byte, int32, int32, short string, byte, byte, eight int32: skipped
//   TransparentX, TransparentY                   from 9: int32 each
//   a block of 1212 bytes                        only 12: skipped
//   two settings groups (three short strings and 428 bytes each), an int32, two bytes,
//   twelve int32, two 8-byte values              from 13: skipped
//   Width, Height                                from 14: int32 each, replacing the picture's

#include "platform/core/MemoryStream.h"
#include "platform/core/Stream.h"
#include "platform/gdi/Color.h"
#include "platform/gif/GifUnit.h"
#include "scenefile/AVIFileU.h"
#include "scenefile/MinGDIBitmapU.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace kinovaly {

class TSprite;

enum TMediaKind : std::int32_t { mkJPEG = 1, mkGIF = 2, mkAVI = 3 };

// What an animated frame keeps for its animation: the GIF file object of a GIF frame, the clip
// of a clip frame.
using TFrameMediaObject =
    std::variant<std::monostate, std::unique_ptr<TGifFile>, std::unique_ptr<TAVIImage>>;

class TFrame {
public:
  // An empty frame of `owner`, with the defaults below.
  explicit TFrame(TSprite& owner);
  // Closes the scene's media player (a clip's sound may be playing), then frees the media.
  ~TFrame();
  TFrame(const TFrame&) = delete;
  TFrame& operator=(const TFrame&) = delete;

  // Reads the frame record at the stream's position (its layout depends on
  // SceneVersionIndex) and decodes its picture. Raises EReadError for media or a bitmap the
  // bytes left do not hold, the picture classes' errors for a picture they cannot read, and
  // the clip's error for a clip frame where the AVI library is not available. With free system
  // resources at 11 percent or less the bitmap is left unread and the frame comes back Skipped.
  void ReadFromStream(Stream& stream);

  // Embedded GIF or AVI media with its object: the frame's own images change with time.
  bool IsAnimated() const;
  // The clip of a clip frame; nullptr for any other frame, and for a clip frame whose media
  // length was 0.
  TAVIImage* Clip() const;
  // The GIF file object of a GIF frame; nullptr for any other frame.
  TGifFile* Gif() const;

  // Puts the animation image that is due into DisplayBitmap (position -1), or image n
  // (position n >= 1, 1 restarting the animation); ImageChanged tells whether it did. A frame
  // without animated media only clears ImageChanged. During a tick, position -1 fetches once:
  // later calls in the same tick leave ImageChanged as the first one set it. Never raises.
  void FetchAnimationFrame(std::int32_t position);
  // Draws the frame into `target` with its top-left corner at (x, y), scaled by the two
  // factors, when it overlaps the picture of clipWidth × clipHeight; with DrawTransparent
  // the pixels of KeyColor are left out. The first draw moves the picture into DisplayBitmap
  // and picks KeyColor. Failures are dropped: the frame is then not drawn.
  void DrawFrame(Bitmap& target, std::int32_t x, std::int32_t y, double scaleX, double scaleY,
                 std::int32_t clipWidth, std::int32_t clipHeight);

  TColor KeyColor = 0;           // left out when drawn with DrawTransparent; picked at first draw
  std::int32_t DisplayTicks = 4; // ticks a still frame stays current
  bool ImageChanged = false;     // the last animation fetch put a new image in DisplayBitmap
  std::int32_t TransparentX = 0, TransparentY = 0; // the pixel that gives KeyColor; <0: none
  bool KeyColorPicked = false;
  // The picture as loaded (of animated media, its first image); moved into DisplayBitmap and
  // freed at the first draw.
  std::unique_ptr<TMinGDIBitmap> BasePicture;
  std::unique_ptr<TMinGDIBitmap> DisplayBitmap; // the bitmap that is drawn
  std::int32_t Width = 0, Height = 0;           // unscaled size
  std::int32_t FrameKind = 0;                   // not used by the player
  bool HasMedia = false;
  std::int32_t MediaKind = 0; // a TMediaKind; only GIF and AVI animate
  MemoryStream MediaData;     // after a JPEG frame, the JPEG file's bytes
  TFrameMediaObject MediaObject;
  std::int32_t AnimationTickCounter = 0; // ticks since the GIF last showed a new image
  TSprite* Owner;
  bool DrawTransparent = false;
  std::string PictureName; // not used by the player
  std::string FrameTitle;  // not used by the player
  bool Skipped = false;    // left unread for want of resources; the sprite drops it

  // What the record stores, kept for inspection: the bytes of the bitmap (B) and of the media
  // (L).
  std::int32_t BitmapSize = 0;
  std::int32_t MediaSize = 0;

private:
  // The scene's TickSerial of the last fetch of the due image made during a tick.
  std::uint64_t fetchedInTick_ = 0;

  void FetchGifImage(TGifFile& gif, std::int32_t position);
  void FetchClipFrame(TAVIImage& clip, std::int32_t position);
  void PrepareDisplayBitmap();
  void PickKeyColor(const Bitmap& target);
  void DrawDisplayBitmap(Bitmap& target, std::int32_t x, std::int32_t y, std::int32_t w,
                         std::int32_t h, bool unscaled);

  void ReadMedia(Stream& stream);
  void ReadJpeg(Stream& stream, std::int32_t length);
  void ReadGif(Stream& stream, std::int32_t length);
  void ReadClip(Stream& stream);
  void ReadBitmap(Stream& stream);
  void TakeSizeFromPicture();
};

// The fewest bytes a frame record takes at any version.
inline constexpr std::int64_t MinFrameRecordSize = 67;

} // namespace kinovaly
