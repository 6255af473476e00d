/*
 * Builds a frame with empty picture bitmaps, and on destruction closes the scene's media player,
 * dropping any std::exception that raises.
 */
#include "Frame.h"

#include "Scene.h"
#include "Sprite.h"

#include <exception>

namespace kinovaly {

TFrame::TFrame(TSprite& owner)
    : BasePicture(std::make_unique<TMinGDIBitmap>()),
      DisplayBitmap(std::make_unique<TMinGDIBitmap>()), Owner(&owner) {}

TFrame::~TFrame() {
  // The owning sprite and its scene must still exist here, since both are dereferenced.
  TMediaPlayer* player = Owner->Scene->MediaPlayer.get();
  if (player != nullptr) {
    try {
      player->FileName.clear();
      player->Close();
    } catch (const std::exception&) {
      // The frame goes all the same.
    }
  }
}

} // namespace kinovaly
