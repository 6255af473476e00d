#include "AVIFile.h"

#include "Demuxer.h"
#include "FfmpegHandles.h"
#include "FrameDecoder.h"
#include "StreamHeaders.h"

#include <atomic>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace kinovaly {

namespace {

std::optional<bool> availabilityOverride;
std::atomic<int> sessionCount{0};

// The backend is usable when the libraries loaded at run time are the ones we were built
// against and the AVI demuxer is there.
bool BindBackend() {
  if (AV_VERSION_MAJOR(avformat_version()) != LIBAVFORMAT_VERSION_MAJOR ||
      AV_VERSION_MAJOR(avcodec_version()) != LIBAVCODEC_VERSION_MAJOR ||
      AV_VERSION_MAJOR(swscale_version()) != LIBSWSCALE_VERSION_MAJOR ||
      AV_VERSION_MAJOR(avutil_version()) != LIBAVUTIL_VERSION_MAJOR) {
    return false;
  }
  // Damaged clips are expected and handled; FFmpeg's complaints about them would only fill
  // the error output of a screen saver.
  av_log_set_level(AV_LOG_QUIET);
  return av_find_input_format("avi") != nullptr;
}

} // namespace

bool AVIFileLibraryAvailable() {
  if (availabilityOverride) {
    return *availabilityOverride;
  }
  static const bool bound = BindBackend();
  return bound;
}

ScopedAVIFileLibraryAvailability::ScopedAVIFileLibraryAvailability(bool available)
    : previous_(availabilityOverride) {
  availabilityOverride = available;
}

ScopedAVIFileLibraryAvailability::~ScopedAVIFileLibraryAvailability() {
  availabilityOverride = previous_;
}

AVILibrarySession::AVILibrarySession() {
  if (!AVIFileLibraryAvailable()) {
    throw EAVIError("the AVI library is not available");
  }
  ++sessionCount;
}

AVILibrarySession::~AVILibrarySession() { --sessionCount; }

int AVILibrarySessionCount() { return sessionCount; }

struct AVIFile::Data {
  std::vector<AVIStreamInfo> streams;
  std::shared_ptr<avi_detail::Demuxer> demuxer;
};

AVIFile::AVIFile(std::shared_ptr<const Data> data) : data_(std::move(data)) {}
AVIFile::AVIFile(AVIFile&&) noexcept = default;
AVIFile& AVIFile::operator=(AVIFile&&) noexcept = default;
AVIFile::~AVIFile() = default;

AVIFile AVIFile::Open(const std::filesystem::path& path) {
  if (sessionCount <= 0) {
    throw EAVIError("the AVI library has not been initialised");
  }
  try {
    FileStream file = FileStream::OpenRead(path);
    auto data = std::make_shared<Data>();
    data->streams = avi_detail::ReadStreamHeaders(file);
    data->demuxer = std::make_shared<avi_detail::Demuxer>(std::move(file));
    return AVIFile(std::move(data));
  } catch (const EAVIError& error) {
    throw EAVIError(path.string() + ": " + error.what());
  } catch (const Exception& error) {
    throw EAVIError(error.what());
  }
}

int AVIFile::StreamCount() const { return static_cast<int>(data_->streams.size()); }

std::optional<AVIStream> AVIFile::GetStream(int index) const {
  if (index < 0 || index >= StreamCount()) {
    return std::nullopt;
  }
  return AVIStream(data_->demuxer, index, data_->streams[static_cast<std::size_t>(index)]);
}

AVIStream::AVIStream(std::shared_ptr<avi_detail::Demuxer> demuxer, int index,
                     const AVIStreamInfo& info)
    : demuxer_(std::move(demuxer)), index_(index), info_(info) {}

AVIFrameReader AVIStream::GetFrameOpen() const {
  if (info_.Type != streamtypeVIDEO) {
    throw EAVIError("stream " + std::to_string(index_) + " is not a video stream");
  }
  // Our header walk and the demuxer number the streams alike; a file where they disagree
  // (more headers than the demuxer made streams of) has no decodable stream here.
  if (index_ >= static_cast<int>(demuxer_->Format()->nb_streams)) {
    throw EAVIError("stream " + std::to_string(index_) + " cannot be read");
  }
  return AVIFrameReader(
      std::make_unique<avi_detail::FrameDecoder>(demuxer_, index_, Start(), info_.Length));
}

AVIFrameReader::AVIFrameReader(std::unique_ptr<avi_detail::FrameDecoder> decoder)
    : decoder_(std::move(decoder)) {}
AVIFrameReader::AVIFrameReader(AVIFrameReader&&) noexcept = default;
AVIFrameReader& AVIFrameReader::operator=(AVIFrameReader&&) noexcept = default;
AVIFrameReader::~AVIFrameReader() = default;

std::span<const std::uint8_t> AVIFrameReader::GetFrame(std::int32_t n) {
  return decoder_->GetFrame(n);
}

} // namespace kinovaly
