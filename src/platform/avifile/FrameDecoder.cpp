#include "FrameDecoder.h"

#include "AVIFile.h"
#include "Demuxer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace kinovaly::avi_detail {

namespace {

// The largest picture a decoder may allocate (16.7 million pixels, twice a 4K screen). Clips of
// screen savers are far smaller; the limit keeps a tiny hostile file from making the decoder and
// the bitmap take gigabytes.
constexpr std::int64_t MaxPixels = 4096 * 4096;

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::string FourCCText(std::uint32_t tag) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>(tag >> (8 * i));
    text += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return text;
}

// The colour table that follows the bitmap header in the stream format, taken the way the
// demuxer takes it: the last 4 << bits bytes, in front of the "BottomUp" marker the demuxer
// appends for raw pictures.
std::optional<std::array<std::uint8_t, AVPALETTE_SIZE>>
PaletteFromExtraData(const AVCodecParameters& parameters) {
  if (parameters.extradata_size <= 0 || parameters.bits_per_coded_sample < 0 ||
      parameters.bits_per_coded_sample > 8) {
    return std::nullopt;
  }
  static constexpr char BottomUp[] = "BottomUp";
  const std::uint8_t* data = parameters.extradata;
  const int dataSize = parameters.extradata_size;
  const int size = std::min((1 << parameters.bits_per_coded_sample) * 4, dataSize);
  const std::uint8_t* source = data + dataSize - size;
  if (source - data >= static_cast<std::ptrdiff_t>(sizeof BottomUp) &&
      std::memcmp(data + dataSize - sizeof BottomUp, BottomUp, sizeof BottomUp) == 0) {
    source -= sizeof BottomUp;
  }
  // FFmpeg's palette: 256 native-endian words 0xAARRGGBB, fully opaque.
  std::array<std::uint8_t, AVPALETTE_SIZE> palette{};
  for (int i = 0; i < size / 4; ++i) {
    const std::uint32_t colour = 0xFF000000u | Le32(source + 4 * i);
    std::memcpy(palette.data() + 4 * i, &colour, 4);
  }
  return palette;
}

} // namespace

FrameDecoder::FrameDecoder(std::shared_ptr<Demuxer> demuxer, int streamIndex,
                           std::int64_t firstFrame, std::int64_t frameCount)
    : demuxer_(std::move(demuxer)), format_(demuxer_->Format()), streamIndex_(streamIndex),
      firstFrame_(firstFrame), frameCount_(frameCount),
      keyFrames_(demuxer_->IndexedKeyFrames(streamIndex)), packet_(NewPacket()) {
  AVStream* stream = format_->streams[streamIndex];
  const AVCodecParameters& parameters = *stream->codecpar;
  if (parameters.codec_type != AVMEDIA_TYPE_VIDEO) {
    throw EAVIError("stream " + std::to_string(streamIndex) + " is not a video stream");
  }
  const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
  if (codec == nullptr) {
    throw EAVIError("no decoder for the codec " + FourCCText(parameters.codec_tag) + " of stream " +
                    std::to_string(streamIndex));
  }
  codec_.reset(avcodec_alloc_context3(codec));
  if (!codec_) {
    throw EAVIError("out of memory for the decoder");
  }
  if (const int copied = avcodec_parameters_to_context(codec_.get(), &parameters); copied < 0) {
    throw EAVIError("cannot set up the decoder: " + FfmpegErrorText(copied));
  }
  // One thread: frame threading would hold pictures back by a frame per thread.
  codec_->thread_count = 1;
  codec_->max_pixels = MaxPixels;
  codec_->pkt_timebase = stream->time_base;
  if (const int opened = avcodec_open2(codec_.get(), codec, nullptr); opened < 0) {
    throw EAVIError("cannot open the decoder " + std::string(codec->name) + ": " +
                    FfmpegErrorText(opened));
  }
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters.codec_id);
  intraOnly_ = descriptor != nullptr && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY) != 0;
  decoderDelays_ = (codec->capabilities & AV_CODEC_CAP_DELAY) != 0;
  palette_ = PaletteFromExtraData(parameters);
  stream->discard = AVDISCARD_DEFAULT;
}

