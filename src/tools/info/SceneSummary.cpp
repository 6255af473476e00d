// The summary for people: what the file is, the scene's timing and background, its sounds,
// and per sprite its periods, frames and steps.

#include "SceneDescription.h"

#include "platform/core/AnsiText.h"
#include "scenefile/SceneVersion.h"

#include <algorithm>
#include <ostream>

namespace kinovaly {

namespace {

// Any kind outside the six listed prints as "unknown kind" instead of failing, so the rest of the
// step is still shown.
const char* StepKindName(std::int32_t kind) {
  switch (kind) {
  case skBounce: return "Bounce";
  case skLine: return "Line";
  case skStay: return "Stay";
  case skScatter: return "Scatter";
  case skStream: return "Stream";
  case skBurst: return "Burst";
  default: return "unknown kind";
  }
}

// As with steps, an unlisted media kind prints "unknown media".
const char* MediaKindName(std::int32_t kind) {
  switch (kind) {
  case mkJPEG: return "JPEG";
  case mkGIF: return "GIF";
  case mkAVI: return "AVI clip";
  default: return "unknown media";
  }
}

std::string Quoted(const std::string& ansi) {
  std::string quoted = "\""; // appended: GCC 12 wrongly flags "..." + string with -Wrestrict
  quoted += AnsiToUtf8(ansi);
  quoted += '"';
  return quoted;
}

// For example, Plural(1, "cue") gives "1 cue" and Plural(0, "frame") gives "0 frames".
std::string Plural(std::size_t count, const char* singular) {
  return std::to_string(count) + " " + singular + (count == 1 ? "" : "s");
}

// Version indices start at 1, so version 1 prints the signature at index 0. at() raises
// std::out_of_range for an index outside the table.
void WriteFile(const LoadedSaver& saver, std::ostream& out) {
  const TSceneSource& source = saver.Scene->Source;
  out << "format:      " << SceneVersionSignatures.at(source.VersionIndex - 1) << " (version "
      << source.VersionIndex << "), " << (source.Compressed ? "compressed" : "uncompressed");
  if (source.PreviewSize) {
    out << ", preview picture of " << *source.PreviewSize << " bytes";
  }
  out << "\nchecksum:    " << (saver.ChecksumOk ? "ok" : "does not match") << "\n";
}

void WriteScene(const TKinovalyScene& scene, std::ostream& out) {
  // A negative RepeatMode prints as repeating; zero or any positive value prints as stopping after
  // one cycle.
  out << "timing:      " << scene.TimerInterval << " ms per tick, cycles of " << scene.CycleLength
      << " ticks, " << (scene.RepeatMode < 0 ? "repeating" : "stopping after one cycle")
      << (scene.CloseAtEnd ? ", closing at the end" : "") << "\n";
  out << "background:  mode " << scene.BackgroundMode;
  // BackgroundPicture is dereferenced only when the stored size is above 0. This relies on a
  // picture having been loaded whenever a size was stored.
  if (scene.BackgroundPictureSize > 0) {
    out << ", picture " << Quoted(scene.BackgroundPictureName) << " of "
        << scene.BackgroundPicture->Width() << " x " << scene.BackgroundPicture->Height() << " ("
        << scene.BackgroundPictureSize << " bytes), layout " << scene.PictureLayout;
  }
  out << "\n";
  // The texts line appears when either caption is set. Both are then printed, an empty one as "".
  if (!scene.SettingsCaption.empty() || !scene.AboutCaption.empty()) {
    out << "texts:       settings " << Quoted(scene.SettingsCaption) << ", about "
        << Quoted(scene.AboutCaption) << "\n";
  }
}

void WritePlaylist(const TKinovalyScene& scene, std::ostream& out) {
  out << "sounds:      " << scene.Playlist.size() << "\n";
  for (std::size_t i = 0; i < scene.Playlist.size(); ++i) {
    const TAudioFile& entry = *scene.Playlist[i];
    // Entries are numbered from 1. DeviceType is printed through int so that it shows as a number.
    out << "  " << i + 1 << ". " << Quoted(entry.StoredFileName) << ", device "
        << int(entry.DeviceType) << ", "
        << (entry.EmbeddedSize > 0 ? "embedded (" + std::to_string(entry.EmbeddedSize) + " bytes)"
                                   : std::string("not embedded"))
        << ", ";
    // An entry without cues is printed as the background sound.
    if (entry.Items.empty()) {
      out << "background sound\n";
      continue;
    }
    // Each cue prints its start tick, and its stop tick after a dash when it has one. For example,
    // cues at 10 and 20 to 30 print "2 cues: 10 20-30".
    out << Plural(entry.Items.size(), "cue") << ":";
    for (const auto& item : entry.Items) {
      out << " " << item->StartTick;
      if (item->HasStop) {
        out << "-" << item->StopTick;
      }
    }
    out << "\n";
  }
}

void WriteFrame(std::size_t index, const TFrame& frame, std::ostream& out) {
  out << "     frame " << index + 1 << ": " << frame.Width << " x " << frame.Height;
  // The media part and the bitmap part are chosen independently, so one frame may print both.
  if (frame.HasMedia) {
    out << ", " << MediaKindName(frame.MediaKind) << " (" << frame.MediaSize << " bytes)";
  }
  if (frame.BitmapSize > 0) {
    out << ", bitmap (" << frame.BitmapSize << " bytes)";
  }
  out << ", " << frame.DisplayTicks << " ticks" << (frame.DrawTransparent ? ", transparent" : "");
  if (!frame.PictureName.empty()) {
    out << ", from " << Quoted(frame.PictureName);
  }
  out << "\n";
}

void WriteStep(std::size_t index, const TMovingStep& step, std::ostream& out) {
  // The start printed is the stored one, so a Bounce step shows its stored value, not a drawn
  // start.
  out << "     step " << index + 1 << ": " << StepKindName(step.Kind) << " in (" << step.X1 << ", "
      << step.Y1 << ")-(" << step.X2 << ", " << step.Y2 << ") from (" << step.StoredStartX << ", "
      << step.StoredStartY << ")";
  // Only Bounce, Line, Stay, Scatter and Stream add details. Burst and unknown kinds add nothing.
  switch (step.Kind) {
  case skBounce: out << ", angle " << step.Angle << ", speed " << step.SpeedFrom; break;
  case skLine: out << ", speed " << step.SpeedFrom << " to " << step.SpeedTo; break;
  case skStay:
  case skScatter: out << ", " << step.Duration << " ticks"; break;
  case skStream: out << ", direction " << step.Direction; break;
  default: break;
  }
  // The number of copies is printed only for effect steps.
  if (step.IsEffect()) {
    out << ", " << std::to_string(step.EffectSprites.size()) + " copies";
  }
  out << "\n";
}

void WriteSprites(const TKinovalyScene& scene, std::ostream& out) {
  out << "sprites:     " << scene.SpriteList.size() << "\n";
  for (std::size_t i = 0; i < scene.SpriteList.size(); ++i) {
    const TSprite& sprite = *scene.SpriteList[i];
    out << "  " << i + 1 << ". ";
    if (!sprite.SpriteName.empty()) {
      out << Quoted(sprite.SpriteName) << ", ";
    }
    out << "class " << int(sprite.DisplayClass) << ", ";
    // An empty period list prints "always active"; otherwise each period prints as start-finish.
    if (sprite.Periods().empty()) {
      out << "always active";
    } else {
      out << "active at ticks";
      for (const TStartAndFinish& period : sprite.Periods()) {
        out << " " << period.StartTick << "-" << period.FinishTick;
      }
    }
    const TMoving& moving = *sprite.Moving;
    out << ", " << Plural(sprite.Frames().size(), "frame") << ", "
        << Plural(moving.Steps.size(), "step") << " in "
        << (moving.AbsoluteCoords ? "pixels" : "percent") << "\n";
    for (std::size_t f = 0; f < sprite.Frames().size(); ++f) {
      WriteFrame(f, *sprite.Frames()[f], out);
    }
    for (std::size_t s = 0; s < moving.Steps.size(); ++s) {
      WriteStep(s, *moving.Steps[s], out);
    }
  }
}

} // namespace

// The sections are written in this order: file, scene, sounds, sprites. Each one ends its own
// lines.
void WriteSceneSummary(const LoadedSaver& saver, std::ostream& out) {
  WriteFile(saver, out);
  WriteScene(*saver.Scene, out);
  WritePlaylist(*saver.Scene, out);
  WriteSprites(*saver.Scene, out);
}

} // namespace kinovaly
