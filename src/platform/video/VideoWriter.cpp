// The writer: a muxer over the caller's stream (FFmpeg's custom I/O, so FFmpeg never opens a
// file by name), a video encoder fed with the pictures' changed areas (FrameConverter; for a
// GIF, the paletteuse filter with the palette of the whole animation), and a sound encoder
// fed through swresample and a FIFO of whole encoder frames. Sound is encoded only as far as
// the frames go, so the two stay interleaved in the file.

#include "VideoWriter.h"

#include "FfmpegObjects.h"
#include "GifFrames.h"
#include "PictureAreas.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>
#include <string>

namespace kinovaly {

using namespace video_detail;

namespace {

constexpr int IoBufferSize = 1 << 16;

// How one VideoFormat is written: its container, its encoders by FFmpeg name, the video pixel
// format, the sound rate and bit rate, and its description text.
struct Recipe {
  const char* Muxer;
  const char* VideoEncoder;
  AVPixelFormat PixelFormat;
  const char* SoundEncoder; // nullptr: no sound
  int SoundRate;
  std::int64_t SoundBitRate; // 0: lossless
  const char* Description;
};

Recipe RecipeOf(VideoFormat format) {
  switch (format) {
  case VideoFormat::Mp4:
    return {"mp4", "libx264", AV_PIX_FMT_YUV420P, "aac", VideoSoundRate, 160000, "H.264 video"};
  case VideoFormat::WebM:
    return {"webm", "libvpx-vp9", AV_PIX_FMT_YUV420P, "libopus", 48000, 128000, "VP9 video"};
  case VideoFormat::Matroska:
    return {"matroska",     "ffv1", AV_PIX_FMT_0RGB32,    "flac",
            VideoSoundRate, 0,      "FFV1 lossless video"};
  case VideoFormat::Gif: return {"gif", "gif", AV_PIX_FMT_PAL8, nullptr, 0, 0, "animated GIF"};
  }
  return {};
}

const char* SoundDescription(VideoFormat format) {
  switch (format) {
  case VideoFormat::Mp4: return "AAC sound";
  case VideoFormat::WebM: return "Opus sound";
  case VideoFormat::Matroska: return "FLAC sound";
  case VideoFormat::Gif: break;
  }
  return "";
}

// The write callback of the custom I/O. No exception may unwind through FFmpeg's C code, so a
// failed write becomes AVERROR(EIO), which FFmpeg records on the I/O context; Finish checks that
// record.
int WritePacket(void* opaque, std::uint8_t* buffer, int size) {
  try {
    static_cast<Stream*>(opaque)->WriteBuffer(buffer, static_cast<std::size_t>(size));
    return size;
  } catch (const std::exception&) {
    return AVERROR(EIO);
  }
}

// The seek callback. AVSEEK_FORCE may be ORed into whence, so it is masked off. AVSEEK_SIZE asks
// for the stream's size rather than a move; any other non-negative result is taken as the new
// position.
std::int64_t SeekStream(void* opaque, std::int64_t offset, int whence) {
  Stream& stream = *static_cast<Stream*>(opaque);
  try {
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return stream.Size();
    case SEEK_SET: return stream.Seek(offset, SeekOrigin::Begin);
    case SEEK_CUR: return stream.Seek(offset, SeekOrigin::Current);
    case SEEK_END: return stream.Seek(offset, SeekOrigin::End);
    default: return AVERROR(EINVAL);
    }
  } catch (const std::exception&) {
    return AVERROR(EIO);
  }
}

// Encoders are looked up by name because an FFmpeg build may lack external ones such as libx264 or
// libvpx-vp9; the error names the one that is missing.
const AVCodec* FindEncoder(const char* name) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (codec == nullptr) {
    throw EVideoError(std::string("this FFmpeg has no encoder ") + name +
                      " (install the FFmpeg libraries with it)");
  }
  return codec;
}