FrameDecoder::~FrameDecoder() {
  if (demuxer_->Owner == this) {
    demuxer_->Owner = nullptr;
  }
}

std::span<const std::uint8_t> FrameDecoder::GetFrame(std::int64_t n) {
  if (n < firstFrame_ || n >= firstFrame_ + frameCount_) {
    throw EAVIError("frame " + std::to_string(n) + " is not in the stream (frames " +
                    std::to_string(firstFrame_) + " to " +
                    std::to_string(firstFrame_ + frameCount_ - 1) + ")");
  }
  try {
    if (demuxer_->Owner != this) {
      positioned_ = false;
    }
    const std::int64_t keyFrame = KeyFrameAtOrBefore(n);
    if (!positioned_ || shownTimestamp_ > n || keyFrame > NextTimestamp()) {
      SeekTo(keyFrame);
    }
    DecodeUpTo(n);
    if (shownTimestamp_ == AV_NOPTS_VALUE) {
      throw EAVIError("frame " + std::to_string(n) + " has no picture");
    }
    if (bitmapTimestamp_ != shownTimestamp_) {
      bitmap_ = writer_.Write(*shown_);
      bitmapTimestamp_ = shownTimestamp_;
    }
    return bitmap_;
  } catch (...) {
    positioned_ = false;
    bitmapTimestamp_ = AV_NOPTS_VALUE;
    throw;
  }
}

std::int64_t FrameDecoder::KeyFrameAtOrBefore(std::int64_t n) const {
  if (intraOnly_) {
    return n;
  }
  // Pictures of a reordering codec are numbered by counting them (see PictureNumber), and after
  // a key frame in the middle of an open group some of them never come out, so counting is
  // only sure from the stream's start.
  if (decoderDelays_) {
    return firstFrame_;
  }
  const auto after = std::upper_bound(keyFrames_.begin(), keyFrames_.end(), n);
  return after == keyFrames_.begin() ? firstFrame_ : *(after - 1);
}

std::int64_t FrameDecoder::NextTimestamp() const {
  if (ahead_) {
    return aheadTimestamp_;
  }
  if (packetWaiting_) {
    return Timestamp(*packet_);
  }
  if (atEnd_) {
    return std::numeric_limits<std::int64_t>::max();
  }
  return shownTimestamp_ + 1;
}

void FrameDecoder::SeekTo(std::int64_t keyFrame) {
  positioned_ = false;
  avcodec_flush_buffers(codec_.get());
  av_packet_unref(packet_.get());
  packetWaiting_ = false;
  ahead_.reset();
  shown_.reset();
  shownTimestamp_ = AV_NOPTS_VALUE;
  bitmapTimestamp_ = AV_NOPTS_VALUE;
  draining_ = false;
  atEnd_ = false;
  demuxer_->Owner = this;
  const int flags = AVSEEK_FLAG_BACKWARD | (intraOnly_ ? AVSEEK_FLAG_ANY : 0);
  if (const int sought = av_seek_frame(format_, streamIndex_, keyFrame, flags); sought < 0) {
    throw EAVIError("cannot seek to frame " + std::to_string(keyFrame) + ": " +
                    FfmpegErrorText(sought));
  }
  attachPalette_ = palette_.has_value();
  lastSentTimestamp_ = keyFrame - 1;
  firstSentTimestamp_ = AV_NOPTS_VALUE;
  picturesOut_ = 0;
  positioned_ = true;
}

