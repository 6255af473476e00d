#include "SceneFilm.h"

namespace kinovaly {

SceneFilm::SceneFilm(const std::filesystem::path& saver, const SceneFilmSettings& settings)
    : clock_([this] { return now_; }), picture_(settings.Width, settings.Height) {
  driver_.SetScreenSize(settings.Width, settings.Height);
  screen_.emplace(driver_);
  if (settings.Sound) {
    mix_ = std::make_unique<OfflineSoundMix>();
    mci_ = std::make_unique<AudioMciDriver>(mix_->Opener());
    useMci_.emplace(*mci_);
  }
  TSaverLoadOptions options;
  saver_ = LoadSaver(saver, options, [&](TKinovalyScene& scene) {
    scene.ScreenWidth = settings.Width;
    scene.ScreenHeight = settings.Height;
    scene.SoundOn = settings.Sound;
  });
  TKinovalyScene& scene = *saver_.Scene;
  scene.TargetBitmap = &picture_;
  picture_.GetCanvas().RecordTouchedAreas(&drawn_);
  // Not rewound after loading, as the player does not (RenderCommand.cpp).
  interval_ = TickIntervalOf(scene);
  rate_ = {1000, interval_};
  // The first tick comes one interval after the load, and the film starts there.
  now_ += static_cast<std::uint32_t>(interval_);
  start_ = now_;
  if (mix_) {
    mix_->TakeUntilNow(); // nothing plays before the first tick
  }
}

SceneFilm::~SceneFilm() = default;

std::int64_t SceneFilm::FrameTimeMs(std::int64_t frame) const {
  return frame * 1000 * rate_.Denominator / rate_.Numerator;
}

PixelView SceneFilm::NextFrame() {
  // Tick n (from 1) comes at the film's time (n - 1) x interval.
  const std::int64_t ticksDue = FrameTimeMs(frames_) / interval_ + 1;
  TKinovalyScene& scene = *saver_.Scene;
  drawn_.clear();
  while (ticks_ < ticksDue) {
    now_ = start_ + static_cast<std::uint32_t>(ticks_ * interval_);
    scene.Tick();
    ++ticks_;
  }
  const Bitmap& picture = picture_;
  PixelView view{picture.ScanLine(0), picture.Stride(), picture.Width(), picture.Height(), {}};
  if (frames_ > 0) {
    view.Changed = drawn_;
  }
  ++frames_;
  return view;
}

std::vector<std::int16_t> SceneFilm::TakeSound() {
  return mix_ ? mix_->TakeUntilNow() : std::vector<std::int16_t>{};
}

std::vector<std::int16_t> SceneFilm::FinishSound() {
  if (!mix_) {
    return {};
  }
  const std::int64_t end =
      (frames_ * 1000 * rate_.Denominator + rate_.Numerator - 1) / rate_.Numerator;
  now_ = start_ + static_cast<std::uint32_t>(end);
  return mix_->TakeUntilNow();
}

} // namespace kinovaly
