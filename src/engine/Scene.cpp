#include "Scene.h"

#include "Frame.h"
#include "Rounding.h"

#include "platform/core/Random.h"
#include "platform/gdi/PictureMemory.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ScreenMetrics.h"
#include "scenefile/SceneContainer.h"
#include "scenefile/SceneVersion.h"

#include <exception>

namespace kinovaly {

namespace {

constexpr int InitialBitmapSide = 100;

} // namespace

TKinovalyScene::TKinovalyScene()
    : Background(std::make_unique<Bitmap>(InitialBitmapSide, InitialBitmapSide)),
      BackBuffer(std::make_unique<Bitmap>(InitialBitmapSide, InitialBitmapSide)),
      BackgroundPicture(std::make_unique<Bitmap>(InitialBitmapSide, InitialBitmapSide)),
      MediaPlayer(std::make_unique<TMediaPlayer>()), ScreenWidth(GetSystemMetrics(SM_CXSCREEN)),
      ScreenHeight(GetSystemMetrics(SM_CYSCREEN)) {
  BackBuffer->SetPaletteModified(false);
  Randomize();
  SetSceneVersionIndex(NewestSceneVersion);
}

// The clips only borrow the player, so none of them may keep it once it is gone.
TKinovalyScene::~TKinovalyScene() {
  DetachClipPlayers();
  try {
    MediaPlayer->FileName.clear();
    MediaPlayer->Close();
  } catch (const std::exception&) {
    // A player that cannot be closed is freed all the same.
  }
  MediaPlayer.reset();
  for (auto& sprite : SpriteList) {
    sprite.reset();
  }
  SpriteList.clear();
  Background.reset();
  Playlist.clear();
  BackBuffer.reset();
  BackgroundPicture.reset();
}

void TKinovalyScene::LoadContainer(Stream& stream) {
  LoadBody([&] {
    SceneContainer container = ReadSceneContainer(stream);
    ReadContainerBody(container);
  });
}

void TKinovalyScene::LoadContainerKeeping(Stream& stream, std::unique_ptr<SceneContainer>& keep) {
  LoadBody([&] {
    // Made in place: a container cannot move, since its body stream reads its own bytes.
    std::unique_ptr<SceneContainer> container(new SceneContainer(ReadSceneContainer(stream)));
    ReadContainerBody(*container);
    if (container->Compressed()) {
      keep = std::move(container);
    }
  });
}

void TKinovalyScene::LoadKeptContainer(SceneContainer& container) {
  LoadBody([&] {
    SetSceneVersionIndex(container.VersionIndex());
    container.Body().Seek(0, SeekOrigin::Begin);
    ReadContainerBody(container);
  });
}

void TKinovalyScene::LoadBody(const std::function<void()>& readBody) {
  LoadFailed = false;
  LoadFailureReason.clear();
  Source = {};
  try {
    {
      // The pictures decoded while loading share one budget: a small file that asks for many
      // huge pictures fails here instead of taking all the memory there is. The background
      // made afterwards has the picture size, whatever the file says, and the body is gone
      // by then (unless it is kept for a later load).
      const PictureBudget pictureBudget(ScenePictureBudget());
      readBody();
    }
    PrepareAfterLoad();
  } catch (const std::exception& e) {
    ReportLoadFailure(e.what());
  }
  SetSceneVersionIndex(NewestSceneVersion);
}

void TKinovalyScene::ReadContainerBody(SceneContainer& container) {
  Source.VersionIndex = container.VersionIndex();
  Source.Compressed = container.Compressed();
  Source.PreviewSize = container.PreviewSize();
  ReadFromStream(container.Body());
}

void TKinovalyScene::ReportLoadFailure(const std::string& reason) {
  LoadFailureReason = reason;
  MessageBox(TargetWindow, "Cannot read data from file.", "Error", MB_OK | MB_ICONERROR);
  LoadFailed = true;
}

void TKinovalyScene::PrepareAfterLoad() {
  for (const auto& sprite : SpriteList) {
    sprite->Moving->PrepareSteps(sprite.get());
  }
  BackgroundShown = false;
  if (BuildsBackground && !TakeBackgroundBuiltAhead()) {
    BuildBackground();
  }
}

void TKinovalyScene::DetachClipPlayers() {
  for (const auto& sprite : SpriteList) {
    for (const auto& frame : sprite->Frames()) {
      if (TAVIImage* clip = frame->Clip()) {
        clip->AttachedPlayer = nullptr;
      }
    }
  }
}

void TKinovalyScene::Restart() {
  NextAudioIndex = 0;
  CurrentTick = 1;
  for (const auto& sprite : SpriteList) {
    TMoving& path = *sprite->Moving;
    path.Travelled = 0;
    path.StepTicks = 0;
    path.StepIndex = 0;
    path.PosX = Minus32(path.PosX, 1);
    sprite->FrameTicks = 0;
    sprite->SetFrameIndex(0);
    for (const auto& frame : sprite->Frames()) {
      frame->AnimationTickCounter = 0;
      // A clip frame whose media length was 0 has no clip to detach.
      if (TAVIImage* clip = frame->Clip(); clip != nullptr && frame->HasMedia) {
        clip->AttachedPlayer = nullptr;
      }
      frame->FetchAnimationFrame(1);
    }
  }
}

} // namespace kinovaly
