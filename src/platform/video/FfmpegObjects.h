#pragma once
// Owning handles of the FFmpeg objects the writer uses, so that every way out frees them, and
// the check that turns an FFmpeg error code into an exception.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

#include <memory>
#include <string>

namespace kinovaly::video_detail {

struct CodecContextFree {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FilterGraphFree {
  void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
struct ResamplerFree {
  void operator()(SwrContext* resampler) const { swr_free(&resampler); }
};
struct AudioFifoFree {
  void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphFree>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerFree>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoFree>;

// Raises EVideoError with FFmpeg's text when `result` is an error code; returns it otherwise.
int Check(int result, const std::string& what);

FramePtr NewFrame();
PacketPtr NewPacket();

// Gives a video frame whose format, width and height are set its planes, laid out as
// av_frame_get_buffer lays them out (rows aligned, heights padded, room to read past the end).
// A frame of 2 MiB or more starts at a 2 MiB boundary and asks for huge pages: converting a
// picture's changed areas into a frame of 1920 x 1080 touches a page per row of each area, and
// on small pages those lookups cost as much as the conversion.
void GetFrameBuffer(AVFrame& frame);

// FFmpeg says nothing on the error output: the writer reports its own failures.
void QuietFfmpeg();

} // namespace kinovaly::video_detail
