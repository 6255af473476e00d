/*
 * Wraps FFmpeg's allocation and error reporting for the writer. Frames and packets come back under
 * owning handles, and negative FFmpeg results become EVideoError with FFmpeg's own message.
 * GetFrameBuffer gives pixel memory to a frame whose format, width and height are already set:
 * small frames get it from FFmpeg, large ones from one 2 MiB-aligned block advised for huge pages.
 */
#include "FfmpegObjects.h"

#include "VideoWriter.h"

#include "platform/core/HugePages.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <cstdlib>

namespace kinovaly::video_detail {

// Zero and positive results pass through unchanged, so a returned size or count can be used
// directly.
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

void GetFrameBuffer(AVFrame& frame) {
  constexpr int RowAlignment = 64;
  constexpr std::size_t HugePage = std::size_t{2} << 20;
  const auto format = static_cast<AVPixelFormat>(frame.format);
  // FFmpeg's own frames pad the height to 32 rows and add room for vector reads past the end.
  const int paddedHeight = (frame.height + 31) & ~31;
  const int planes =
      Check(av_image_get_buffer_size(format, frame.width, paddedHeight, RowAlignment), "a frame");
  const std::size_t bytes = static_cast<std::size_t>(planes) + AV_INPUT_BUFFER_PADDING_SIZE;
  // A 1920 x 1080 YUV 4:2:0 frame is padded to 1088 rows and needs about 3.1 MB, so it takes the
  // huge-page path; a 640 x 480 frame needs about 0.46 MB and does not.
  if (bytes < HugePage) {
    Check(av_frame_get_buffer(&frame, 0), "a frame");
    return;
  }
  // Rounds the size up to whole 2 MiB pages, so about 3.1 MB becomes 4 MiB.
  const std::size_t reserved = (bytes + HugePage - 1) & ~(HugePage - 1);
  auto* memory = static_cast<std::uint8_t*>(std::aligned_alloc(HugePage, reserved));
  if (memory == nullptr) {
    throw EVideoError("out of memory for a frame");
  }
  AdviseHugePages(memory, reserved);
  AVBufferRef* buffer = av_buffer_create(
      memory, bytes, [](void*, std::uint8_t* data) { std::free(data); }, nullptr, 0);
  if (buffer == nullptr) {
    std::free(memory);
    throw EVideoError("out of memory for a frame");
  }
  // From here the frame owns the new buffer, and the buffer's deleter frees the block when the
  // last reference to it goes.
  av_buffer_unref(&frame.buf[0]);
  frame.buf[0] = buffer;
  // Each plane keeps its padding rows, as in FFmpeg's own layout.
  Check(av_image_fill_arrays(frame.data, frame.linesize, memory, format, frame.width, paddedHeight,
                             RowAlignment),
        "a frame");
  // Keeps extended_data pointing at data, as FFmpeg expects of video frames.
  frame.extended_data = frame.data;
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