// Sets an encoder's private option, where the encoder has it.
void SetOption(AVCodecContext& context, const char* name, const char* value) {
  // The result of av_opt_set is not checked, so an option the encoder lacks leaves its default in
  // place.
  av_opt_set(context.priv_data, name, value, 0);
}

void CheckSize(const PixelView& picture, int width, int height) {
  if (picture.Width != width || picture.Height != height) {
    throw EVideoError("a frame of " + std::to_string(picture.Width) + "x" +
                      std::to_string(picture.Height) + " in a video of " + std::to_string(width) +
                      "x" + std::to_string(height));
  }
}

} // namespace

// The extension is lowercased first, so .MP4 counts as .mp4; a missing or unknown extension gives
// no format.
std::optional<VideoFormat> VideoFormatOfFile(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".mp4") {
    return VideoFormat::Mp4;
  }
  if (extension == ".webm") {
    return VideoFormat::WebM;
  }
  if (extension == ".mkv") {
    return VideoFormat::Matroska;
  }
  if (extension == ".gif") {
    return VideoFormat::Gif;
  }
  return std::nullopt;
}

const char* VideoFormatDescription(VideoFormat format, bool withSound) {
  // thread_local keeps the returned pointer valid until the next call on the same thread; a caller
  // that keeps the text must copy it.
  static thread_local std::string text;
  text = RecipeOf(format).Description;
  if (withSound && VideoFormatHasSound(format)) {
    text += " with ";
    text += SoundDescription(format);
  }
  return text.c_str();
}

// A format has sound exactly when its recipe names a sound encoder, which is every format but GIF.
bool VideoFormatHasSound(VideoFormat format) { return RecipeOf(format).SoundEncoder != nullptr; }

// Converted stays false until the first picture, so that picture fills the whole frame. After it
// only changed areas are rewritten, which relies on the frame still holding the previous picture.
struct FrameConverter::State {
  FramePtr Frame;
  bool Converted = false; // the frame holds the picture given before
};

FrameConverter::FrameConverter(VideoFormat format, int width, int height)
    : state_(std::make_unique<State>()) {
  if (format == VideoFormat::Gif) {
    throw EVideoError("a GIF's frames are mapped onto its palette, not converted");
  }
  state_->Frame = NewFrame();
  state_->Frame->format = RecipeOf(format).PixelFormat;
  state_->Frame->width = width;
  state_->Frame->height = height;
  GetFrameBuffer(*state_->Frame);
}

FrameConverter::~FrameConverter() = default;

void FrameConverter::Convert(const PixelView& picture) {
  AVFrame& frame = *state_->Frame;
  CheckSize(picture, frame.width, frame.height);
  // The encoder may still hold the frame of before: it gets its own copy then, and this one
  // keeps the picture of before where nothing changed.
  Check(av_frame_make_writable(&frame), "a frame");
  const std::vector<TRect> areas = AreasToWrite(picture, !state_->Converted);
  // The YUV 4:2:0 recipes (H.264, VP9) convert; the only other format here, 0RGB32 for FFV1, takes
  // the 32-bit pixels as they are.
  if (frame.format == AV_PIX_FMT_YUV420P) {
    const Yuv420Planes planes{frame.data[0],     frame.linesize[0], frame.data[1],
                              frame.linesize[1], frame.data[2],     frame.linesize[2]};
    for (const TRect& area : areas) {
      ConvertToYuv420(picture, area, planes);
    }
  } else {
    for (const TRect& area : areas) {
      CopyArea(picture, area, frame.data[0], frame.linesize[0], false);
    }
  }
  state_->Converted = true;
}

// Muxer and Io are freed by hand in ~State. The encoders, filters and FIFO are freed by their
// handles, which are destroyed after the destructor body has run.
struct VideoWriter::State {
  VideoSettings Settings;
  Recipe Kind;
  Stream* Output = nullptr;
  AVFormatContext* Muxer = nullptr;
  AVIOContext* Io = nullptr;
  bool HeaderWritten = false;
  bool Finished = false;

