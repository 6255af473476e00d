/*
 * Mixes what offline devices play into one stereo track timed by the tick count. Each Play appends
 * a Segment to the shared State, saying which frames of the sound fall where in the track, and
 * Stop cuts that segment short. TakeUntilNow sums every segment over the frames since its last
 * call and drops the segments that have ended. The devices and the mix hold the State through
 * shared_ptr, so a device can outlive the mix. All positions are frames at OfflineSoundRate.
 */
#include "OfflineSound.h"

#include "SoundFiles.h"

#include "platform/core/TickCount.h"

#include <algorithm>
#include <limits>

namespace kinovaly {

namespace {

// Samples of the track from milliseconds.
std::int64_t FramesOf(std::int64_t ms) { return ms * OfflineSoundRate / 1000; }

// Track frame f plays sound frame From + f - Start, for Start <= f < End.
struct Segment {
  std::uint64_t Id = 0;
  std::shared_ptr<const std::vector<std::int16_t>> Samples;
  std::int64_t From = 0;  // the sound's first frame that plays
  std::int64_t Start = 0; // where it plays in the track
  std::int64_t End = 0;   // where it stops, exclusive
};

} // namespace

struct OfflineSoundMix::State {
  std::uint32_t StartTick = TickCount();
  std::int64_t Taken = 0;        // frames of the track handed out
  std::vector<Segment> Segments; // those that still play or end after Taken
  std::uint64_t NextId = 1;
  MciSound* Owner = nullptr; // the sound that plays or was stopped last

  // Where the track stands now, in frames.
  std::int64_t Now() const { return FramesOf(static_cast<std::uint32_t>(TickCount() - StartTick)); }
};

namespace {

class RenderedSound final : public MciSound {
public:
  RenderedSound(std::shared_ptr<OfflineSoundMix::State> mix, std::vector<std::int16_t> samples)
      : mix_(std::move(mix)),
        samples_(std::make_shared<const std::vector<std::int16_t>>(std::move(samples))) {}

  ~RenderedSound() override {
    Stop();
    if (mix_->Owner == this) {
      mix_->Owner = nullptr;
    }
  }

  void Play() override {
    if (IsPlaying() || positionFrames_ >= Frames()) {
      return;
    }
    // Only one sound plays at a time: stopping the owner closes its segment at now.
    if (mix_->Owner != nullptr && mix_->Owner != this) {
      mix_->Owner->Stop();
    }
    mix_->Owner = this;
    startedAt_ = mix_->Now();
    segment_ = mix_->NextId++;
    // The segment ends where the rest of the sound runs out: 44100 frames played from position
    // 11025 at now 22050 end at 55125.
    mix_->Segments.push_back(
        {segment_, samples_, positionFrames_, startedAt_, startedAt_ + Frames() - positionFrames_});
    playing_ = true;
  }

  void Stop() override {
    if (!IsPlaying()) {
      return;
    }
    const std::int64_t now = mix_->Now();
    // The position moves on by the frames played since Play, and the segment is cut at now, so the
    // mix stops there too.
    positionFrames_ += now - startedAt_;
    for (Segment& segment : mix_->Segments) {
      if (segment.Id == segment_) {
        segment.End = now;
      }
    }
    playing_ = false;
  }

  void SeekToStart() override {
    Stop();
    positionFrames_ = 0;
  }

  bool IsPlaying() override {
    // The end is noticed only when asked; the position then stands at the length, so Play does
    // nothing until SeekToStart.
    if (playing_ && mix_->Now() >= startedAt_ + Frames() - positionFrames_) {
      playing_ = false;
      positionFrames_ = Frames();
    }
    return playing_;
  }

  std::uint32_t PositionMs() override {
    const std::int64_t frames =
        IsPlaying() ? positionFrames_ + mix_->Now() - startedAt_ : positionFrames_;
    return ToMs(frames);
  }

  std::uint32_t LengthMs() const override { return ToMs(Frames()); }

private:
  // The samples interleave two channels, so there are two samples per frame.
  std::int64_t Frames() const { return static_cast<std::int64_t>(samples_->size() / 2); }
  static std::uint32_t ToMs(std::int64_t frames) {
    return static_cast<std::uint32_t>(
        std::min<std::int64_t>(frames * 1000 / OfflineSoundRate, UINT32_MAX));
  }

  std::shared_ptr<OfflineSoundMix::State> mix_;
  std::shared_ptr<const std::vector<std::int16_t>> samples_;
  std::int64_t positionFrames_ = 0;
  bool playing_ = false;
  std::int64_t startedAt_ = 0;
  std::uint64_t segment_ = 0; // the id of the segment of the last Play
};

} // namespace

OfflineSoundMix::OfflineSoundMix() : state_(std::make_shared<State>()) {}

OfflineSoundMix::~OfflineSoundMix() = default;

SoundOpener OfflineSoundMix::Opener() {
  return [state = state_](SoundKind kind, const std::filesystem::path& file) {
    return std::make_unique<RenderedSound>(state, DecodeSoundFile(kind, file, OfflineSoundRate));
  };
}

std::vector<std::int16_t> OfflineSoundMix::TakeUntilNow() {
  State& state = *state_;
  const std::int64_t from = state.Taken;
  // The track never runs backwards: when no tick has passed, the track is empty and Taken stays
  // the same.
  const std::int64_t to = std::max(from, state.Now());
  std::vector<std::int16_t> track(static_cast<std::size_t>(to - from) * 2, 0);
  for (const Segment& segment : state.Segments) {
    // Only the overlap of the segment with [from, to) is mixed.
    const std::int64_t begin = std::max(segment.Start, from);
    const std::int64_t end = std::min(segment.End, to);
    for (std::int64_t frame = begin; frame < end; ++frame) {
      const std::size_t source = static_cast<std::size_t>(segment.From + frame - segment.Start) * 2;
      const std::size_t target = static_cast<std::size_t>(frame - from) * 2;
      for (int channel = 0; channel < 2; ++channel) {
        // The sum is taken in int and clamped, so 30000 plus 10000 gives 32767 rather than
        // wrapping round.
        const int sum = track[target + channel] + (*segment.Samples)[source + channel];
        track[target + channel] =
            static_cast<std::int16_t>(std::clamp(sum, int{std::numeric_limits<std::int16_t>::min()},
                                                 int{std::numeric_limits<std::int16_t>::max()}));
      }
    }
  }
  // What has been handed out is done with, but for segments that still play.
  std::erase_if(state.Segments, [&](const Segment& segment) { return segment.End <= to; });
  state.Taken = to;
  return track;
}

} // namespace kinovaly
