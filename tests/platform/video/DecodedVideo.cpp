/*
 * Opens a file with libavformat and records the container's name and the best video and audio
 * streams' codec names and colour tags. It then reads every packet, sends it to its stream's
 * decoder and takes every frame that decoder has ready. Video frames become BGR0 pictures of the
 * decoder's size. Sound frames go through a resampler into interleaved 16-bit stereo at 44100 Hz.
 * After the last packet both decoders are flushed with a null packet, so frames they held back are
 * kept too; failures are reported with ADD_FAILURE, and whatever has been filled in so far is
 * returned.
 */
#include "DecodedVideo.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <memory>

namespace kinovaly::test {

namespace {

// Deleters for the FFmpeg objects held in unique_ptr; each free function takes the address of the
// deleter's local copy of the pointer.
struct InputFree {
  void operator()(AVFormatContext* input) const { avformat_close_input(&input); }
};
struct CodecFree {
  void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ResamplerFree {
  void operator()(SwrContext* resampler) const { swr_free(&resampler); }
};

using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;

// Copies the stream's parameters into the context before opening it, so width, height, pixel or
// sample format and channel layout are known afterwards; fails the test and returns null when no
// decoder exists or it will not open.
CodecPtr OpenDecoder(const AVStream& stream) {
  const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
  CodecPtr context(avcodec_alloc_context3(codec));
  avcodec_parameters_to_context(context.get(), stream.codecpar);
  context->thread_count = 1;
  if (codec == nullptr || avcodec_open2(context.get(), codec, nullptr) < 0) {
    ADD_FAILURE() << "cannot decode " << avcodec_get_name(stream.codecpar->codec_id);
    return nullptr;
  }
  return context;
}

// Turns a count in the stream's time base into seconds, e.g. 7680 in a 1/12800 time base gives
// 0.6.
double StreamEnd(const AVStream& stream, std::int64_t lastEnd) {
  return lastEnd * av_q2d(stream.time_base);
}

} // namespace

DecodedVideo DecodeVideo(const std::filesystem::path& file) {
  DecodedVideo video;
  // Sets FFmpeg's logging level for the whole process, not just this call.
  av_log_set_level(AV_LOG_QUIET);
  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, file.c_str(), nullptr, nullptr) < 0) {
    ADD_FAILURE() << "cannot open " << file;
    return video;
  }
  std::unique_ptr<AVFormatContext, InputFree> input(opened);
  // Probes packets for stream parameters and the duration that the header alone may not give.
  avformat_find_stream_info(input.get(), nullptr);
  video.Container = input->iformat->name;
  // The duration is in AV_TIME_BASE units, so 2000000 gives 2.0; an unknown (negative) or zero
  // duration leaves 0.
  video.Seconds = input->duration > 0 ? input->duration / double(AV_TIME_BASE) : 0;

  // Both lookups return a negative index when no such stream exists; a negative soundIndex means
  // no sound is decoded.
  const int videoIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int soundIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (videoIndex < 0) {
    ADD_FAILURE() << file << " has no video stream";
    return video;
  }
  const AVStream& videoStream = *input->streams[videoIndex];
  video.VideoCodec = avcodec_get_name(videoStream.codecpar->codec_id);
  const char* matrix = av_color_space_name(videoStream.codecpar->color_space);
  // av_color_space_name can return null, which must not be assigned to a std::string.
  video.ColorMatrix = matrix != nullptr ? matrix : "";
  video.ColorRange = av_color_range_name(videoStream.codecpar->color_range);
  CodecPtr videoCodec = OpenDecoder(videoStream);
  CodecPtr soundCodec;
  std::unique_ptr<SwrContext, ResamplerFree> resampler;
  if (soundIndex >= 0) {
    const AVStream& soundStream = *input->streams[soundIndex];
    video.SoundCodec = avcodec_get_name(soundStream.codecpar->codec_id);
    soundCodec = OpenDecoder(soundStream);
    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, 2);
    SwrContext* made = nullptr;
    swr_alloc_set_opts2(&made, &stereo, AV_SAMPLE_FMT_S16, 44100, &soundCodec->ch_layout,
                        soundCodec->sample_fmt, soundCodec->sample_rate, 0, nullptr);
    swr_init(made);
    resampler.reset(made);
  }
  // Without a video decoder the facts gathered so far are returned with no frames; OpenDecoder has
  // already failed the test.
  if (!videoCodec) {
    return video;
  }
  video.Width = videoCodec->width;
  video.Height = videoCodec->height;

  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  std::int64_t videoEnd = 0;
  // Each ready frame is converted from its own pixel format by a fresh point-sampling scaler into
  // one packed buffer with a stride of Width * 4, e.g. 64 x 48 gives 12288 bytes.
  auto takeVideo = [&] {
    while (avcodec_receive_frame(videoCodec.get(), frame.get()) == 0) {
      std::vector<std::uint8_t> pixels(static_cast<std::size_t>(video.Width) * video.Height * 4);
      SwsContext* scaler = sws_getContext(
          video.Width, video.Height, static_cast<AVPixelFormat>(frame->format), video.Width,
          video.Height, AV_PIX_FMT_BGR0, SWS_POINT, nullptr, nullptr, nullptr);
      std::uint8_t* rows[1] = {pixels.data()};
      const int strides[1] = {video.Width * 4};
      sws_scale(scaler, frame->data, frame->linesize, 0, video.Height, rows, strides);
      sws_freeContext(scaler);
      video.Frames.push_back(std::move(pixels));
    }
  };
  // swr_get_out_samples bounds the output for this input plus what the resampler holds; the buffer
  // has two values per sample, and only the made * 2 values actually written are kept.
  auto takeSound = [&] {
    while (avcodec_receive_frame(soundCodec.get(), frame.get()) == 0) {
      const int room = swr_get_out_samples(resampler.get(), frame->nb_samples);
      std::vector<std::int16_t> samples(static_cast<std::size_t>(room) * 2);
      std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(samples.data())};
      const int made =
          swr_convert(resampler.get(), out, room,
                      const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
      video.Sound.insert(video.Sound.end(), samples.begin(), samples.begin() + made * 2);
    }
  };
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    if (packet->stream_index == videoIndex) {
      // Keeps the largest pts + duration, in the stream's time base, so packets that arrive out of
      // presentation order still give the end of the last frame.
      videoEnd = std::max(videoEnd, packet->pts + packet->duration);
      avcodec_send_packet(videoCodec.get(), packet.get());
      takeVideo();
    } else if (packet->stream_index == soundIndex && soundCodec) {
      avcodec_send_packet(soundCodec.get(), packet.get());
      takeSound();
    }
    av_packet_unref(packet.get());
  }
  // A null packet puts the decoder into draining, handing over frames it was still holding back.
  avcodec_send_packet(videoCodec.get(), nullptr);
  takeVideo();
  if (soundCodec) {
    avcodec_send_packet(soundCodec.get(), nullptr);
    takeSound();
  }
  // A start_time that is unset (a negative value) is clamped to 0; e.g. start 0 and end 7680 at
  // 1/12800 gives 0.6 seconds.
  video.VideoSeconds =
      StreamEnd(videoStream, videoEnd - std::max<std::int64_t>(videoStream.start_time, 0));
  return video;
}

} // namespace kinovaly::test
