// Frames at run time: moving on from one frame to the next, fetching the images of animated
// media, drawing a frame.
//
// Still frames are complete here. Animated media (GIF and AVI) keep their first image for
// now: fetching their images, leaving an animated frame when its media wraps, restarting a
// clip that becomes current, and drawing the pixels are still to be written, in the three
// places marked below.

#include "Frame.h"

#include "Rounding.h"
#include "Sprite.h"

namespace kinovaly {

bool TFrame::IsAnimated() const {
  return HasMedia && (MediaKind == mkGIF || MediaKind == mkAVI) &&
         !std::holds_alternative<std::monostate>(MediaObject);
}

TAVIImage* TFrame::Clip() const {
  const auto* clip = std::get_if<std::unique_ptr<TAVIImage>>(&MediaObject);
  return clip != nullptr ? clip->get() : nullptr;
}

void TFrame::FetchAnimationFrame(std::int32_t) {
  ImageChanged = false;
  if (!IsAnimated()) {
    return;
  }
  // To be written: the due image of the GIF or clip.
}

void TFrame::DrawFrame(Bitmap&, std::int32_t, std::int32_t, double, double, std::int32_t,
                       std::int32_t) {
  // To be written: the visibility test, the first-use copy, the key colour and the drawing.
}

// A still frame stays current for DisplayTicks committed ticks (one when DisplayTicks <= 1).
bool TSprite::AdvanceFrame() {
  const TFrame* frame = CurrentFrame();
  if (frame == nullptr) {
    return false;
  }
  if (frame->IsAnimated()) {
    // To be written: the frame is left once its media has wrapped.
    return false;
  }
  FrameTicks = Plus32(FrameTicks, 1);
  if (FrameTicks < frame->DisplayTicks) {
    return false;
  }
  FrameTicks = 0;
  SetFrameIndex(CurrentFrameIndex() + 1);
  // To be written: a clip frame that becomes current starts again at its frame 1.
  return false;
}

} // namespace kinovaly
