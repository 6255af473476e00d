/*
 * Reads the sprites of a description: each sprite's display periods, its frames with their
 * pictures and media, and its moving path of steps. ReadSprite hands every frame to ReadFrame.
 * ReadFrame reads the media before the bitmap and only then fills a missing Width or Height from
 * the picture's own size. As in the scene readers, each object ends with RefuseUnknownKeys, and
 * keys that packing does not store are passed to Ignore first.
 */
#include "DescriptionParts.h"

namespace kinovaly::description {

namespace {

// Media kinds whose files are checked for a picture format; any other kind is loaded as raw bytes.
constexpr std::int32_t JpegKind = 1, GifKind = 2, ClipKind = 3;

std::optional<PictureFormat> MediaFormat(std::int32_t kind) {
  switch (kind) {
  case JpegKind: return PictureFormat::Jpeg;
  case GifKind: return PictureFormat::Gif;
  case ClipKind: return PictureFormat::Avi;
  default: return std::nullopt;
  }
}

// The "Media" object: Kind, File and, for clips, the FileName stored with the clip.
void ReadMedia(JsonObject& frameObject, FrameRecord& frame, const DescriptionContext& context) {
  // HasMedia and MediaKind are taken even when Media is absent, so a frame can keep a kind without
  // a file. With Media, both Kind and File are required. A given HasMedia must then be true and a
  // given MediaKind must equal Kind: e.g. MediaKind 2 beside Kind 3 fails.
  const Json* mediaValue = frameObject.Find("Media");
  const Json* hasMedia = frameObject.Find("HasMedia");
  const Json* mediaKind = frameObject.Find("MediaKind");
  if (hasMedia != nullptr) {
    frame.HasMedia = BoolValue(*hasMedia, frameObject.PathOf("HasMedia"));
  }
  if (mediaKind != nullptr) {
    frame.MediaKind = static_cast<std::int32_t>(
        IntegerIn(*mediaKind, frameObject.PathOf("MediaKind"), INT32_MIN, INT32_MAX));
  }
  if (mediaValue == nullptr) {
    return;
  }

  JsonObject media(*mediaValue, frameObject.PathOf("Media"));
  std::int32_t kind = 0;
  if (media.Find("Kind") == nullptr) {
    Fail(media.PathOf("Kind"), "missing");
  }
  media.Int32("Kind", kind);
  const Json* file = media.Find("File");
  if (file == nullptr) {
    Fail(media.PathOf("File"), "missing");
  }
  if (hasMedia != nullptr && !frame.HasMedia) {
    Fail(frameObject.PathOf("HasMedia"), "is false beside Media");
  }
  if (mediaKind != nullptr && frame.MediaKind != kind) {
    Fail(frameObject.PathOf("MediaKind"), "differs from Media.Kind");
  }
  // Both fields are then set from Media, so leaving them out of the JSON is the same as giving
  // matching values.
  frame.HasMedia = true;
  frame.MediaKind = kind;

  MediaRecord record;
  const std::optional<PictureFormat> format = MediaFormat(kind);
  // Kinds 1, 2 and 3 must start as JPEG, GIF and AVI files; other kinds are loaded unchecked.
  record.Bytes = format ? LoadPicture(*file, media.PathOf("File"), *format, context)
                        : LoadFile(*file, media.PathOf("File"), context);
  // A clip keeps a file name: the name part of File by default, replaced by Media.FileName when
  // that is given.
  if (kind == ClipKind) {
    record.ClipFileName = FileNamePart(*file, media.PathOf("File"));
    media.Text("FileName", record.ClipFileName);
  }
  media.RefuseUnknownKeys();
  frame.Media = std::move(record);
}

// The size the player takes from the frame's picture: the bitmap's when there is one (it
// replaces the media picture), else the media's where the version stores media.
std::optional<PictureSize> PictureSizeOf(const FrameRecord& frame, int versionIndex) {
  // A frame with no bitmap takes its size from the media only from version 15 on, and only when
  // HasMedia is set and media bytes are present. A media kind with no known format gives nullopt,
  // which ReadFrame reports. In every other case the size is 0 by 0.
  if (!frame.Bitmap.empty()) {
    return ReadPictureSize(PictureFormat::Bmp, frame.Bitmap);
  }
  if (versionIndex > 14 && frame.HasMedia && frame.Media) {
    if (const auto format = MediaFormat(frame.MediaKind)) {
      return ReadPictureSize(*format, frame.Media->Bytes);
    }
    return std::nullopt;
  }
  return PictureSize{0, 0};
}

// Reads one optional settings group. Texts, when given, must be an array of exactly as many
// strings as group.Texts holds, and each string replaces the entry at its index. Data is read as a
// block.
void ReadSettingsGroup(JsonObject& reserved, std::string_view key, SettingsGroupRecord& group) {
  const Json* value = reserved.Find(key);
  if (value == nullptr) {
    return;
  }
  JsonObject object(*value, reserved.PathOf(key));
  if (const Json* texts = object.Find("Texts")) {
    const std::string path = object.PathOf("Texts");
    if (!texts->is_array() || texts->size() != group.Texts.size()) {
      Fail(path, "expected an array of 3 strings");
    }
    for (std::size_t i = 0; i < group.Texts.size(); ++i) {
      group.Texts[i] = TextValue((*texts)[i], path + "[" + std::to_string(i) + "]");
    }
  }
  object.Block("Data", group.Data);
  object.RefuseUnknownKeys();
}

// Copies the frame's optional Reserved object into the frame fields of the same number; keys 25
// and 26 are nested settings groups.
void ReadFrameReserved(JsonObject& frameObject, FrameRecord& frame) {
  const Json* value = frameObject.Find("Reserved");
  if (value == nullptr) {
    return;
  }
  JsonObject reserved(*value, frameObject.PathOf("Reserved"));
  reserved.Int32("10", frame.Int10);
  reserved.Block("12", frame.Block12);
  reserved.Byte("15", frame.Byte15);
  reserved.Int32("16", frame.Int16);
  reserved.Int32("17", frame.Int17);
  reserved.Text("18", frame.Text18);
  reserved.Byte("19", frame.Byte19);
  reserved.Byte("20", frame.Byte20);
  reserved.Int32s("21", frame.Ints21);
  reserved.Block("24", frame.Block24);
  ReadSettingsGroup(reserved, "25", frame.Group25);
  ReadSettingsGroup(reserved, "26", frame.Group26);
  reserved.Int32("27", frame.Int27);
  reserved.Byte("28", frame.Byte28);
  reserved.Byte("29", frame.Byte29);
  reserved.Int32s("30", frame.Ints30);
  reserved.Block("31", frame.Block31);
  reserved.RefuseUnknownKeys();
}

// ReadMedia runs first so HasMedia, MediaKind and the media bytes are known when the size is
// derived below.
FrameRecord ReadFrame(const Json& value, const std::string& path,
                      const DescriptionContext& context) {
  JsonObject object(value, path);
  FrameRecord frame;
  ReadMedia(object, frame, context);
  if (const Json* bitmap = object.Find("Bitmap"); bitmap != nullptr && !bitmap->is_null()) {
    frame.Bitmap = LoadPicture(*bitmap, object.PathOf("Bitmap"), PictureFormat::Bmp, context);
  }
  object.Text("PictureName", frame.PictureName);
  object.Int32("DisplayTicks", frame.DisplayTicks);
  object.Bool("DrawTransparent", frame.DrawTransparent);
  object.Int32("FrameKind", frame.FrameKind);
  object.Text("FrameTitle", frame.FrameTitle);
  object.Int32("TransparentX", frame.TransparentX);
  object.Int32("TransparentY", frame.TransparentY);

  // Presence is noted before reading so a given value is kept and only a missing one is derived.
  const bool hasWidth = object.Find("Width") != nullptr;
  const bool hasHeight = object.Find("Height") != nullptr;
  object.Int32("Width", frame.Width);
  object.Int32("Height", frame.Height);
  // Sizes are derived only after version 13. E.g. with Width 100 given, Height missing and a 320
  // by 200 bitmap, Width stays 100 and Height becomes 200. With no bitmap and no usable media, the
  // derived values are 0.
  if ((!hasWidth || !hasHeight) && context.VersionIndex > 13) {
    const std::optional<PictureSize> size = PictureSizeOf(frame, context.VersionIndex);
    if (!size) {
      Fail(path, "the picture's size cannot be read from its file; give Width and Height");
    }
    frame.Width = hasWidth ? frame.Width : size->Width;
    frame.Height = hasHeight ? frame.Height : size->Height;
  }
  ReadFrameReserved(object, frame);
  // Each size key is checked against its own file: a BitmapSize without Bitmap and a MediaSize
  // without Media each add a warning.
  WarnOfBytesLeftBehind(object, "BitmapSize", "Bitmap", !frame.Bitmap.empty(), context);
  WarnOfBytesLeftBehind(object, "MediaSize", "Media", frame.Media.has_value(), context);
  object.RefuseUnknownKeys();
  return frame;
}

// Copies each known key of one step into a StepRecord. OriginX, OriginY, DirX, DirY and
// EffectSprites are accepted but not stored.
StepRecord ReadStep(const Json& value, const std::string& path) {
  JsonObject object(value, path);
  StepRecord step;
  object.Int32("Kind", step.Kind);
  object.Real("X1", step.X1);
  object.Real("Y1", step.Y1);
  object.Real("X2", step.X2);
  object.Real("Y2", step.Y2);
  object.Real("StartX", step.StartX);
  object.Real("StartY", step.StartY);
  object.Int32("Angle", step.Angle);
  object.Real("SpeedFrom", step.SpeedFrom);
  object.Real("SpeedTo", step.SpeedTo);
  object.Real("ScaleXFrom", step.ScaleXFrom);
  object.Real("ScaleXTo", step.ScaleXTo);
  object.Real("ScaleYFrom", step.ScaleYFrom);
  object.Real("ScaleYTo", step.ScaleYTo);
  object.Int32("Duration", step.Duration);
  object.Int32("CopyCount", step.CopyCount);
  object.Real("AuxValue", step.AuxValue);
  object.Int32("Direction", step.Direction);
  object.Bool("HiddenWhileStaying", step.HiddenWhileStaying);
  object.Int32("MaxDelay", step.MaxDelay);
  object.Int32("PercentFrom", step.PercentFrom);
  object.Int32("PercentTo", step.PercentTo);
  object.Byte("AuxFlag", step.AuxFlag);
  object.Int32s("Extra", step.Extra);
  object.Ignore({"OriginX", "OriginY", "DirX", "DirY", "EffectSprites"});
  object.RefuseUnknownKeys();
  return step;
}

// Steps are appended in array order; PosX and PosY are accepted but not stored.
MovingRecord ReadMoving(const Json& value, const std::string& path) {
  JsonObject object(value, path);
  MovingRecord moving;
  if (const Json* steps = object.Find("Steps")) {
    ForEachElement(*steps, object.PathOf("Steps"),
                   [&](const Json& step, const std::string& stepPath) {
                     moving.Steps.push_back(ReadStep(step, stepPath));
                   });
  }
  object.Int32("VisibleCycles", moving.VisibleCycles);
  object.Bool("AbsoluteCoords", moving.AbsoluteCoords);
  object.Bool("AbsoluteSpeed", moving.AbsoluteSpeed);
  object.Bool("AnchorInPercent", moving.AnchorInPercent);
  object.Int32("AnchorX", moving.AnchorX);
  object.Int32("AnchorY", moving.AnchorY);
  object.Bool("FitToScreen", moving.FitToScreen);
  object.Bool("KeepAspect", moving.KeepAspect);
  object.Ignore({"PosX", "PosY"});
  object.RefuseUnknownKeys();
  return moving;
}

} // namespace

// Builds one sprite. Each Periods element must be a two-element array of int32 integers, kept as a
// start and finish pair: e.g. [10, 50] passes, while [10] or [10, 50, 90] fails at that element's
// path.
SpriteRecord ReadSprite(const Json& value, const std::string& path,
                        const DescriptionContext& context) {
  JsonObject object(value, path);
  SpriteRecord sprite;
  if (const Json* periods = object.Find("Periods")) {
    ForEachElement(
        *periods, object.PathOf("Periods"), [&](const Json& period, const std::string& periodPath) {
          if (!period.is_array() || period.size() != 2) {
            Fail(periodPath, "expected a [start, finish] pair");
          }
          sprite.Periods.push_back({static_cast<std::int32_t>(IntegerIn(
                                        period[0], periodPath + "[0]", INT32_MIN, INT32_MAX)),
                                    static_cast<std::int32_t>(IntegerIn(
                                        period[1], periodPath + "[1]", INT32_MIN, INT32_MAX))});
        });
  }
  // Frames are read in order with the shared context, so their media files load from the same base
  // directory and their warnings join the description's.
  if (const Json* frames = object.Find("Frames")) {
    ForEachElement(*frames, object.PathOf("Frames"),
                   [&](const Json& frame, const std::string& framePath) {
                     sprite.Frames.push_back(ReadFrame(frame, framePath, context));
                   });
  }
  // Moving, when present, replaces the default MovingRecord.
  if (const Json* moving = object.Find("Moving")) {
    sprite.Moving = ReadMoving(*moving, object.PathOf("Moving"));
  }
  object.Bool("ContinueWhileHidden", sprite.ContinueWhileHidden);
  object.Byte("DisplayClass", sprite.DisplayClass);
  object.Text("SpriteName", sprite.SpriteName);
  object.RefuseUnknownKeys();
  return sprite;
}

} // namespace kinovaly::description
