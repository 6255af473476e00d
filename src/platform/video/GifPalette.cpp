// The palette of an animated GIF: every frame goes through FFmpeg's palettegen filter, which
// counts the colours of the whole animation and picks the 256 that represent it best.

#include "VideoWriter.h"

#include "FfmpegObjects.h"
#include "GifFrames.h"
#include "PictureAreas.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include <cstring>

namespace kinovaly {

using namespace video_detail;

// Kept between calls: the palettegen graph, one reused frame that holds the latest picture, and
// the number of frames sent, which also serves as their pts.
struct GifPalette::State {
  FilterGraph Filters;
  FramePtr Frame;
  std::int64_t Count = 0;
};

GifPalette::GifPalette(int width, int height) : state_(std::make_unique<State>()) {
  QuietFfmpeg();
  // The time base is fixed at 1/25 because only colours matter here; stats_mode=full counts every
  // frame's pixels towards one palette.
  state_->Filters = MakeFilterGraph(
      width, height, {1, 25},
      "[in]palettegen=max_colors=256:reserve_transparent=0:stats_mode=full[out]", false);
  state_->Frame = NewOpaqueFrame(width, height);
}

GifPalette::~GifPalette() = default;

void GifPalette::AddFrame(const PixelView& picture) {
  // After the first frame only the changed areas are copied, because the reused frame still holds
  // the picture before.
  CopyOpaque(picture, AreasToWrite(picture, state_->Count == 0), *state_->Frame);
  state_->Frame->pts = state_->Count++;
  Check(av_buffersrc_write_frame(state_->Filters.Input, state_->Frame.get()), "palette");
}

std::vector<std::uint32_t> GifPalette::Finish() {
  // A null frame ends the input, and only then does palettegen give out its palette frame.
  Check(av_buffersrc_add_frame(state_->Filters.Input, nullptr), "palette");
  FramePtr palette = NewFrame();
  Check(av_buffersink_get_frame(state_->Filters.Output, palette.get()), "palette");
  std::vector<std::uint32_t> colors;
  for (int y = 0; y < palette->height; ++y) {
    for (int x = 0; x < palette->width; ++x) {
      std::uint32_t color = 0;
      std::memcpy(&color, palette->data[0] + y * palette->linesize[0] + 4 * x, 4);
      colors.push_back(color | 0xFF000000u);
    }
  }
  // The top byte of each colour is forced opaque, and the list is padded or cut to exactly 256
  // entries, the padding being opaque black.
  colors.resize(256, 0xFF000000u);
  return colors;
}

} // namespace kinovaly
