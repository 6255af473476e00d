// Effect steps (Scatter, Stream and Burst on a sprite) replace their sprite on screen by
// copies of it, each with a path of its own: a hidden wait of random length, then the motion.

#include "Moving.h"

#include "Sprite.h"

namespace kinovaly {

// The copies of an earlier preparation go first. No new copies are made here: an effect step
// behaves as one with a CopyCount of 0, and its sprite shows nothing while the step is
// current. Making the copies and their two-step paths belongs in this function.
void TMovingStep::SpawnEffectSprites(TKinovalyScene&, TSprite&) { EffectSprites.clear(); }

} // namespace kinovaly
