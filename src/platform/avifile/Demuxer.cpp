/*
 * Opens one AVI file for FFmpeg by giving it custom I/O callbacks over the FileStream the demuxer
 * owns, forcing the AVI input format, and collecting each stream's indexed key frames before any
 * packet is read. The callbacks turn FileStream reads, seeks and exceptions into FFmpeg return
 * codes, so no exception crosses FFmpeg's C code. The destructor frees the format context first
 * and then the I/O context with its buffer, the same order the constructor's failure paths use.
 */
#include "Demuxer.h"

#include "AVIFile.h"
#include "FfmpegHandles.h"

namespace kinovaly::avi_detail {

namespace {

constexpr int IoBufferSize = 64 * 1024;

int ReadFromStream(void* opaque, std::uint8_t* buffer, int size) {
  try {
    const std::size_t n =
        static_cast<Stream*>(opaque)->Read(buffer, static_cast<std::size_t>(size));
    // FFmpeg expects AVERROR_EOF rather than 0 when a read delivers no bytes.
    return n == 0 ? AVERROR_EOF : static_cast<int>(n);
  } catch (...) {
    return AVERROR(EIO);
  }
}

std::int64_t SeekInStream(void* opaque, std::int64_t offset, int whence) {
  auto* stream = static_cast<Stream*>(opaque);
  try {
    // AVSEEK_FORCE is only a hint and is masked off; AVSEEK_SIZE asks for the total size, not for
    // a move.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return stream->Size();
    case SEEK_SET: return stream->Seek(offset, SeekOrigin::Begin);
    case SEEK_CUR: return stream->Seek(offset, SeekOrigin::Current);
    case SEEK_END: return stream->Seek(offset, SeekOrigin::End);
    default: return AVERROR(EINVAL);
    }
  } catch (...) {
    return AVERROR(EINVAL);
  }
}

// Keeps only timestamps that rise strictly, so the list is sorted and free of duplicates for the
// binary search done on it; key frame entries 0, 0, 12, 5, 24 give 0, 12, 24.
std::vector<std::int64_t> KeyFramesOf(const AVStream* stream) {
  std::vector<std::int64_t> keys;
  const int count = avformat_index_get_entries_count(stream);
  for (int i = 0; i < count; ++i) {
    const AVIndexEntry* entry = avformat_index_get_entry(const_cast<AVStream*>(stream), i);
    if (entry != nullptr && (entry->flags & AVINDEX_KEYFRAME) != 0 &&
        (keys.empty() || entry->timestamp > keys.back())) {
      keys.push_back(entry->timestamp);
    }
  }
  return keys;
}

} // namespace

Demuxer::Demuxer(FileStream file) : file_(std::move(file)) {
  // Reading the stream headers before the demuxer is built leaves the file position elsewhere, so
  // FFmpeg must start from byte 0.
  file_.SetPosition(0);
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(IoBufferSize));
  if (buffer == nullptr) {
    throw EAVIError("out of memory for the file buffer");
  }
  // No write callback and a write flag of 0 make the context read-only; it points at the member
  // file_, which is why copying is deleted.
  io_ = avio_alloc_context(buffer, IoBufferSize, 0, &file_, ReadFromStream, nullptr, SeekInStream);
  if (io_ == nullptr) {
    av_free(buffer);
    throw EAVIError("out of memory for the file reader");
  }
  format_ = avformat_alloc_context();
  if (format_ == nullptr) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
    throw EAVIError("out of memory for the demuxer");
  }
  format_->pb = io_;
  // With this flag avformat_close_input leaves pb alone, which is why every path here frees io_
  // itself.
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  // The file is opened as AVI whatever its bytes look like: no format guessing.
  const int opened = avformat_open_input(&format_, nullptr, av_find_input_format("avi"), nullptr);
  if (opened < 0) {
    // avformat_open_input has freed the context.
    av_freep(&io_->buffer);
    avio_context_free(&io_);
    throw EAVIError("FFmpeg cannot read the file as AVI: " + FfmpegErrorText(opened));
  }
  // One key frame list per demuxer stream, in the order of format_->streams; IndexedKeyFrames uses
  // at(), so an index past the end throws std::out_of_range.
  keyFrames_.reserve(format_->nb_streams);
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    AVStream* stream = format_->streams[i];
    // Streams stay unread until a frame reader asks for one.
    stream->discard = AVDISCARD_ALL;
    keyFrames_.push_back(KeyFramesOf(stream));
  }
}

Demuxer::~Demuxer() {
  avformat_close_input(&format_);
  if (io_ != nullptr) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
}

const std::vector<std::int64_t>& Demuxer::IndexedKeyFrames(int index) const {
  return keyFrames_.at(static_cast<std::size_t>(index));
}

} // namespace kinovaly::avi_detail
