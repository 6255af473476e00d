/*
 * Decodes the first audio stream of a file held in a platform Stream into a 16-bit PCM wave image.
 * FFmpeg reads the stream through a custom I/O context whose callbacks call the Stream's Read,
 * Seek and Size. DecodeSoundTrack demuxes and decodes packets and hands each frame to a PcmWriter,
 * which builds a resampler from the first frame's format and appends converted samples behind a
 * header-sized gap. Finish flushes the resampler and only then fills in the header, so it must
 * come after the last frame. Failures raise Exception through Fail, with FFmpeg's error text when
 * a code is given.
 */
#include "SoundTrackDecoder.h"

#include "WaveFormat.h"
#include "platform/core/Errors.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace kinovaly {

namespace {

constexpr int IoBufferSize = 64 * 1024;
// Sample rates of real sound files; outside them, resampling would blow a tiny file up into
// hundreds of megabytes (1 Hz to 44100 Hz) or do nothing but throw samples away.
constexpr int MinSampleRate = 1000;
constexpr int MaxSampleRate = 384000;

// The buffer the context holds is freed separately, before the context itself.
struct AvioFree {
  void operator()(AVIOContext* io) const {
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
struct FormatClose {
  void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct CodecFree {
  void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct SwrFree {
  void operator()(SwrContext* swr) const { swr_free(&swr); }
};

// Any negative FFmpeg code adds its text in parentheses; 0, the default, adds nothing.
[[noreturn]] void Fail(const std::string& reason, int error = 0) {
  std::string text = "sound track: " + reason;
  if (error < 0) {
    char detail[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, detail, sizeof detail);
    text += std::string(" (") + detail + ")";
  }
  throw Exception(text);
}

// Zero bytes read is reported as end of file; exceptions must not cross back into FFmpeg's C code,
// so they become an I/O error code.
int ReadPacket(void* opaque, std::uint8_t* buffer, int size) {
  try {
    const std::size_t got =
        static_cast<Stream*>(opaque)->Read(buffer, static_cast<std::size_t>(size));
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
  } catch (const std::exception&) {
    return AVERROR(EIO);
  }
}

// AVSEEK_FORCE is masked off so a forced seek is served like a plain one; AVSEEK_SIZE asks for the
// length without moving.
std::int64_t SeekStream(void* opaque, std::int64_t offset, int whence) {
  auto& stream = *static_cast<Stream*>(opaque);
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

// Room for the decoded sound as the stream header announces it, so that the samples are not
// copied again and again as they grow; 0 when the header does not say. A header's claim is
// believed up to 16 times the size of the file (8-bit mono at 11025 Hz grows 16-fold into
// 16-bit stereo at 44100 Hz), so a small file cannot make it reserve much.
std::size_t ExpectedPcmBytes(const AVStream& audio, int rate, std::int64_t fileSize) {
  // With no duration or an unusable time base the answer is 0, and the vector then just grows as
  // samples come.
  if (audio.duration <= 0 || audio.time_base.num <= 0 || audio.time_base.den <= 0) {
    return 0;
  }
  const double seconds = static_cast<double>(audio.duration) * av_q2d(audio.time_base);
  // More than two channels count as two, since the output is at most stereo.
  const int channels = std::min(audio.codecpar->ch_layout.nb_channels, 2);
  // E.g. 10 s of stereo at 44100 Hz: 10.1 × 44100 × 2 × 2 = 1,781,640 bytes, unless the file is
  // under 111,353 bytes, when 16 times its size is smaller and wins; the added 0.1 s is slack.
  const double bytes = std::min((seconds + 0.1) * rate * std::max(channels, 1) * 2,
                                16.0 * static_cast<double>(std::max<std::int64_t>(fileSize, 0)));
  return static_cast<std::size_t>(std::min(bytes, static_cast<double>(UINT32_MAX)));
}

// The context gets write flag 0 and no write callback, so it only reads; if the context cannot be
// allocated, the buffer is still ours and is freed here.
std::unique_ptr<AVIOContext, AvioFree> MakeIo(Stream& input) {
  auto* buffer = static_cast<unsigned char*>(av_malloc(IoBufferSize));
  if (buffer == nullptr) {
    throw std::bad_alloc();
  }
  AVIOContext* io =
      avio_alloc_context(buffer, IoBufferSize, 0, &input, ReadPacket, nullptr, SeekStream);
  if (io == nullptr) {
    av_free(buffer);
    throw std::bad_alloc();
  }
  return std::unique_ptr<AVIOContext, AvioFree>(io);
}

// Converts decoded frames to interleaved 16-bit samples appended to a growing WAVE image.
class PcmWriter {
public:
  // maxPcmBytes_ counts only the samples after the header, not the header itself.
  PcmWriter(std::vector<std::uint8_t>& wave, int rate, std::size_t maxPcmBytes)
      : wave_(wave), maxPcmBytes_(maxPcmBytes), outRate_(rate) {}

  // The first frame fixes the input format; a later frame with another format, rate or channel
  // count aborts the decode, since one resampler serves the whole sound.
  void Add(const AVFrame& frame) {
    if (!swr_) {
      Configure(frame);
    } else if (frame.format != inFormat_ || frame.sample_rate != inRate_ ||
               frame.ch_layout.nb_channels != inChannels_) {
      Fail("the sound changes its format in the middle");
    }
    // extended_data holds one pointer per plane for planar formats or a single one for packed, the
    // form swr_convert takes.
    Convert(const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
  }

  // Passing no input drains what the resampler still holds back. With no resampler (no frame ever
  // came) the image is still only the header and the decode fails.
  void Finish() {
    if (swr_) {
      Convert(nullptr, 0);
    }
    if (wave_.size() == WaveHeaderSize) {
      Fail("no sound could be decoded");
    }
    WriteWaveHeader(wave_.data(), outChannels_, outRate_, wave_.size() - WaveHeaderSize);
  }

private:
  void Configure(const AVFrame& frame) {
    inFormat_ = frame.format;
    inRate_ = frame.sample_rate;
    inChannels_ = frame.ch_layout.nb_channels;
    // The rate is checked before any resampler exists, so an absurd rate fails early.
    if (inRate_ < MinSampleRate || inRate_ > MaxSampleRate) {
      Fail("sample rate " + std::to_string(inRate_) + " Hz");
    }
    if (inChannels_ <= 0) {
      Fail("no channels");
    }
    // E.g. 6 channels in give 2 out; mono stays 1.
    outChannels_ = std::min(inChannels_, 2);

    AVChannelLayout inLayout{};
    // A layout with unspecified order gets the default layout for its channel count so the
    // resampler knows where each channel goes.
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
      av_channel_layout_default(&inLayout, inChannels_);
    } else if (av_channel_layout_copy(&inLayout, &frame.ch_layout) < 0) {
      throw std::bad_alloc();
    }
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, outChannels_);
    SwrContext* swr = nullptr;
    const int result =
        swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, outRate_, &inLayout,
                            static_cast<AVSampleFormat>(inFormat_), inRate_, 0, nullptr);
    // Both layouts are released on every path, before the result is looked at.
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    // swr_ takes the context before the checks so the exception from Fail still frees it.
    swr_.reset(swr);
    if (result < 0) {
      Fail("cannot convert the samples", result);
    }
    if (const int init = swr_init(swr_.get()); init < 0) {
      Fail("cannot convert the samples", init);
    }
  }

  void Convert(const std::uint8_t** input, int inputSamples) {
    // room is an upper bound on output frames for this input plus what the resampler has buffered;
    // 0 means there is nothing to write yet.
    const int room = swr_get_out_samples(swr_.get(), inputSamples);
    if (room <= 0) {
      return;
    }
    const std::size_t frameBytes = static_cast<std::size_t>(outChannels_) * 2;
    const std::size_t used = wave_.size();
    // The limit is checked against the upper bound before growing, so an overlong sound fails
    // before the vector passes it; e.g. in stereo a room of 1152 frames adds 4608 bytes.
    if (used - WaveHeaderSize + static_cast<std::size_t>(room) * frameBytes > maxPcmBytes_) {
      Fail("the sound is longer than " + std::to_string(maxPcmBytes_) + " bytes of samples");
    }
    wave_.resize(used + static_cast<std::size_t>(room) * frameBytes);
    std::uint8_t* out = wave_.data() + used;
    const int got = swr_convert(swr_.get(), &out, room, input, inputSamples);
    if (got < 0) {
      Fail("cannot convert the samples", got);
    }
    // Shrinks to what was really converted, since got may be below room.
    wave_.resize(used + static_cast<std::size_t>(got) * frameBytes);
  }

  // Refers to the caller's vector, which must outlive the writer.
  std::vector<std::uint8_t>& wave_;
  std::size_t maxPcmBytes_;
  std::unique_ptr<SwrContext, SwrFree> swr_;
  int outRate_;
  // -1 marks that no frame has configured the writer yet.
  int inFormat_ = -1;
  int inRate_ = 0;
  int inChannels_ = 0;
  int outChannels_ = 0;
};

} // namespace

std::vector<std::uint8_t> DecodeSoundTrack(Stream& input, const char* container, int rate,
                                           std::size_t maxPcmBytes) {
  // container is an FFmpeg demuxer name; an unknown one fails before any byte is read.
  const AVInputFormat* inputFormat = av_find_input_format(container);
  if (inputFormat == nullptr) {
    Fail(std::string("FFmpeg cannot read ") + container + " files");
  }
  // io is declared before format, so on leaving, format is closed first and io stays alive as long
  // as the demuxer uses it.
  const auto io = MakeIo(input);
  AVFormatContext* opened = avformat_alloc_context();
  if (opened == nullptr) {
    throw std::bad_alloc();
  }
  // Setting pb before opening makes FFmpeg read through the Stream callbacks rather than open a
  // file by name, hence the empty name.
  opened->pb = io.get();
  if (const int result = avformat_open_input(&opened, "", inputFormat, nullptr); result < 0) {
    Fail(std::string("not a readable ") + container + " file", result); // `opened` is freed
  }
  const std::unique_ptr<AVFormatContext, FormatClose> format(opened);

  const AVStream* audio = nullptr;
  // Only the first audio stream is kept; every other stream, later audio streams included, is
  // marked for discard.
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    AVStream* stream = format->streams[i];
    if (audio == nullptr && stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      audio = stream;
    } else {
      stream->discard = AVDISCARD_ALL; // the demuxer skips their packets
    }
  }
  if (audio == nullptr) {
    Fail("the file has no audio stream");
  }
  const AVCodec* decoder = avcodec_find_decoder(audio->codecpar->codec_id);
  if (decoder == nullptr) {
    Fail(std::string("no decoder for ") + avcodec_get_name(audio->codecpar->codec_id));
  }
  const std::unique_ptr<AVCodecContext, CodecFree> codec(avcodec_alloc_context3(decoder));
  const std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  const std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  if (!codec || !packet || !frame) {
    throw std::bad_alloc();
  }
  if (const int result = avcodec_parameters_to_context(codec.get(), audio->codecpar); result < 0) {
    Fail("bad codec parameters", result);
  }
  // No decoder threads: the whole decode runs on the caller's thread.
  codec->thread_count = 1;
  if (const int result = avcodec_open2(codec.get(), decoder, nullptr); result < 0) {
    Fail(std::string("cannot open the ") + decoder->name + " decoder", result);
  }

  // The sizes in the header are 32-bit.
  const std::size_t limit = std::min<std::size_t>(maxPcmBytes, UINT32_MAX - WaveHeaderSize);
  std::vector<std::uint8_t> wave(WaveHeaderSize);
  // The reservation is capped by the same limit the writer enforces.
  wave.reserve(WaveHeaderSize + std::min(ExpectedPcmBytes(*audio, rate, input.Size()), limit));
  PcmWriter writer(wave, rate, limit);
  // Takes every frame the decoder has ready; end of stream, a need for more input and an error all
  // stop it alike.
  const auto receiveFrames = [&] {
    while (avcodec_receive_frame(codec.get(), frame.get()) >= 0) {
      writer.Add(*frame);
      av_frame_unref(frame.get());
    }
  };
  // A read error ends the loop as end of file does, and what was decoded so far is kept.
  while (av_read_frame(format.get(), packet.get()) >= 0) {
    if (packet->stream_index == audio->index &&
        avcodec_send_packet(codec.get(), packet.get()) >= 0) {
      receiveFrames();
    }
    av_packet_unref(packet.get());
  }
  // A null packet puts the decoder into draining, so its last buffered frames come out in the
  // following receiveFrames.
  avcodec_send_packet(codec.get(), nullptr);
  receiveFrames();
  writer.Finish();
  return wave;
}

} // namespace kinovaly
