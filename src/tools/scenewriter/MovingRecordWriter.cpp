/*
 * Writes a sprite's movement record and then its steps in the scene file's field order, leaving
 * out fields the version lacks. Each function checks the version itself, so WriteStepRecord also
 * works when called alone.
 */
#include "RecordWriters.h"
#include "WriterHelpers.h"
#include "scenefile/Real48.h"

namespace kinovaly {

using namespace writer;

void WriteMovingRecord(Stream& out, const MovingRecord& moving, int versionIndex) {
  CheckVersion(versionIndex);
  // The count comes before the steps, so a reader knows how many follow.
  WriteCount(out, moving.Steps.size(), "step count");
  for (const StepRecord& step : moving.Steps) {
    WriteStepRecord(out, step, versionIndex);
  }
  WriteInt32(out, moving.VisibleCycles);
  if (versionIndex >= 2) {
    WriteBool(out, moving.AbsoluteCoords);
    WriteBool(out, moving.AbsoluteSpeed);
  }
  // Version 6 writes the anchor fields and FitToScreen, but KeepAspect only comes from version 7.
  if (versionIndex >= 6) {
    WriteBool(out, moving.AnchorInPercent);
    WriteInt32(out, moving.AnchorX);
    WriteInt32(out, moving.AnchorY);
    WriteBool(out, moving.FitToScreen);
  }
  if (versionIndex >= 7) {
    WriteBool(out, moving.KeepAspect);
  }
}

void WriteStepRecord(Stream& out, const StepRecord& step, int versionIndex) {
  CheckVersion(versionIndex);
  WriteInt32(out, step.Kind);
  // These six are written in this order as 6-byte reals.
  for (const double value : {step.X1, step.Y1, step.X2, step.Y2, step.StartX, step.StartY}) {
    WriteReal48(out, value);
  }
  WriteInt32(out, step.Angle);
  WriteReal48(out, step.SpeedFrom);
  WriteReal48(out, step.SpeedTo);
  WriteReal48(out, step.ScaleXFrom);
  WriteReal48(out, step.ScaleXTo);
  // The Y scale pair exists only from version 13, between the X scale pair and Duration.
  if (versionIndex >= 13) {
    WriteReal48(out, step.ScaleYFrom);
    WriteReal48(out, step.ScaleYTo);
  }
  WriteInt32(out, step.Duration);
  WriteInt32(out, step.CopyCount);
  WriteReal48(out, step.AuxValue);
  if (versionIndex >= 10) {
    WriteInt32(out, step.Direction);
  }
  WriteBool(out, step.HiddenWhileStaying);
  WriteInt32(out, step.MaxDelay);
  // Version 13 on also ends each step with the percent pair, AuxFlag and the ten Extra values.
  if (versionIndex >= 13) {
    WriteInt32(out, step.PercentFrom);
    WriteInt32(out, step.PercentTo);
    WriteByte(out, step.AuxFlag);
    WriteInt32s(out, step.Extra);
  }
}

} // namespace kinovaly
