#pragma once
// Reading a scene body into the plain records of the authoring side, every stored byte kept:
// the pictures, clips and sounds as the bytes of their files, and the fields the player skips.
// It makes the same reads as the player's record readers at every version, the plain reads
// that keep a field's default past the end of the body included, so a body reads here as far
// as it reads in the player, and the records it gives write back to a body that the player
// reads the same way.

#include "platform/core/Stream.h"
#include "tools/scenewriter/SceneRecords.h"

namespace kinovaly {

// Reads the scene record at the stream's position. Raises where the player's readers raise: a
// count that claims more records than the bytes left can hold, a picture or sound longer than
// what is left, a playlist entry cut short, a negative block length. Names the record at
// fault ("sprite 2: frame 1: ...").
SceneRecord ReadSceneRecord(Stream& body, int versionIndex);

} // namespace kinovaly
