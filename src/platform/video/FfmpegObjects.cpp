#include "FfmpegObjects.h"

#include "VideoWriter.h"

namespace kinovaly::video_detail {

int Check(int result, const std::string& what) {
  if (result < 0) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(result, text, sizeof text);
    throw EVideoError(what + ": " + text);
  }
  return result;
}

FramePtr NewFrame() {
  FramePtr frame(av_frame_alloc());
  if (!frame) {
    throw EVideoError("out of memory for a frame");
  }
  return frame;
}

PacketPtr NewPacket() {
  PacketPtr packet(av_packet_alloc());
  if (!packet) {
    throw EVideoError("out of memory for a packet");
  }
  return packet;
}

void QuietFfmpeg() { av_log_set_level(AV_LOG_QUIET); }

} // namespace kinovaly::video_detail
