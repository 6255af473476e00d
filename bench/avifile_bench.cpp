// The AVI file library against plain FFmpeg on the same 320 x 240 clips, made with the ffmpeg
// tool at start-up (60 frames of moving test picture, a key frame every 15 frames where the
// codec has delta frames). Files and decoders stay open, as a looping clip keeps them; every
// pass over the clip starts at its first frame.
//
// - InOrder/<codec> fetches every frame as a bitmap one after another. Baselines:
//   PlainDecode/<codec> only demuxes and decodes with libavformat and libavcodec (target: at
//   most 1.2 x), PlainDecodeToBitmap/<codec> also converts each picture with libswscale into
//   the same 24-bit bottom-up rows (or copies the 8-bit rows and palette).
// - ClipInOrder/<codec> shows every frame through the clip object (TAVIImage::NextFrame) in a
//   bitmap as the player does; its baseline is InOrder/<codec>, the library alone.
// - Random/<codec> fetches frames in a fixed random order; PlainSeekDecode/<codec> seeks to the
//   key frame at or before each and decodes up to it (target: at most 1 x, plus the bitmap).

#include "platform/avifile/AVIFile.h"
#include "platform/gdi/Bitmap.h"
#include "scenefile/AVIFileU.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using kinovaly::AVIFile;
using kinovaly::AVIFrameReader;
using kinovaly::AVILibrarySession;

constexpr int FrameCount = 60;

struct Codec {
  const char* name;
  std::vector<std::string> args;
};

const std::vector<Codec>& Codecs() {
  static const std::vector<Codec> codecs = {
      {"rawvideo-bgr24", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}},
      {"rawvideo-pal8", {"-c:v", "rawvideo", "-pix_fmt", "pal8"}},
      {"msvideo1", {"-c:v", "msvideo1", "-keyint_min", "15"}},
      {"cinepak", {"-c:v", "cinepak", "-g", "15"}},
      {"mjpeg", {"-c:v", "mjpeg", "-q:v", "3"}},
  };
  return codecs;
}

// The clips, made on first use in a temporary folder that is removed at exit.
class Clips {
public:
  Clips() {
    char pattern[] = "/tmp/kinovaly-avifile-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
      throw std::runtime_error("cannot make a temporary folder");
    }
    folder_ = pattern;
    av_log_set_level(AV_LOG_QUIET);
    for (const Codec& codec : Codecs()) {
      Make(codec);
    }
  }
  ~Clips() { std::filesystem::remove_all(folder_); }
  Clips(const Clips&) = delete;
  Clips& operator=(const Clips&) = delete;

  std::filesystem::path Path(const Codec& codec) const {
    return folder_ / (std::string(codec.name) + ".avi");
  }

private:
  void Make(const Codec& codec) const {
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-loglevel",
                                     "error",  "-y",       "-f",
                                     "lavfi",  "-i",       "testsrc2=size=320x240:rate=15"};
    args.insert(args.end(), codec.args.begin(), codec.args.end());
    args.insert(args.end(), {"-frames:v", std::to_string(FrameCount), Path(codec).string()});
    std::vector<char*> argv;
    for (auto& arg : args) {
      argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0 ||
        waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      throw std::runtime_error(std::string("ffmpeg could not make the ") + codec.name + " clip");
    }
  }

  std::filesystem::path folder_;
};

std::filesystem::path ClipPath(const Codec& codec) {
  static const Clips clips;
  return clips.Path(codec);
}

// Frame numbers in a fixed random order.
const std::vector<int>& RandomFrames() {
  static const std::vector<int> frames = [] {
    std::mt19937 random(42);
    std::vector<int> list;
    for (int i = 0; i < 256; ++i) {
      list.push_back(static_cast<int>(random() % FrameCount));
    }
    return list;
  }();
  return frames;
}