  CodecContextPtr Video;
  AVStream* VideoStream = nullptr;
  std::unique_ptr<FrameConverter> Converter;
  FramePtr Picture; // a GIF's frame before it is mapped onto the palette
  FilterGraph GifFilters;
  std::int64_t Frames = 0;

  CodecContextPtr Sound;
  AVStream* SoundStream = nullptr;
  ResamplerPtr Resampler;
  AudioFifoPtr Fifo;
  std::vector<std::int16_t> Pending; // sound given and not yet resampled, interleaved
  std::int64_t SoundFramesIn = 0;    // stereo samples resampled so far, at VideoSoundRate
  std::int64_t SoundPts = 0;         // samples encoded, at the encoder's rate
  PacketPtr Packet;

  ~State() {
    if (Muxer != nullptr) {
      if (Io != nullptr) {
        // The AVIO buffer is freed through the context because FFmpeg may have replaced the buffer
        // it was given. With custom I/O, the format context does not free pb itself.
        av_freep(&Io->buffer);
        avio_context_free(&Io);
      }
      avformat_free_context(Muxer);
    }
  }

  // This must run before the encoders are made, because NewEncoder reads the muxer's format flags.
  void OpenMuxer() {
    Check(avformat_alloc_output_context2(&Muxer, nullptr, Kind.Muxer, nullptr), "the container");
    auto* buffer = static_cast<unsigned char*>(av_malloc(IoBufferSize));
    if (buffer == nullptr) {
      throw EVideoError("out of memory for the output");
    }
    // With write_flag 1 and no read callback, the context only writes to Output and seeks in it.
    Io = avio_alloc_context(buffer, IoBufferSize, 1, Output, nullptr, WritePacket, SeekStream);
    if (Io == nullptr) {
      av_free(buffer);
      throw EVideoError("out of memory for the output");
    }
    Muxer->pb = Io;
    Muxer->flags |= AVFMT_FLAG_CUSTOM_IO;
  }

