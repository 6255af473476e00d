#pragma once
// A saver file's scene played headless as a film: loaded as the player loads it and ticked
// through the real tick and compositing while a virtual clock advances by the scene's
// timer interval per tick, so clips and sounds keep the scene's own pace however long each
// tick takes to compute. The film's time 0 is the first tick; a frame at time t shows the
// picture after the last tick at or before t. With sound, the playlist and the clips play
// into a sound track (OfflineSoundMix) along the same clock.

#include "platform/core/TickCount.h"
#include "platform/gdi/Bitmap.h"
#include "platform/mci/AudioMci.h"
#include "platform/mci/Mci.h"
#include "platform/mci/OfflineSound.h"
#include "platform/video/VideoWriter.h"
#include "platform/win/WindowDriver.h"
#include "platform/win/headless/HeadlessWindowDriver.h"
#include "tools/info/LoadedSaver.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace kinovaly {

struct SceneFilmSettings {
  int Width = 640;
  int Height = 480;
  bool Sound = false; // the playlist and the clips' sound into the track
};

class SceneFilm {
public:
  // Loads the saver file. Raises ESaverLoadError when it cannot be loaded.
  SceneFilm(const std::filesystem::path& saver, const SceneFilmSettings& settings);
  ~SceneFilm();
  SceneFilm(const SceneFilm&) = delete;
  SceneFilm& operator=(const SceneFilm&) = delete;

  const TKinovalyScene& Scene() const { return *saver_.Scene; }
  // The milliseconds the clock advances per tick.
  std::int32_t TickInterval() const { return interval_; }
  // Frames per second; one frame per tick unless SetFrameRate changed it.
  FrameRate Rate() const { return rate_; }
  // Before the first frame only.
  void SetFrameRate(FrameRate rate) { rate_ = rate; }

  // Ticks the scene up to the time of the next frame and gives its picture, valid until the
  // next call, with the areas the ticks drew since the frame before (none named for the
  // first frame).
  PixelView NextFrame();
  // The sound track from where the last call ended up to the last tick; empty without sound.
  std::vector<std::int16_t> TakeSound();
  // The rest of the track, up to the end of the last frame given.
  std::vector<std::int16_t> FinishSound();

  std::int64_t FramesMade() const { return frames_; }
  std::int64_t TicksRun() const { return ticks_; }

private:
  // The film's time in milliseconds at the start of frame `frame`, rounded down.
  std::int64_t FrameTimeMs(std::int64_t frame) const;

  FrameRate rate_;
  std::uint32_t now_ = 0;
  ScopedTickSource clock_;
  HeadlessWindowDriver driver_;
  std::optional<ScopedWindowDriver> screen_;
  std::unique_ptr<OfflineSoundMix> mix_;
  std::unique_ptr<AudioMciDriver> mci_;
  std::optional<ScopedMciDriver> useMci_;
  std::vector<TRect> drawn_;  // where the ticks drew on the picture since the last frame
  Bitmap picture_;            // the scene draws here; outlives the scene
  LoadedSaver saver_;         // closes its devices before the sound track and the driver go
  std::int32_t interval_ = 0; // set once the scene is loaded
  std::uint32_t start_ = 0;   // the clock at the first tick
  std::int64_t frames_ = 0;
  std::int64_t ticks_ = 0;
};

} // namespace kinovaly
