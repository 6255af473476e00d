#pragma once
// Frame-exact access to one video stream.
//
// The decoder keeps its state between requests: a request for the frame after the one shown,
// or any frame further on before the next key frame, decodes forward without seeking. Any other
// request seeks to the nearest key frame at or before it and decodes forward from there. The
// key frames come from the file's index; a file without one has no trustworthy key frames (the
// demuxer marks every packet as one), so there decoding starts over at the stream's first frame,
// unless the codec only has key frames. So it does for codecs that reorder pictures.
//
// Frame numbers are the demuxer's timestamps, which count frames from the stream header's start.
// Dropped frames have no packet; the frame before them stays on show.

#include "DibWriter.h"
#include "FfmpegHandles.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace kinovaly::avi_detail {

class Demuxer;

class FrameDecoder {
public:
  // Raises EAVIError when the stream cannot be decoded.
  FrameDecoder(std::shared_ptr<Demuxer> demuxer, int streamIndex, std::int64_t firstFrame,
               std::int64_t frameCount);
  ~FrameDecoder();
  FrameDecoder(const FrameDecoder&) = delete;
  FrameDecoder& operator=(const FrameDecoder&) = delete;

  std::span<const std::uint8_t> GetFrame(std::int64_t n);

private:
  std::int64_t KeyFrameAtOrBefore(std::int64_t n) const;
  std::int64_t NextTimestamp() const;
  void SeekTo(std::int64_t keyFrame);
  void DecodeUpTo(std::int64_t n);
  // The next packet of this stream, or nullptr at the end of the file.
  AVPacket* NextPacket();
  void Send(AVPacket* packet);
  // Moves the picture ahead onto the show.
  void ShowAhead();
  // The number of the frame a picture shows; called once for each picture, in order.
  std::int64_t PictureNumber(const AVFrame& picture);
  std::int64_t Timestamp(const AVPacket& packet) const;

  std::shared_ptr<Demuxer> demuxer_;
  AVFormatContext* format_;
  int streamIndex_;
  std::int64_t firstFrame_;
  std::int64_t frameCount_;
  const std::vector<std::int64_t>& keyFrames_;
  bool intraOnly_ = false;     // every frame of the codec is a key frame
  bool decoderDelays_ = false; // the codec may hold frames back (reordering)
  // The palette the demuxer gives only with the first packet it reads; it goes with the first
  // packet after every seek, or a palettised picture would lose its colours.
  std::optional<std::array<std::uint8_t, AVPALETTE_SIZE>> palette_;
  bool attachPalette_ = false;

  CodecContextPtr codec_;
  PacketPtr packet_;           // the packet read last
  bool packetWaiting_ = false; // packet_ is read but not yet decoded
  std::int64_t lastSentTimestamp_ = AV_NOPTS_VALUE;
  std::int64_t firstSentTimestamp_ = AV_NOPTS_VALUE; // of the first packet after the seek
  std::int64_t picturesOut_ = 0;                     // pictures decoded since the seek
  // The latest picture at or before the frame asked for last. Once the bitmap holds it, the
  // frame is let go (and may be empty) while shownTimestamp_ still names it.
  FramePtr shown_;
  std::int64_t shownTimestamp_ = AV_NOPTS_VALUE;
  FramePtr ahead_; // a decoded picture beyond the frame asked for last
  std::int64_t aheadTimestamp_ = AV_NOPTS_VALUE;
  FramePtr spare_;          // an empty frame to receive the next picture into
  bool positioned_ = false; // demuxer and decoder continue from the picture shown
  bool draining_ = false;   // the end of the file was passed to the decoder
  bool atEnd_ = false;      // every picture of the stream has come out

  DibWriter writer_;
  std::span<const std::uint8_t> bitmap_;
  std::int64_t bitmapTimestamp_ = AV_NOPTS_VALUE; // the picture bitmap_ holds
};

} // namespace kinovaly::avi_detail
