// Opening a sound decodes it whole before it plays, inside a tick of the animation. Measured:
// DecodeSoundTrack of 30 s wave files (as it is, and resampled from 22050 Hz mono) against the
// same decoding with plain libavformat, libavcodec and libswresample into a buffer that already
// has its final size.

#include "platform/core/FileStream.h"
#include "platform/mci/SoundTrackDecoder.h"
#include "platform/mci/WaveFormat.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kinovaly {
namespace {

// The rate DecodeSoundTrack is asked for and the rate the plain decoding resamples to.
constexpr int OutputRate = 44100;
constexpr int Seconds = 30;

struct Fixture {
  int Rate;
  int Channels;
};
// The benchmark's argument indexes this array, and WaveFile finds a fixture's path slot by its
// position in it.
constexpr Fixture Fixtures[] = {{44100, 2}, {22050, 1}};

// Named by rate and channels, so each fixture has its own file under TMPDIR, or /tmp when it is
// not set.
std::filesystem::path FixturePath(const Fixture& fixture) {
  const char* tmp = std::getenv("TMPDIR");
  return std::filesystem::path(tmp != nullptr ? tmp : "/tmp") /
         ("kinovaly-mci-bench-" + std::to_string(fixture.Rate) + "-" +
          std::to_string(fixture.Channels) + ".wav");
}

// The fixture files, made on first use and removed when the program ends.
struct FixtureFiles {
  // One per fixture, empty until WaveFile writes that file.
  std::filesystem::path Paths[std::size(Fixtures)];
  ~FixtureFiles() {
    for (const auto& path : Paths) {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
  }
};

const std::filesystem::path& WaveFile(const Fixture& fixture) {
  // A function-local static: made on the first call and destroyed at program exit, which removes
  // the files.
  static FixtureFiles files;
  auto& paths = files.Paths;
  // The pointer difference is the index, so the fixture must be an element of Fixtures.
  auto& path = paths[&fixture - Fixtures];
  if (path.empty()) {
    path = FixturePath(fixture);
    const std::size_t frames = static_cast<std::size_t>(fixture.Rate) * Seconds;
    // 16-bit samples: 44100 Hz stereo for 30 s makes 44100 * 30 * 2 * 2 = 5,292,000 bytes after
    // the header.
    std::vector<std::uint8_t> file(WaveHeaderSize + frames * fixture.Channels * 2);
    WriteWaveHeader(file.data(), fixture.Channels, fixture.Rate, file.size() - WaveHeaderSize);
    auto* samples = reinterpret_cast<std::int16_t*>(file.data() + WaveHeaderSize);
    for (std::size_t i = 0; i < frames * fixture.Channels; ++i) {
      // The sine steps over interleaved samples, so a stereo file's two channels differ.
      samples[i] = static_cast<std::int16_t>(16000 * std::sin(i * 0.06));
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
  }
  return path;
}

void BM_DecodeSoundTrack(benchmark::State& state) {
  const Fixture& fixture = Fixtures[state.range(0)];
  const auto& path = WaveFile(fixture);
  for (auto _ : state) {
    // Each iteration opens the file afresh, so opening it is timed too.
    FileStream input = FileStream::OpenRead(path);
    auto wave = DecodeSoundTrack(input, "wav", OutputRate);
    benchmark::DoNotOptimize(wave.data());
  }
  state.SetLabel(std::to_string(fixture.Rate) + " Hz, " + std::to_string(fixture.Channels) + " ch");
}
BENCHMARK(BM_DecodeSoundTrack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The baseline: FFmpeg's own file reading, the decoder and the converter, and no more.
void BM_PlainFfmpeg(benchmark::State& state) {
  const Fixture& fixture = Fixtures[state.range(0)];
  const auto& path = WaveFile(fixture);
  const int outChannels = fixture.Channels;
  // Room for 31 s of output, allocated outside the loop so its cost is not timed.
  std::vector<std::uint8_t> out((static_cast<std::size_t>(OutputRate) * Seconds + OutputRate) *
                                outChannels * 2);
  for (auto _ : state) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
      throw std::runtime_error("cannot open " + path.string());
    }
    // Stream 0, the only one the fixture files have.
    AVStream* stream = format->streams[0];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, stream->codecpar);
    avcodec_open2(codec, decoder, nullptr);
    SwrContext* swr = nullptr;
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, outChannels);
    swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_S16, OutputRate, &codec->ch_layout,
                        codec->sample_fmt, codec->sample_rate, 0, nullptr);
    swr_init(swr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::size_t used = 0;
    // Reads packets to the end of the file and converts every frame each one yields.
    while (av_read_frame(format, packet) >= 0) {
      avcodec_send_packet(codec, packet);
      av_packet_unref(packet);
      while (avcodec_receive_frame(codec, frame) >= 0) {
        std::uint8_t* target = out.data() + used;
        // The most samples the converter can give for this frame with what it holds.
        const int room = swr_get_out_samples(swr, frame->nb_samples);
        const int got =
            swr_convert(swr, &target, room, const_cast<const std::uint8_t**>(frame->extended_data),
                        frame->nb_samples);
        // A negative result counts as no samples.
        used += static_cast<std::size_t>(std::max(got, 0)) * outChannels * 2;
      }
    }
    benchmark::DoNotOptimize(out.data());
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&swr);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
  state.SetLabel(std::to_string(fixture.Rate) + " Hz, " + std::to_string(fixture.Channels) + " ch");
}
BENCHMARK(BM_PlainFfmpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kinovaly
