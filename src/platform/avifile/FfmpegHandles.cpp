/*
 * Allocates FFmpeg packets and frames under owning handles, raising EAVIError when allocation
 * yields null, and turns FFmpeg error codes into text for messages.
 */
#include "FfmpegHandles.h"

#include "AVIFile.h"

namespace kinovaly::avi_detail {

PacketPtr NewPacket() {
  PacketPtr packet(av_packet_alloc());
  if (!packet) {
    throw EAVIError("out of memory for a packet");
  }
  return packet;
}

FramePtr NewFrame() {
  FramePtr frame(av_frame_alloc());
  if (!frame) {
    throw EAVIError("out of memory for a frame");
  }
  return frame;
}

std::string FfmpegErrorText(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

} // namespace kinovaly::avi_detail