// Plain FFmpeg: the baseline the library is measured against.
class PlainDecoder {
public:
  explicit PlainDecoder(const std::filesystem::path& path) {
    if (avformat_open_input(&format_, path.c_str(), nullptr, nullptr) < 0) {
      throw std::runtime_error("cannot open " + path.string());
    }
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodecParameters* parameters = format_->streams[stream_]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    codec_ = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(codec_, parameters);
    codec_->thread_count = 1;
    avcodec_open2(codec_, codec, nullptr);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
  }
  ~PlainDecoder() {
    sws_freeContext(scaler_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
  }
  PlainDecoder(const PlainDecoder&) = delete;
  PlainDecoder& operator=(const PlainDecoder&) = delete;

  void SeekToKeyFrameBefore(std::int64_t n) {
    av_seek_frame(format_, stream_, n, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(codec_);
  }

  // Decodes the packets up to and including frame `last` (or to the end); returns the number
  // of pictures, each converted into a bitmap when `toBitmap` is set.
  int DecodeUpTo(std::int64_t last, bool toBitmap) {
    int frames = 0;
    while (av_read_frame(format_, packet_) >= 0) {
      if (packet_->stream_index != stream_) {
        av_packet_unref(packet_);
        continue;
      }
      const std::int64_t frame = packet_->dts;
      avcodec_send_packet(codec_, packet_);
      av_packet_unref(packet_);
      while (avcodec_receive_frame(codec_, frame_) == 0) {
        ++frames;
        benchmark::DoNotOptimize(toBitmap ? ToBitmap() : frame_->data[0]);
      }
      if (frame >= last) {
        break;
      }
    }
    return frames;
  }

private:
  std::uint8_t* ToBitmap() {
    const int width = frame_->width;
    const int height = frame_->height;
    const bool paletted = frame_->format == AV_PIX_FMT_PAL8;
    const int rowBytes = ((paletted ? width : 3 * width) + 3) / 4 * 4;
    bitmap_.resize(40 + (paletted ? 1024 : 0) + static_cast<std::size_t>(rowBytes) * height);
    std::uint8_t* lastRow = bitmap_.data() + bitmap_.size() - rowBytes;
    if (paletted) {
      std::memcpy(bitmap_.data() + 40, frame_->data[1], 1024);
      for (int y = 0; y < height; ++y) {
        std::memcpy(lastRow - y * rowBytes, frame_->data[0] + y * frame_->linesize[0], width);
      }
    } else {
      scaler_ = sws_getCachedContext(scaler_, width, height,
                                     static_cast<AVPixelFormat>(frame_->format), width, height,
                                     AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
      std::uint8_t* target[4] = {lastRow};
      const int stride[4] = {-rowBytes};
      sws_scale(scaler_, frame_->data, frame_->linesize, 0, height, target, stride);
    }
    return bitmap_.data();
  }

  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwsContext* scaler_ = nullptr;
  std::vector<std::uint8_t> bitmap_;
  int stream_ = 0;
};

void PlainPasses(benchmark::State& state, const Codec& codec, bool toBitmap) {
  PlainDecoder decoder(ClipPath(codec));
  for (auto _ : state) {
    decoder.SeekToKeyFrameBefore(0);
    if (decoder.DecodeUpTo(FrameCount - 1, toBitmap) != FrameCount) {
      state.SkipWithError("the plain decoder did not deliver every frame");
    }
  }
  state.SetItemsProcessed(state.iterations() * FrameCount);
}

void PlainDecode(benchmark::State& state, const Codec& codec) { PlainPasses(state, codec, false); }

void PlainDecodeToBitmap(benchmark::State& state, const Codec& codec) {
  PlainPasses(state, codec, true);
}

void InOrder(benchmark::State& state, const Codec& codec) {
  const AVILibrarySession session;
  const AVIFile file = AVIFile::Open(ClipPath(codec));
  AVIFrameReader reader = file.GetStream(0)->GetFrameOpen();
  for (auto _ : state) {
    for (int n = 0; n < FrameCount; ++n) {
      benchmark::DoNotOptimize(reader.GetFrame(n).data());
    }
  }
  state.SetItemsProcessed(state.iterations() * FrameCount);
}

void ClipInOrder(benchmark::State& state, const Codec& codec) {
  kinovaly::TAVIImage clip;
  clip.OpenFile(ClipPath(codec).string());
  kinovaly::Bitmap bitmap;
  for (auto _ : state) {
    bool shown = clip.GetFrame(0, bitmap);
    for (int n = 1; n < FrameCount; ++n) {
      shown = clip.NextFrame(bitmap) && shown;
    }
    if (!shown) {
      state.SkipWithError("the clip did not show every frame");
    }
  }
  state.SetItemsProcessed(state.iterations() * FrameCount);
}

void PlainSeekDecode(benchmark::State& state, const Codec& codec) {
  PlainDecoder decoder(ClipPath(codec));
  std::size_t next = 0;
  for (auto _ : state) {
    const int n = RandomFrames()[next++ % RandomFrames().size()];
    decoder.SeekToKeyFrameBefore(n);
    decoder.DecodeUpTo(n, false);
  }
}

void Random(benchmark::State& state, const Codec& codec) {
  const AVILibrarySession session;
  const AVIFile file = AVIFile::Open(ClipPath(codec));
  AVIFrameReader reader = file.GetStream(0)->GetFrameOpen();
  std::size_t next = 0;
  for (auto _ : state) {
    const int n = RandomFrames()[next++ % RandomFrames().size()];
    benchmark::DoNotOptimize(reader.GetFrame(n).data());
  }
}

// The benchmarks of each codec, registered before main runs them.
const bool registered = [] {
  for (const Codec& codec : Codecs()) {
    const std::string name = codec.name;
    benchmark::RegisterBenchmark(("PlainDecode/" + name).c_str(), PlainDecode, codec)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("PlainDecodeToBitmap/" + name).c_str(), PlainDecodeToBitmap,
                                 codec)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("InOrder/" + name).c_str(), InOrder, codec)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ClipInOrder/" + name).c_str(), ClipInOrder, codec)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("PlainSeekDecode/" + name).c_str(), PlainSeekDecode, codec)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("Random/" + name).c_str(), Random, codec)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

} // namespace
