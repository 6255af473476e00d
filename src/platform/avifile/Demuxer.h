#pragma once
// The FFmpeg demuxer of one open AVI file, shared by the file's streams and frame readers. It
// pulls the file's bytes from our FileStream through FFmpeg's I/O callbacks.

#include "platform/core/FileStream.h"

#include <cstdint>
#include <vector>

struct AVFormatContext;
struct AVIOContext;

namespace kinovaly::avi_detail {

class Demuxer {
public:
  // Reads the file's headers and index. Raises EAVIError when FFmpeg cannot read the file.
  explicit Demuxer(FileStream file);
  ~Demuxer();
  Demuxer(const Demuxer&) = delete;
  Demuxer& operator=(const Demuxer&) = delete;

  AVFormatContext* Format() const { return format_; }

  // The frame numbers of stream `index` that the file's own index marks as key frames, in
  // order. Empty when the file has no index for the stream: then the demuxer marks every packet
  // it reads as a key frame, which says nothing about the codec's frames.
  const std::vector<std::int64_t>& IndexedKeyFrames(int index) const;

  // The frame reader that moved the demuxer's read position last. A reader that finds someone
  // else here can no longer continue where it stopped.
  const void* Owner = nullptr;

private:
  FileStream file_;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  std::vector<std::vector<std::int64_t>> keyFrames_;
};

} // namespace kinovaly::avi_detail