  CodecContextPtr NewEncoder(const AVCodec* codec) {
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) {
      throw EVideoError("out of memory for an encoder");
    }
    // Containers that want codec parameters in their header ask for global headers, so the encoder
    // puts them in extradata rather than in its first packets.
    if ((Muxer->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
      context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    return context;
  }

  void OpenVideo() {
    const AVCodec* codec = FindEncoder(Kind.VideoEncoder);
    Video = NewEncoder(codec);
    AVCodecContext& video = *Video;
    video.width = Settings.Width;
    video.height = Settings.Height;
    video.pix_fmt = Kind.PixelFormat;
    // One tick per frame: 30000/1001 frames per second gives a time base of 1001/30000, so a
    // frame's pts equals its index.
    video.time_base = {Settings.Rate.Denominator, Settings.Rate.Numerator};
    video.framerate = {Settings.Rate.Numerator, Settings.Rate.Denominator};
    video.thread_count = 0;
    if (Kind.PixelFormat == AV_PIX_FMT_YUV420P) {
      // The conversion's colours, tagged: players otherwise take BT.709, the matrix of
      // high-definition video, for a film of 1280 x 720 or more, and shift its colours.
      video.colorspace = AVCOL_SPC_SMPTE170M;
      video.color_range = AVCOL_RANGE_MPEG;
    }
    switch (Settings.Format) {
    case VideoFormat::Mp4:
      SetOption(video, "preset", "veryfast");
      SetOption(video, "crf", "20");
      break;
    case VideoFormat::WebM:
      video.bit_rate = 0;
      SetOption(video, "deadline", "realtime");
      SetOption(video, "cpu-used", "8");
      SetOption(video, "row-mt", "1");
      SetOption(video, "crf", "30");
      break;
    case VideoFormat::Matroska:
      video.level = 3;
      SetOption(video, "slices", "4");
      SetOption(video, "slicecrc", "1");
      break;
    // GIF frame delays are counted in hundredths of a second, so here a tick is a hundredth and
    // pts no longer equals the frame index.
    case VideoFormat::Gif: video.time_base = {1, 100}; break;
    }
    const int opened = avcodec_open2(&video, codec, nullptr);
    if (opened < 0) {
      throw EVideoError(
          std::string("the ") + Kind.VideoEncoder + " encoder does not take " +
          std::to_string(Settings.Width) + "x" + std::to_string(Settings.Height) + " at " +
          std::to_string(Settings.Rate.Numerator) + "/" +
          std::to_string(Settings.Rate.Denominator) + " frames per second" +
          (Kind.PixelFormat == AV_PIX_FMT_YUV420P ? " (it needs an even width and height)" : ""));
    }
    VideoStream = avformat_new_stream(Muxer, nullptr);
    if (VideoStream == nullptr) {
      throw EVideoError("out of memory for a stream");
    }
    VideoStream->time_base = video.time_base;
    VideoStream->avg_frame_rate = video.framerate;
    Check(avcodec_parameters_from_context(VideoStream->codecpar, &video), "the video stream");

    // A GIF's frames go through the paletteuse graph; the other formats use a FrameConverter whose
    // frame is sent straight to the encoder.
    if (Settings.Format == VideoFormat::Gif) {
      OpenGifFilters();
    } else {
      Converter = std::make_unique<FrameConverter>(Settings.Format, video.width, video.height);
    }
  }

  // The frames are mapped onto the palette of the whole animation, dithered where colours
  // change, so that what stays still stays the same from frame to frame.
  void OpenGifFilters() {
    if (Settings.GifColors.size() != PaletteSide * PaletteSide) {
      throw EVideoError("a GIF needs its palette of 256 colours");
    }
    GifFilters =
        MakeFilterGraph(Settings.Width, Settings.Height, Video->time_base,
                        "[in][palette]paletteuse=dither=sierra2_4a:diff_mode=rectangle[out]", true);
    FramePtr palette = NewOpaqueFrame(PaletteSide, PaletteSide);
    // Colour i goes to row i / 16 and column i % 16, four bytes each; colour 37 lands on row 2,
    // column 5.
    for (int i = 0; i < PaletteSide * PaletteSide; ++i) {
      std::memcpy(palette->data[0] + (i / PaletteSide) * palette->linesize[0] +
                      4 * (i % PaletteSide),
                  &Settings.GifColors[static_cast<std::size_t>(i)], 4);
    }
    palette->pts = 0;
    // av_buffersrc_add_frame takes over the palette frame's buffer. The null frame that follows
    // ends the palette input, so this is the only palette paletteuse receives.
    Check(av_buffersrc_add_frame(GifFilters.Palette, palette.get()), "the GIF palette");
    Check(av_buffersrc_add_frame(GifFilters.Palette, nullptr), "the GIF palette");
    // One frame is reused for every picture, so it keeps the previous picture wherever nothing
    // changed.
    Picture = NewOpaqueFrame(Settings.Width, Settings.Height);
  }

  void OpenSound() {
    const AVCodec* codec = FindEncoder(Kind.SoundEncoder);
    Sound = NewEncoder(codec);
    AVCodecContext& sound = *Sound;
    sound.sample_rate = Kind.SoundRate;
    av_channel_layout_default(&sound.ch_layout, 2);
    sound.sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    sound.bit_rate = Kind.SoundBitRate;
    sound.time_base = {1, sound.sample_rate};
    Check(avcodec_open2(&sound, codec, nullptr),
          std::string("the ") + Kind.SoundEncoder + " encoder");
    SoundStream = avformat_new_stream(Muxer, nullptr);
    if (SoundStream == nullptr) {
      throw EVideoError("out of memory for a stream");
    }
    SoundStream->time_base = sound.time_base;
    Check(avcodec_parameters_from_context(SoundStream->codecpar, &sound), "the sound stream");

    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, 2);
    SwrContext* resampler = nullptr;
    // The resampler turns interleaved 16-bit stereo at VideoSoundRate, as WriteSound receives it,
    // into the encoder's sample format and rate, which for WebM is 48000 Hz Opus.
    Check(swr_alloc_set_opts2(&resampler, &sound.ch_layout, sound.sample_fmt, sound.sample_rate,
                              &stereo, AV_SAMPLE_FMT_S16, VideoSoundRate, 0, nullptr),
          "the sound conversion");
    Resampler.reset(resampler);
    Check(swr_init(resampler), "the sound conversion");
    Fifo.reset(av_audio_fifo_alloc(sound.sample_fmt, 2, 1));
    if (!Fifo) {
      throw EVideoError("out of memory for sound");
    }
  }

