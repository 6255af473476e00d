/*
 * Makes the BGRA frames that palette gathering and GIF writing copy pictures into, with every
 * pixel forced opaque, and builds FFmpeg filter graphs from a text description. MakeFilterGraph
 * creates a buffer source for the picture, a second one for the palette when asked, and one
 * buffersink. It hands them to the parser as the labelled open ends [in], [palette] and [out],
 * then configures the graph. Callers then push frames into Input (and Palette) with av_buffersrc
 * calls and pull results from Output.
 */
#include "GifFrames.h"

#include "PictureAreas.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include <cstring>

namespace kinovaly::video_detail {

namespace {

struct InOutFree {
  void operator()(AVFilterInOut* list) const { avfilter_inout_free(&list); }
};
using InOutPtr = std::unique_ptr<AVFilterInOut, InOutFree>;

AVFilterContext* NewSource(AVFilterGraph& graph, const char* name, int width, int height,
                           AVRational timeBase) {
  // The pixel format is passed as its enum number. For example, a 320 x 200 picture at 1/25 gives
  // video_size=320x200, the BGRA number, and time_base=1/25.
  const std::string arguments =
      "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
      ":pix_fmt=" + std::to_string(AV_PIX_FMT_BGRA) + ":time_base=" + std::to_string(timeBase.num) +
      "/" + std::to_string(timeBase.den);
  AVFilterContext* source = nullptr;
  Check(avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), name,
                                     arguments.c_str(), nullptr, &graph),
        "GIF filter input");
  return source;
}

// Links a source to the label of the same name: one entry of the graph's open outputs.
AVFilterInOut* Label(AVFilterContext* source, const char* name, AVFilterInOut* next) {
  AVFilterInOut* entry = avfilter_inout_alloc();
  if (entry == nullptr) {
    throw EVideoError("out of memory for a GIF filter");
  }
  // The name is copied with av_strdup because avfilter_inout_free releases it with av_free.
  entry->name = av_strdup(name);
  entry->filter_ctx = source;
  entry->pad_idx = 0;
  entry->next = next;
  return entry;
}

} // namespace

FramePtr NewOpaqueFrame(int width, int height) {
  FramePtr frame = NewFrame();
  frame->format = AV_PIX_FMT_BGRA;
  frame->width = width;
  frame->height = height;
  // Alignment 0 lets FFmpeg choose the row alignment, so linesize may be larger than width times
  // 4.
  Check(av_frame_get_buffer(frame.get(), 0), "GIF frame");
  return frame;
}

void CopyOpaque(const PixelView& picture, std::span<const TRect> areas, AVFrame& frame) {
  // If a filter still holds a reference to this buffer, the frame first gets its own copy of the
  // data. The frame sent earlier is not overwritten, and unchanged areas keep the previous
  // picture.
  Check(av_frame_make_writable(&frame), "GIF frame");
  for (const TRect& area : areas) {
    CopyArea(picture, area, frame.data[0], frame.linesize[0], true);
  }
}

FilterGraph MakeFilterGraph(int width, int height, AVRational timeBase, const std::string& filters,
                            bool paletteInput) {
  FilterGraph result;
  result.Graph.reset(avfilter_graph_alloc());
  if (!result.Graph) {
    throw EVideoError("out of memory for the GIF filters");
  }
  AVFilterGraph& graph = *result.Graph;
  graph.nb_threads = 1;
  result.Input = NewSource(graph, "in", width, height, timeBase);
  if (paletteInput) {
    result.Palette = NewSource(graph, "palette", PaletteSide, PaletteSide, timeBase);
  }
  Check(avfilter_graph_create_filter(&result.Output, avfilter_get_by_name("buffersink"), "out",
                                     nullptr, nullptr, &graph),
        "GIF filter output");

  // The sources are the graph's open outputs and the sink is its open input, the reverse of the
  // roles their labels play inside the filter text.
  InOutPtr outputs(Label(result.Input, "in",
                         paletteInput ? Label(result.Palette, "palette", nullptr) : nullptr));
  InOutPtr inputs(Label(result.Output, "out", nullptr));
  // The parser takes these lists and may replace them. They go back under the handles after the
  // call whether parsing succeeds or fails, so whatever is left gets freed.
  AVFilterInOut* openInputs = inputs.release();
  AVFilterInOut* openOutputs = outputs.release();
  const int parsed =
      avfilter_graph_parse_ptr(&graph, filters.c_str(), &openInputs, &openOutputs, nullptr);
  inputs.reset(openInputs);
  outputs.reset(openOutputs);
  // Checked only once the lists are back under handles, so a parse error still frees them.
  Check(parsed, "GIF filters");
  // Configuring negotiates formats and sizes between the linked filters; frames can only be sent
  // after this.
  Check(avfilter_graph_config(&graph, nullptr), "GIF filters");
  return result;
}

} // namespace kinovaly::video_detail
