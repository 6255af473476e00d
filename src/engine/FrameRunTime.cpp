// Frames at run time: moving on from one frame to the next, fetching the images of animated
// media, drawing a frame.
//
// A GIF frame shows a new image after the image's delay, counted in ticks of TimerInterval
// (at most one image per tick); a clip frame shows the clip's frame that is due by the wall
// clock since the clip last started. Once drawn, or once its media put an image there,
// DisplayBitmap holds the device format, so a draw is a plain or key-coloured copy.

#include "Frame.h"

#include "Rounding.h"
#include "Scene.h"
#include "Sprite.h"

#include "platform/core/TickCount.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/PaletteMode.h"

#include <algorithm>
#include <climits>
#include <exception>

namespace kinovaly {

namespace {

// GIF images shorter than this many hundredths of a second count as this long.
constexpr int ShortestGifDelay = 5;

int ClampToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

} // namespace

bool TFrame::IsAnimated() const {
  return HasMedia && (MediaKind == mkGIF || MediaKind == mkAVI) &&
         !std::holds_alternative<std::monostate>(MediaObject);
}

TAVIImage* TFrame::Clip() const {
  const auto* clip = std::get_if<std::unique_ptr<TAVIImage>>(&MediaObject);
  return clip != nullptr ? clip->get() : nullptr;
}

TGifFile* TFrame::Gif() const {
  const auto* gif = std::get_if<std::unique_ptr<TGifFile>>(&MediaObject);
  return gif != nullptr ? gif->get() : nullptr;
}

void TFrame::FetchAnimationFrame(std::int32_t position) {
  // Spawned copies share their sprite's frames: within a tick only the first of them fetches,
  // and the others see what it found.
  const TKinovalyScene& scene = *Owner->Scene;
  if (position == -1 && scene.InTick) {
    if (fetchedInTick_ == scene.TickSerial) {
      return;
    }
    fetchedInTick_ = scene.TickSerial;
  }
  ImageChanged = false;
  if (!HasMedia) {
    return;
  }
  if (TGifFile* gif = Gif(); gif != nullptr && MediaKind == mkGIF) {
    FetchGifImage(*gif, position);
  } else if (TAVIImage* clip = Clip(); clip != nullptr && MediaKind == mkAVI) {
    FetchClipFrame(*clip, position);
  }
}

void TFrame::FetchGifImage(TGifFile& gif, std::int32_t position) {
  try {
    if (gif.ImageCount() <= 1) {
      return;
    }
    DisplayBitmap->EnsureImage();
    int delay = gif.ImageDelay(gif.CurrentImage());
    if (position == -1) {
      delay = std::max(delay, ShortestGifDelay);
      const std::int32_t interval = Owner->Scene->TimerInterval;
      bool due = true;
      if (interval > 0) {
        const double imagesPerTick = (100.0 / delay) / (1000.0 / interval);
        if (imagesPerTick <= 1) {
          AnimationTickCounter = Plus32(AnimationTickCounter, 1);
          due = AnimationTickCounter >= RoundSaturated(1 / imagesPerTick);
          if (due) {
            AnimationTickCounter = 0;
          }
        }
      }
      if (due) {
        gif.RenderNext(*DisplayBitmap);
        ImageChanged = true;
      }
    } else {
      gif.RenderImage(position, *DisplayBitmap);
      ImageChanged = true;
    }
    if (ImageChanged) {
      DisplayBitmap->SetPixelFormat(pfDevice);
    }
  } catch (const std::exception&) {
    DisplayBitmap->SaveAndRelease();
  }
}

void TFrame::FetchClipFrame(TAVIImage& clip, std::int32_t position) {
  try {
    DisplayBitmap->EnsureImage();
    clip.Wrapped = false;
    if (position != -1) {
      clip.GetFrame(position, *DisplayBitmap);
      ImageChanged = true;
      clip.Wrapped = false;
    } else if (clip.FramesPerSecond <= 0) {
      clip.NextFrame(*DisplayBitmap);
      ImageChanged = true;
    } else {
      const std::int64_t elapsed = std::int64_t{TickCount()} - std::int64_t{clip.ClipStartTick};
      const std::int64_t due = RoundSaturated(elapsed / (1000.0 / clip.FramesPerSecond));
      if (due == clip.CurrentFrame) {
        // The frame shown is still the one due.
      } else if (due <= 1) {
        clip.NextFrame(*DisplayBitmap);
        ImageChanged = true;
      } else if (due > clip.FrameCount) {
        // Past the end: a clip that has just started again restarts its clock and sound; one
        // that has run through wraps, and loops when it is its sprite's only frame.
        if (clip.CurrentFrame == 1) {
          clip.GetFrame(1, *DisplayBitmap);
        } else {
          clip.Wrapped = true;
          if (Owner->Frames().size() <= 1) {
            clip.GetFrame(1, *DisplayBitmap);
          }
        }
      } else {
        clip.GetFrame(static_cast<std::int32_t>(due), *DisplayBitmap);
        ImageChanged = true;
      }
    }
  } catch (const std::exception&) {
    // The frame keeps the image it had.
  }
  try {
    DisplayBitmap->SetPixelFormat(pfDevice);
    DisplayBitmap->SaveAndRelease();
  } catch (const std::exception&) {
    // Nothing more can be done for the image here.
  }
}

void TFrame::DrawFrame(Bitmap& target, std::int32_t x, std::int32_t y, double scaleX, double scaleY,
                       std::int32_t clipWidth, std::int32_t clipHeight) {
  const std::int32_t w = RoundToPixel(Width * scaleX);
  const std::int32_t h = RoundToPixel(Height * scaleY);
  const bool visible = w > 0 && h > 0 && x < clipWidth && y < clipHeight &&
                       std::int64_t{x} + w > 0 && std::int64_t{y} + h > 0;
  try {
    if (visible) {
      PrepareDisplayBitmap();
      PickKeyColor(target);
      try {
        DrawDisplayBitmap(target, x, y, w, h, scaleX == 1 && scaleY == 1);
      } catch (const std::exception&) {
        // The frame is not drawn in this tick.
      }
    }
  } catch (const std::exception&) {
    // The frame is not drawn in this tick.
  }
  DisplayBitmap->SaveAndRelease();
}

// The first draw copies the picture as loaded into DisplayBitmap, in the device format, and
// frees it. A DisplayBitmap that gave its image back while resources were low brings it back
// instead: the picture is gone by then.
void TFrame::PrepareDisplayBitmap() {
  DisplayBitmap->EnsureImage();
  if (DisplayBitmap->Empty() && BasePicture != nullptr) {
    DisplayBitmap->SetPixelFormat(pfDevice);
    DisplayBitmap->SetSize(BasePicture->Width(), BasePicture->Height());
    if (PaletteMode() && BasePicture->HasPalette()) {
      DisplayBitmap->SetPalette(BasePicture->GetPalette());
    }
    DisplayBitmap->GetCanvas().Draw(0, 0, *BasePicture);
    DisplayBitmap->SaveAndRelease();
    BasePicture.reset();
    DisplayBitmap->EnsureImage();
  }
}

// The key colour is the colour pixel (TransparentX, TransparentY) takes in the target's
// format, taken once per frame: white where the pixel lies outside the picture, as a new
// bitmap's pixels are.
void TFrame::PickKeyColor(const Bitmap& target) {
  if (TransparentX < 0 || TransparentY < 0 || KeyColorPicked) {
    return;
  }
  DisplayBitmap->SetTransparentFlag(false);
  Bitmap probe(1, 1, target.Format());
  probe.GetCanvas().Draw(-TransparentX, -TransparentY, *DisplayBitmap);
  KeyColor = probe.ColorAt(0, 0);
  KeyColorPicked = true;
}

void TFrame::DrawDisplayBitmap(Bitmap& target, std::int32_t x, std::int32_t y, std::int32_t w,
                               std::int32_t h, bool unscaled) {
  Canvas& canvas = target.GetCanvas();
  const TRect placed{x, y, ClampToInt(std::int64_t{x} + w), ClampToInt(std::int64_t{y} + h)};
  if (!DrawTransparent) {
    if (unscaled) {
      canvas.Draw(x, y, *DisplayBitmap);
    } else {
      canvas.StretchDraw(placed, *DisplayBitmap);
    }
    return;
  }
  if (w == Width && h == Height) {
    DisplayBitmap->SetTransparentFlag(true);
    DisplayBitmap->SetTransparentColor(KeyColor);
    canvas.Draw(x, y, *DisplayBitmap);
    return;
  }
  // Scaled with a key colour: the picture is stretched into a bitmap of its own first, and
  // only the part of it that falls on the target is made.
  const TRect shown = IntersectRect(placed, {0, 0, target.Width(), target.Height()});
  if (shown.IsEmpty()) {
    return;
  }
  DisplayBitmap->SetTransparentFlag(false);
  Bitmap scaled(shown.Width(), shown.Height(), DisplayBitmap->GetPixelFormat());
  if (PaletteMode() && DisplayBitmap->HasPalette()) {
    scaled.SetPalette(DisplayBitmap->GetPalette());
  }
  scaled.GetCanvas().StretchDraw({placed.Left - shown.Left, placed.Top - shown.Top,
                                  ClampToInt(std::int64_t{placed.Left} - shown.Left + w),
                                  ClampToInt(std::int64_t{placed.Top} - shown.Top + h)},
                                 *DisplayBitmap);
  scaled.SetTransparentColor(KeyColor);
  scaled.SetTransparent(true);
  canvas.Draw(shown.Left, shown.Top, scaled);
}

// A still frame stays current for DisplayTicks committed ticks (one when DisplayTicks <= 1);
// an animated frame until its media has wrapped.
bool TSprite::AdvanceFrame() {
  TFrame* frame = CurrentFrame();
  if (frame == nullptr) {
    return false;
  }
  const bool finished = frame->IsAnimated();
  if (finished) {
    if (TGifFile* gif = frame->Gif()) {
      if (!gif->TakeWrapped()) {
        return false;
      }
      gif->SetNextImage(1);
    } else if (TAVIImage* clip = frame->Clip()) {
      if (!clip->TakeWrapped()) {
        return false;
      }
      clip->Wrapped = false;
    }
  } else {
    FrameTicks = Plus32(FrameTicks, 1);
    if (FrameTicks < frame->DisplayTicks) {
      return false;
    }
  }
  FrameTicks = 0;
  SetFrameIndex(CurrentFrameIndex() + 1);

  // A clip frame that becomes current starts again at its first frame, which starts its sound
  // when a player is attached; the player stays attached.
  TFrame* next = CurrentFrame();
  if (TAVIImage* clip = next->Clip(); clip != nullptr && next->MediaKind == mkAVI) {
    TMediaPlayer* player = clip->AttachedPlayer;
    clip->GetFrame(1, *next->DisplayBitmap);
    clip->AttachedPlayer = player;
    clip->Wrapped = false;
  }
  return finished;
}

} // namespace kinovaly