  // Sends what an encoder gives to the muxer; each video packet lasts one frame.
  void Drain(AVCodecContext& encoder, AVStream& stream) {
    // Pulls packets until the encoder wants more input (EAGAIN) or is fully flushed (EOF); any
    // other negative result throws.
    for (;;) {
      const int received = avcodec_receive_packet(&encoder, Packet.get());
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
        return;
      }
      Check(received, "encoding");
      if (&encoder == Video.get() && Packet->duration == 0) {
        // Each frame lasts until the next one starts.
        const std::int64_t index = av_rescale_q(Packet->pts, encoder.time_base, FrameUnit());
        // Example at 30 frames per second in a GIF with time base 1/100: frame 1 starts at 3 (3.33
        // rounded) and frame 2 at 7 (6.67 rounded), so frame 1 lasts 4 hundredths. At a time base
        // of 1/30, every frame lasts 1.
        Packet->duration =
            FrameTime(index + 1, encoder.time_base) - FrameTime(index, encoder.time_base);
      }
      // The muxer may have changed the stream's time base while writing the header, so timestamps
      // are converted from the encoder's time base.
      av_packet_rescale_ts(Packet.get(), encoder.time_base, stream.time_base);
      Packet->stream_index = stream.index;
      // av_interleaved_write_frame orders video and sound packets by time and takes over the
      // packet's data, leaving Packet blank for the next receive.
      Check(av_interleaved_write_frame(Muxer, Packet.get()), "writing");
    }
  }

  // A null frame starts the encoder's flush, and Drain then writes everything the encoder held
  // back.
  void EncodeVideo(AVFrame* frame) {
    Check(avcodec_send_frame(Video.get(), frame), "encoding the video");
    Drain(*Video, *VideoStream);
  }

  // Sends the frames paletteuse has ready on to the encoder. With `ending`, the picture input is
  // closed first so the graph gives out what it still holds.
  void EncodeGifFrames(bool ending) {
    if (ending) {
      Check(av_buffersrc_add_frame(GifFilters.Input, nullptr), "the GIF frames");
    }
    FramePtr mapped = NewFrame();
    for (;;) {
      const int got = av_buffersink_get_frame(GifFilters.Output, mapped.get());
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) {
        return;
      }
      Check(got, "the GIF frames");
      EncodeVideo(mapped.get());
      // Releases the mapped frame's data so the same AVFrame can receive the next one.
      av_frame_unref(mapped.get());
    }
  }

  // When frame `index` starts, in `timeBase`. A GIF counts hundredths of a second, the other
  // formats frames.
  AVRational FrameUnit() const { return {Settings.Rate.Denominator, Settings.Rate.Numerator}; }
  std::int64_t FrameTime(std::int64_t index, AVRational timeBase) const {
    return av_rescale_q(index, FrameUnit(), timeBase);
  }

  // The stereo samples at VideoSoundRate that the frames written so far last.
  std::int64_t SoundFramesForVideo() const {
    // Example: at 30 frames per second, 45 frames last 1.5 seconds, which is 1.5 × VideoSoundRate
    // samples; av_rescale rounds to the nearest sample.
    return av_rescale(Frames, std::int64_t{VideoSoundRate} * Settings.Rate.Denominator,
                      Settings.Rate.Numerator);
  }

  // Resamples and encodes the sound up to `target` input samples; silence where the sound
  // given falls short. At the end the resampler and the FIFO are emptied too.
  void EncodeSoundUpTo(std::int64_t target, bool ending) {
    if (!Sound) {
      return;
    }
    // Sound already resampled past the video is not taken again, so a target behind SoundFramesIn
    // asks for nothing.
    const std::int64_t wanted = std::max<std::int64_t>(0, target - SoundFramesIn);
    const auto available = static_cast<std::int64_t>(Pending.size() / 2);
    // Missing sound is filled with zeros only at the end; while writing goes on, the shortfall
    // waits for later WriteSound calls.
    if (wanted > available && ending) {
      Pending.resize(static_cast<std::size_t>(wanted) * 2, 0);
    }
    const std::int64_t taken =
        std::min<std::int64_t>(wanted, static_cast<std::int64_t>(Pending.size() / 2));
    if (taken > 0 || ending) {
      // This is the resampler's upper bound on output for this input plus what it still buffers.
      // It is raised to at least 1 so a flush with no input still gets a buffer.
      const int room = swr_get_out_samples(Resampler.get(), static_cast<int>(taken));
      FramePtr converted = NewFrame();
      converted->format = Sound->sample_fmt;
      converted->nb_samples = std::max(room, 1);
      Check(av_channel_layout_copy(&converted->ch_layout, &Sound->ch_layout), "sound");
      Check(av_frame_get_buffer(converted.get(), 0), "sound");
      const auto* in = reinterpret_cast<const std::uint8_t*>(Pending.data());
      // A null input with zero samples flushes the samples the resampler still buffers; made is
      // how many samples it actually produced.
      const int made = Check(swr_convert(Resampler.get(), converted->data, converted->nb_samples,
                                         taken > 0 ? &in : nullptr, static_cast<int>(taken)),
                             "the sound conversion");
      Check(av_audio_fifo_write(Fifo.get(), reinterpret_cast<void**>(converted->data), made),
            "sound");
      // Pending is interleaved, so taking `taken` stereo samples removes taken * 2 values.
      Pending.erase(Pending.begin(), Pending.begin() + taken * 2);
      SoundFramesIn += taken;
    }
    // An encoder with frame_size 0 accepts any count, and 1024 samples is then the chunk size
    // used.
    const int frameSize = Sound->frame_size > 0 ? Sound->frame_size : 1024;
    while (av_audio_fifo_size(Fifo.get()) >= frameSize ||
           (ending && av_audio_fifo_size(Fifo.get()) > 0)) {
      const int count = std::min(frameSize, av_audio_fifo_size(Fifo.get()));
      FramePtr frame = NewFrame();
      frame->format = Sound->sample_fmt;
      // A short last chunk is padded with silence only when the encoder takes neither a smaller
      // last frame nor varying sizes. For example, 300 samples left at a frame size of 1024 are
      // sent as 1024, the last 724 of them silent.
      const bool padded = count < frameSize &&
                          (Sound->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) == 0 &&
                          (Sound->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) == 0;
      frame->nb_samples = padded ? frameSize : count;
      Check(av_channel_layout_copy(&frame->ch_layout, &Sound->ch_layout), "sound");
      Check(av_frame_get_buffer(frame.get(), 0), "sound");
      if (padded) {
        av_samples_set_silence(frame->data, 0, frameSize, 2, Sound->sample_fmt);
      }
      av_audio_fifo_read(Fifo.get(), reinterpret_cast<void**>(frame->data), count);
      // pts advance by the samples sent, padding included, in the encoder's time base of one tick
      // per sample.
      frame->pts = SoundPts;
      SoundPts += frame->nb_samples;
      Check(avcodec_send_frame(Sound.get(), frame.get()), "encoding the sound");
      Drain(*Sound, *SoundStream);
    }
    // The null frame flushes the encoder, which then gives out its last packets.
    if (ending) {
      Check(avcodec_send_frame(Sound.get(), nullptr), "encoding the sound");
      Drain(*Sound, *SoundStream);
    }
  }
};

