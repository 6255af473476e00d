// Effect steps (Scatter, Stream and Burst on a sprite) replace their sprite on screen by
// copies of it, each with a path of its own: a hidden wait of random length, then the motion.

#include "Moving.h"

#include "Sprite.h"

namespace kinovaly {

// Destroys the copies made by an earlier preparation. Making the copies and their paths is
// not part of the engine yet: until it is, an effect step has no copies, and its sprite
// shows nothing while the step is current, as with a CopyCount of 0.
void TMovingStep::SpawnEffectSprites(TKinovalyScene&, TSprite&) { EffectSprites.clear(); }

} // namespace kinovaly