void FrameDecoder::DecodeUpTo(std::int64_t n) {
  while (true) {
    if (ahead_) {
      if (aheadTimestamp_ > n) {
        return;
      }
      ShowAhead();
      continue;
    }
    if (atEnd_) {
      return;
    }
    if (!spare_) {
      spare_ = NewFrame();
    }
    const int received = avcodec_receive_frame(codec_.get(), spare_.get());
    if (received == 0) {
      aheadTimestamp_ = PictureNumber(*spare_);
      ahead_ = std::move(spare_);
      continue;
    }
    if (received == AVERROR_EOF || (received == AVERROR(EAGAIN) && draining_)) {
      atEnd_ = true;
      return;
    }
    if (received != AVERROR(EAGAIN)) {
      throw EAVIError("cannot decode the frames before frame " + std::to_string(n) + ": " +
                      FfmpegErrorText(received));
    }
    AVPacket* packet = NextPacket();
    if (packet == nullptr) {
      avcodec_send_packet(codec_.get(), nullptr);
      draining_ = true;
      continue;
    }
    // A decoder without delay has given out every picture of the packets before; this packet
    // belongs to a later frame and waits for its request.
    if (!decoderDelays_ && Timestamp(*packet) > n) {
      return;
    }
    Send(packet);
  }
}

AVPacket* FrameDecoder::NextPacket() {
  if (packetWaiting_) {
    return packet_.get();
  }
  while (true) {
    av_packet_unref(packet_.get());
    const int read = av_read_frame(format_, packet_.get());
    if (read == AVERROR_EOF) {
      return nullptr;
    }
    if (read < 0) {
      throw EAVIError("cannot read the clip: " + FfmpegErrorText(read));
    }
    if (packet_->stream_index == streamIndex_) {
      packetWaiting_ = true;
      return packet_.get();
    }
  }
}

void FrameDecoder::Send(AVPacket* packet) {
  if (attachPalette_) {
    attachPalette_ = false;
    if (av_packet_get_side_data(packet, AV_PKT_DATA_PALETTE, nullptr) == nullptr) {
      std::uint8_t* side = av_packet_new_side_data(packet, AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
      if (side == nullptr) {
        throw EAVIError("out of memory for the palette");
      }
      std::memcpy(side, palette_->data(), AVPALETTE_SIZE);
    }
  }
  // A picture we hold keeps the decoder from drawing the next one over it, so it would copy
  // the whole picture first; once the bitmap holds the picture, it is let go.
  if (shown_ && bitmapTimestamp_ == shownTimestamp_) {
    av_frame_unref(shown_.get());
  }
  lastSentTimestamp_ = Timestamp(*packet);
  if (firstSentTimestamp_ == AV_NOPTS_VALUE) {
    firstSentTimestamp_ = lastSentTimestamp_;
  }
  packetWaiting_ = false;
  const int sent = avcodec_send_packet(codec_.get(), packet);
  av_packet_unref(packet);
  if (sent < 0) {
    throw EAVIError("cannot decode frame " + std::to_string(lastSentTimestamp_) + ": " +
                    FfmpegErrorText(sent));
  }
}

void FrameDecoder::ShowAhead() {
  if (shown_ && !spare_) {
    av_frame_unref(shown_.get());
    spare_ = std::move(shown_);
  }
  shown_ = std::move(ahead_);
  shownTimestamp_ = aheadTimestamp_;
}

// A decoder without delay gives each picture the timestamp of its packet. A decoder that
// reorders gives its pictures out in display order, while the demuxer's timestamps count packets
// in decoding order (an AVI file has no other), so its pictures are counted instead, from the
// first packet after the seek, which is a key frame.
std::int64_t FrameDecoder::PictureNumber(const AVFrame& picture) {
  const std::int64_t counted = firstSentTimestamp_ + picturesOut_++;
  if (decoderDelays_) {
    return counted;
  }
  if (picture.best_effort_timestamp != AV_NOPTS_VALUE) {
    return picture.best_effort_timestamp;
  }
  if (picture.pkt_dts != AV_NOPTS_VALUE) {
    return picture.pkt_dts;
  }
  return lastSentTimestamp_;
}

std::int64_t FrameDecoder::Timestamp(const AVPacket& packet) const {
  if (packet.dts != AV_NOPTS_VALUE) {
    return packet.dts;
  }
  if (packet.pts != AV_NOPTS_VALUE) {
    return packet.pts;
  }
  return lastSentTimestamp_ + 1;
}

} // namespace kinovaly::avi_detail