// Order matters here. The muxer comes first because the encoders read its flags and the streams
// belong to it; then the encoders; and the header last, once every stream is described.
VideoWriter::VideoWriter(Stream& output, const VideoSettings& settings)
    : state_(std::make_unique<State>()) {
  QuietFfmpeg();
  State& state = *state_;
  state.Settings = settings;
  state.Kind = RecipeOf(settings.Format);
  state.Output = &output;
  state.Packet = NewPacket();
  if (settings.Width <= 0 || settings.Height <= 0 || settings.Rate.Numerator <= 0 ||
      settings.Rate.Denominator <= 0) {
    throw EVideoError("a video needs a size and a frame rate");
  }
  state.OpenMuxer();
  state.OpenVideo();
  // Sound is opened only when it is asked for and the format has a sound encoder, so a GIF ignores
  // Settings.Sound.
  if (settings.Sound && state.Kind.SoundEncoder != nullptr) {
    state.OpenSound();
  }
  Check(avformat_write_header(state.Muxer, nullptr), "the container's header");
  state.HeaderWritten = true;
}

VideoWriter::~VideoWriter() = default;

void VideoWriter::WriteFrame(const PixelView& picture) {
  State& state = *state_;
  CheckSize(picture, state.Settings.Width, state.Settings.Height);
  if (state.Settings.Format == VideoFormat::Gif) {
    // The reused picture frame keeps the previous picture, so after the first frame only changed
    // areas are copied; pts is in hundredths of a second.
    CopyOpaque(picture, AreasToWrite(picture, state.Frames == 0), *state.Picture);
    state.Picture->pts = state.FrameTime(state.Frames, state.Video->time_base);
    // av_buffersrc_write_frame gives the graph its own reference and leaves Picture usable. If the
    // graph still holds that buffer, CopyOpaque's av_frame_make_writable copies it first.
    Check(av_buffersrc_write_frame(state.GifFilters.Input, state.Picture.get()), "the GIF frames");
    ++state.Frames;
    state.EncodeGifFrames(false);
    return;
  }
  state.Converter->Convert(picture);
  AVFrame& frame = *state.Converter->state_->Frame;
  // pts is the frame index, which matches the encoder's time base of one tick per frame.
  frame.pts = state.Frames++;
  state.EncodeVideo(&frame);
  state.EncodeSoundUpTo(state.SoundFramesForVideo(), false);
}

