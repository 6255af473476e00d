// The movement and step records.
//
// Movement record: step count, the steps, VisibleCycles, then from version 2 AbsoluteCoords
// and AbsoluteSpeed, from version 6 AnchorInPercent, AnchorX, AnchorY and FitToScreen, from
// version 7 KeepAspect. The path-wide flags come after the steps, so the steps are first
// prepared with the flags' defaults.
//
// Step record: Kind; X1, Y1, X2, Y2; StartX, StartY; Angle; SpeedFrom, SpeedTo; the scale
// pairs (up to version 12 only the horizontal one, which the vertical one copies); Duration;
// CopyCount; AuxValue; from version 10 Direction; HiddenWhileStaying; MaxDelay; from version
// 13 PercentFrom, PercentTo, AuxFlag and the ten extras. Reals are 6-byte reals: 87 bytes up
// to version 9, 91 at 10 to 12, 152 from 13.

#include "Moving.h"

#include "platform/core/BinaryIO.h"
#include "scenefile/Real48.h"
#include "scenefile/SceneVersion.h"

namespace kinovaly {

void TMovingStep::ReadFromStream(Stream& stream, TKinovalyScene& scene, TSprite* sprite) {
  const int version = SceneVersionIndex();
  ReadInt32(stream, Kind);
  for (double* value : {&X1, &Y1, &X2, &Y2, &StartX, &StartY}) {
    ReadReal48(stream, *value);
  }
  ReadInt32(stream, Angle);
  ReadReal48(stream, SpeedFrom);
  ReadReal48(stream, SpeedTo);
  ReadReal48(stream, ScaleXFrom);
  ReadReal48(stream, ScaleXTo);
  if (version > 12) {
    ReadReal48(stream, ScaleYFrom);
    ReadReal48(stream, ScaleYTo);
  } else {
    ScaleYFrom = ScaleXFrom;
    ScaleYTo = ScaleXTo;
  }
  ReadInt32(stream, Duration);
  ReadInt32(stream, CopyCount);
  ReadReal48(stream, AuxValue);
  if (version > 9) {
    ReadInt32(stream, Direction);
  }
  ReadBool(stream, HiddenWhileStaying);
  ReadInt32(stream, MaxDelay);
  if (version > 12) {
    ReadInt32(stream, PercentFrom);
    ReadInt32(stream, PercentTo);
    ReadByte(stream, AuxFlag);
    for (std::int32_t& extra : Extra) {
      ReadInt32(stream, extra);
    }
  }
  StoredStartX = StartX;
  StoredStartY = StartY;
  Prepare(scene, sprite);
}

void TMoving::ReadFromStream(Stream& stream, TSprite* sprite) {
  const int version = SceneVersionIndex();
  Steps.clear();
  std::int32_t count = 0;
  ReadInt32(stream, count);
  CheckRecordCount(stream, count, MinStepRecordSize, "steps");
  for (std::int32_t i = 0; i < count; ++i) {
    TMovingStep& step = *Steps.emplace_back(std::make_unique<TMovingStep>(*this));
    step.ReadFromStream(stream, *Scene, sprite);
    PosX = step.OriginX;
    PosY = step.OriginY;
  }
  ReadInt32(stream, VisibleCycles);
  if (version >= 2) {
    ReadBool(stream, AbsoluteCoords);
    ReadBool(stream, AbsoluteSpeed);
  }
  if (version >= 6) {
    ReadBool(stream, AnchorInPercent);
    ReadInt32(stream, AnchorX);
    ReadInt32(stream, AnchorY);
    ReadBool(stream, FitToScreen);
  }
  if (version >= 7) {
    ReadBool(stream, KeepAspect);
  }
}

} // namespace kinovaly
