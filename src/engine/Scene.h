#pragma once
// TKinovalyScene: the scene in memory. It owns the sprites, the background bitmaps and
// picture, the playlist and the media player; the host creates one per flow, has it loaded
// from the saver file, rewinds it and ticks it.
//
// Scene record (the body of the container), in file order; gates are version indexes:
//   up to 2: sprite count and sprites
//   TimerInterval, background picture length P and P bytes of a bitmap file image,
//   CycleLength, BackgroundMode, BackgroundPictureName, FillColor1, FillColor2,
//   PictureLayout, playlist count and entries, a skipped short string
//   from 2: the texts of the settings and about boxes among skipped fields
//   from 4: AboutOnExit; from 5, 6, 10 and 3: skipped fields
//   from 11: RepeatMode, CloseAtEnd
//   from 14: FillKind, BaseColor, FillAngle, the bevel, border and corner fields
//   only 14: a skip length and that many bytes
//   from 3, when LoadSprites is set: sprite count and sprites
// A field its version lacks keeps the default below.

#include "Sprite.h"

#include "platform/core/Stream.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/Color.h"
#include "platform/win/Window.h"
#include "sound/MyMPlayer.h"
#include "sound/Playlist.h"

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kinovaly {

class SceneContainer;

// One update rectangle of a tick; the list lives for one tick.
struct TOutputRect {
  TRect Area;
};
using TUpdateList = std::vector<TOutputRect>;

// A sprite that is painted in a tick, or a copy painted in place of the sprite in an effect
// step (its Holder), with the rectangle it takes in that tick. From the update step to the end
// of the tick nothing moves a sprite that is shown, so the rectangle is worked out once.
struct TPaintItem {
  TSprite* Sprite = nullptr;
  TSprite* Holder = nullptr; // Sprite itself, or the sprite whose step made the copy
  TRect Rect;                // CurrentRect; empty for a sprite hidden in this tick
};
using TPaintList = std::vector<TPaintItem>;
// The items of a paint list that still have something to do in the tick.
using TPendingPaint = std::vector<const TPaintItem*>;

// What the container of a loaded scene said, kept for inspection.
struct TSceneSource {
  int VersionIndex = 0; // 0 until a signature was recognised
  bool Compressed = false;
  std::optional<std::int32_t> PreviewSize; // the preview picture's size, with a preview block
};

class TKinovalyScene {
public:
  // A scene with the defaults below: 100 × 100 background bitmaps and picture, a media
  // player, no sprites, no sounds. Seeds the random generator and sets SceneVersionIndex to
  // the newest version.
  TKinovalyScene();
  // Closes and frees the media player first, then the sprites in order, then the rest.
  virtual ~TKinovalyScene();
  TKinovalyScene(const TKinovalyScene&) = delete;
  TKinovalyScene& operator=(const TKinovalyScene&) = delete;

  // Reads the scene record at the stream's position, while SceneVersionIndex holds its
  // version. Raises for what cannot be read; the scene then holds what was read before.
  virtual void ReadFromStream(Stream& stream);

  // Reads the container at the stream's position, the scene body inside it, and prepares
  // the scene. Never raises: on any failure it shows "Cannot read data from file." (captioned
  // "Error", with the error icon, owned by TargetWindow), sets LoadFailed and keeps the reason
  // in LoadFailureReason. SceneVersionIndex is the newest version afterwards in every case.
  // The pictures it decodes may take ScenePictureBudget() bytes together (PictureMemory.h).
  virtual void LoadContainer(Stream& stream);
  // As LoadContainer; a container that holds the body in memory (a compressed one) then goes
  // to `keep`, so that a later load of the same file can read the body again without reading
  // and decoding the container (LoadKeptContainer). Nothing is kept when the load fails.
  void LoadContainerKeeping(Stream& stream, std::unique_ptr<SceneContainer>& keep);
  // As LoadContainer, from a container that an earlier load kept: its body is read again from
  // its first byte, in the container's version.
  void LoadKeptContainer(SceneContainer& container);

  // What LoadContainer does when the container cannot be read: shows "Cannot read data from
  // file." (captioned "Error", owned by TargetWindow), sets LoadFailed and keeps the reason.
  void ReportLoadFailure(const std::string& reason);

  // Run after the body is read: prepares every sprite's path again, now that the path-wide
  // flags are known, so that every effect step holds its copies made with the final flags;
  // then builds Background at the picture size by BackgroundMode (Background.cpp), and the
  // next tick paints it whole.
  void PrepareAfterLoad();
  // Palette mode: gives `bitmap` the palette of the first frame picture that has one.
  void PickBackgroundPalette(Bitmap& bitmap);
  // The background is a copy of the screen (BackgroundMode 1), taken as the scene is shown.
  bool CopiesDesktop() const { return BackgroundMode == 1; }

  // The background built ahead, on another thread, while the window is made. A scene read for
  // its header alone (LoadSprites and BuildsBackground cleared) builds the background that the
  // full load of the same file would build, when that needs nothing but the header: not a copy
  // of the screen, and not on a palette display (where it takes the palette of the sprites'
  // pictures).
  bool CanBuildBackgroundAhead() const;
  // Builds the background and hands it over; the scene keeps an empty bitmap. Nothing else
  // may use the scene meanwhile.
  std::unique_ptr<Bitmap> BuildBackgroundAhead();
  // The background of this scene's file, being built ahead: PrepareAfterLoad takes it in place
  // of building its own (and raises what the build raised) when it has the picture size.
  void UseBackgroundBuiltAhead(std::future<std::unique_ptr<Bitmap>> background);

  // Rewinds the scene before it runs: the first tick, the first sound to poll, and every
  // sprite on its first step and first frame with its animations restarted and its clips'
  // players detached. Each sprite's position moves one pixel left, so that the next
  // position computation reports a change. Copies keep their paths.
  void Restart();

  // One animation step (SceneTick.cpp): the playlist and the clips' sound, every sprite's
  // activity and movement, the changed areas recomposed on the target, and the time one tick
  // on. Does nothing once RunsLeft is 0, and when called while a tick runs.
  void Tick();

  std::vector<std::unique_ptr<TSprite>> SpriteList; // in file order: update and paint order
  std::unique_ptr<Bitmap> Background;               // the prepared background
  std::unique_ptr<Bitmap> BackBuffer;               // where update rectangles are composed
  std::unique_ptr<Bitmap> BackgroundPicture;        // the scene's background picture
  std::vector<std::unique_ptr<TAudioFile>> Playlist;
  std::unique_ptr<TMediaPlayer> MediaPlayer; // the one player of all scene sound
  std::int32_t NextAudioIndex = 0;           // the playlist entry polled next
  std::int32_t TimerInterval = 50;           // milliseconds per tick
  bool SoundOn = true;
  std::int32_t ScreenWidth; // the scene's picture size: the primary screen's by default
  std::int32_t ScreenHeight;
  WindowHandle TargetWindow = 0;  // the window that receives the picture
  Bitmap* TargetBitmap = nullptr; // when set, receives the picture instead; not owned
  bool BackgroundShown = false;   // the target already shows the whole background
  std::int32_t CurrentTick = 1;   // 1 to CycleLength
  std::int32_t CycleLength = 1000;
  std::int32_t CycleCount = 0;  // completed cycles
  std::int32_t RepeatMode = -1; // negative: cycles repeat endlessly; else one cycle
  std::int32_t RunsLeft = 1;
  bool CloseAtEnd = false;
  std::int32_t BackgroundMode = 0;   // 1 copy of the desktop, 2 painted panel and picture
  std::string BackgroundPictureName; // empty: the picture is not drawn
  std::int32_t PictureLayout = 0;    // 1 centred, 2 tiled, 3 stretched
  std::int32_t FillKind = 0;         // 0 linear gradient, 1 alternating lines
  TColor FillColor1 = 0;
  TColor FillColor2 = 0;
  TColor BaseColor = 0xFFFFFF;
  std::int32_t FillAngle = 90;
  std::int32_t BevelStyle = 0;
  std::int32_t BevelWidth = 0;
  TColor BevelColor1 = 0xC0C0C0;
  TColor BevelColor2 = 0x808080;
  std::int32_t BorderWidth = 0;
  TColor BorderColor = 0;
  std::int32_t CornerSize = 0;
  bool LoadSprites = true; // the sprites of the record are read only when set
  // Cleared for a scene that is read and never shown (the full-screen flow's header pass):
  // its background picture is then not built.
  bool BuildsBackground = true;
  bool LoadFailed = false;
  bool InTick = false;
  // Counts the ticks that ran. An animated frame fetches its due image once per tick, however
  // many spawned copies share it.
  std::uint64_t TickSerial = 0;
  std::int32_t EffectSpriteCount = 0; // copies alive in the sprites' effect steps

  // The texts and options of the settings box and the about box.
  std::string SettingsCaption;
  std::string SpeedLabel;
  std::vector<std::string> SettingsLines;
  std::string SupportLabel;
  std::string SupportLink;
  std::vector<std::string> SettingsNotes;
  bool ShowGoButton = false;
  bool ShowAboutButton = false;
  std::string SettingsFontName;
  std::int32_t SettingsFontSize = 0; // points
  std::string AboutCaption;
  std::vector<std::string> AboutLines;
  std::string AboutLabel;
  std::string AboutLink;
  std::vector<std::string> AboutNotes;
  bool AboutShowGoButton = false;
  std::string AboutFontName;
  std::int32_t AboutFontSize = 0; // points
  bool AboutOnExit = false;       // the about box shows when the saver closes

  // Kept for inspection and tool output: what the container said, the stored size of the
  // background picture (P), and why the last load failed.
  TSceneSource Source;
  std::int32_t BackgroundPictureSize = 0;
  std::string LoadFailureReason;

private:
  // The steps every load shares: `readBody` reads the body under the scene's picture budget,
  // then the scene is prepared; any failure is reported as LoadContainer says.
  void LoadBody(const std::function<void()>& readBody);
  void ReadContainerBody(SceneContainer& container);

  void TickSound();
  void UpdateSprites();
  void AdvanceTime();

  // The steps of a tick that compose the picture (Compose.cpp). The areas that change in this
  // tick: the old and the new rectangle of every shown sprite (or spawned copy) whose picture
  // changes.
  TUpdateList CollectUpdateRects();
  // What is painted, in painting order, with the rectangles it takes in this tick.
  TPaintList PaintList();
  // Grows the areas by every shown sprite they touch and merges them until no two of them
  // intersect.
  void MergeUpdateRects(TUpdateList& list, const TPaintList& paint);
  // Paints the whole background first while BackgroundShown is false, then composes every
  // area on `target`: the target is the canvas of TargetBitmap or a window's device context.
  void Compose(Canvas& target, const TUpdateList& list, const TPaintList& paint);
  // Restores one area from Background into BackBuffer, draws the sprites that lie within it
  // in painting order and copies it to `target`; skipped while system resources are low.
  // Drops from `pending` what has nothing left to do.
  void ComposeRect(Canvas& target, const TRect& area, TPendingPaint& pending);

  void BuildBackground();
  // Takes the background built ahead when there is one of the picture size.
  bool TakeBackgroundBuiltAhead();
  void DrawBackgroundPicture();
  void DetachClipPlayers();

  void ReadBackgroundPicture(Stream& stream);
  void ReadPlaylist(Stream& stream);
  void ReadDialogTexts(Stream& stream, int version);
  void ReadSkippedAndPanelFields(Stream& stream, int version);
  void ReadSprites(Stream& stream, bool whileResourcesLast);

  std::future<std::unique_ptr<Bitmap>> backgroundAhead_;
};

} // namespace kinovaly