void VideoWriter::WriteSound(std::span<const std::int16_t> samples) {
  if (state_->Sound) {
    // Samples are interleaved stereo at VideoSoundRate and wait in Pending until the video reaches
    // them; without a sound encoder they are dropped.
    state_->Pending.insert(state_->Pending.end(), samples.begin(), samples.end());
  }
}

void VideoWriter::Finish() {
  State& state = *state_;
  // A second call does nothing, but a call that threw part way leaves Finished false.
  if (state.Finished) {
    return;
  }
  if (state.Settings.Format == VideoFormat::Gif) {
    state.EncodeGifFrames(true);
  }
  state.EncodeVideo(nullptr);
  // Sound is completed up to the full video length, silent where WriteSound gave too little; any
  // sound beyond that length stays unencoded.
  state.EncodeSoundUpTo(state.SoundFramesForVideo(), true);
  Check(av_write_trailer(state.Muxer), "the end of the container");
  avio_flush(state.Io);
  // Errors from WritePacket end up in Io->error rather than in any result of avio_flush, so they
  // are checked here.
  if (state.Io->error < 0) {
    Check(state.Io->error, "writing");
  }
  state.Finished = true;
}

// This counts pictures given, not packets written; the encoder may still hold frames until Finish.
std::int64_t VideoWriter::FramesWritten() const { return state_->Frames; }

} // namespace kinovaly
