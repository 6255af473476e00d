#pragma once
// Writers of the scene file's records at any version of the format (1 to 16): the
// counterparts of the player's record readers. A field the version does not have is left
// out; every other field is written, the ones the player skips included.
//
// They raise EWriteError for a value the file cannot hold (a text over 255 bytes, a real
// beyond the 6-byte range, a block or count an int32 cannot count) and
// std::invalid_argument for a version outside 1 to 16.

#include "SceneRecords.h"
#include "platform/core/Stream.h"

namespace kinovaly {

// The whole body: the scene record with its playlist and sprites.
void WriteSceneBody(Stream& out, const SceneRecord& scene, int versionIndex);

void WriteAudioFileRecord(Stream& out, const AudioFileRecord& entry);
void WriteSpriteRecord(Stream& out, const SpriteRecord& sprite, int versionIndex);
void WriteFrameRecord(Stream& out, const FrameRecord& frame, int versionIndex);
void WriteMovingRecord(Stream& out, const MovingRecord& moving, int versionIndex);
void WriteStepRecord(Stream& out, const StepRecord& step, int versionIndex);

} // namespace kinovaly
