/*
 * Checks the binary record writers byte for byte at every format version from 1 to 16, against
 * layouts assembled from pieces. Each Piece carries a first and last version and the bytes it
 * adds, so Layout(pieces, version) should equal what a writer emits at that version; a field that
 * appears late or drops out shows as a piece with a narrower range. Written runs one writer into a
 * MemoryStream and returns the bytes. The tests for enclosing records reuse it to splice in the
 * bytes of nested steps, frames, movings and sprites at the same version. A last test covers
 * values and versions the writers must refuse.
 */
#include "tools/scenewriter/RecordWriters.h"
#include "platform/core/Errors.h"
#include "platform/core/MemoryStream.h"
#include "tools/ByteLayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

namespace kinovaly {
namespace {

using test::Bytes;
using test::Layout;
using test::Piece;
using test::SameBytes;

// Takes the writer as a plain function pointer so the record type is deduced from it; for example
// Written(WriteStepRecord, step, 9) gives the step's bytes at version 9.
template <typename Record>
std::vector<std::uint8_t> Written(void (*writer)(Stream&, const Record&, int), const Record& record,
                                  int version) {
  MemoryStream out;
  writer(out, record, version);
  return out.TakeBytes();
}

// Every version from 1 to 16 against the layout of the pieces.
void ExpectLayoutAtEveryVersion(const std::vector<Piece>& pieces,
                                const std::function<std::vector<std::uint8_t>(int)>& write) {
  // Versions 0 and 17 are refused by the writers, as the last test checks, so 1 to 16 is the whole
  // range.
  for (int version = 1; version <= 16; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    EXPECT_TRUE(SameBytes(write(version), Layout(pieces, version)));
  }
}

// N consecutive values from first: Counting<10>(101) gives 101 to 110, the same numbers the extras
// loop below writes as I32.
template <std::size_t N> std::array<std::int32_t, N> Counting(std::int32_t first) {
  std::array<std::int32_t, N> values{};
  std::iota(values.begin(), values.end(), first);
  return values;
}

// Every field gets a value distinct from its neighbours, so a field written out of place or at the
// wrong version changes the bytes.
TEST(StepRecordWriter, FieldsAndGates) {
  StepRecord step;
  step.Kind = 1;
  step.X1 = 0.5;
  step.Y1 = 1.5;
  step.X2 = 40;
  step.Y2 = 100;
  step.StartX = -1;
  step.StartY = 0;
  step.Angle = 45;
  step.SpeedFrom = 2;
  step.SpeedTo = 3;
  step.ScaleXFrom = 1.5;
  step.ScaleXTo = 0.5;
  step.ScaleYFrom = 2;
  step.ScaleYTo = 3;
  step.Duration = -1;
  step.CopyCount = 7;
  step.AuxValue = 100;
  step.Direction = 90;
  step.HiddenWhileStaying = true;
  step.MaxDelay = 11;
  step.PercentFrom = 50;
  step.PercentTo = 60;
  step.AuxFlag = 9;
  step.Extra = Counting<10>(101);

  using namespace test;
  Bytes extras;
  for (std::int32_t i = 101; i <= 110; ++i) {
    extras.I32(i);
  }
  // The pieces must be listed in the order the writer emits them; the two {13, 16} pieces show
  // fields added at version 13 landing in two places, after the scale Reals and at the end.
  const std::vector<Piece> pieces = {
      {1, 16,
       Bytes()
           .I32(1)
           .Real(RHalf)
           .Real(R1Half)
           .Real(R40)
           .Real(R100)
           .Real(RMinus1)
           .Real(R0)
           .I32(45)
           .Real(R2)
           .Real(R3)
           .Real(R1Half)
           .Real(RHalf)},
      {13, 16, Bytes().Real(R2).Real(R3)},
      {1, 16, Bytes().I32(-1).I32(7).Real(R100)},
      {10, 16, Bytes().I32(90)},
      {1, 16, Bytes().U8(1).I32(11)},
      {13, 16, Bytes().I32(50).I32(60).U8(9).Raw(extras.data)},
  };
  ExpectLayoutAtEveryVersion(pieces,
                             [&](int version) { return Written(WriteStepRecord, step, version); });
  // At version 9 only the pieces from version 1 count: eleven Reals, five I32 and one U8, which
  // comes to 87 bytes with a 6-byte Real, 66 + 20 + 1.
  EXPECT_EQ(Written(WriteStepRecord, step, 9).size(), 87u);
  // Direction's I32 joins at version 10, for 91 bytes.
  EXPECT_EQ(Written(WriteStepRecord, step, 10).size(), 91u);
  // Nothing in the step joins at versions 11 or 12, so the size stays 91.
  EXPECT_EQ(Written(WriteStepRecord, step, 12).size(), 91u);
  // At version 13 two Reals, two I32, a U8 and the ten I32 extras add 12 + 8 + 1 + 40 = 61 bytes,
  // for 152.
  EXPECT_EQ(Written(WriteStepRecord, step, 13).size(), 152u);
}

// The step count comes first, then each step as WriteStepRecord writes it at the same version, so
// the moving record's layout follows the step layout; Steps[0] keeps its defaults and Steps[1]
// differs only in Kind.
TEST(MovingRecordWriter, FlagsFollowTheStepsByVersion) {
  MovingRecord moving;
  moving.Steps.resize(2);
  moving.Steps[1].Kind = 2;
  moving.VisibleCycles = 3;
  moving.AbsoluteCoords = true;
  moving.AbsoluteSpeed = false;
  moving.AnchorInPercent = false;
  moving.AnchorX = 5;
  moving.AnchorY = -6;
  moving.FitToScreen = true;
  moving.KeepAspect = true;

  for (int version = 1; version <= 16; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    // AbsoluteCoords and AbsoluteSpeed join at version 2, the anchor fields and FitToScreen at 6,
    // and KeepAspect at 7.
    const std::vector<Piece> pieces = {
        {1, 16,
         Bytes()
             .I32(2)
             .Raw(Written(WriteStepRecord, moving.Steps[0], version))
             .Raw(Written(WriteStepRecord, moving.Steps[1], version))
             .I32(3)},
        {2, 16, Bytes().U8(1).U8(0)},
        {6, 16, Bytes().U8(0).I32(5).I32(-6).U8(1)},
        {7, 16, Bytes().U8(1)},
    };
    EXPECT_TRUE(SameBytes(Written(WriteMovingRecord, moving, version), Layout(pieces, version)));
  }
}

// Fills every field, most with its own number, so that any field that is missing, doubled or out
// of place changes the bytes; Block24 gets i × 7 in byte i.
FrameRecord FrameWithEveryField() {
  FrameRecord frame;
  frame.HasMedia = true;
  frame.MediaKind = 1;
  frame.Media = MediaRecord{{0xFF, 0xD8, 0xFF, 0xD9}, ""};
  frame.Bitmap = {'B', 'M'};
  frame.PictureName = "pic.bmp";
  frame.DisplayTicks = 6;
  frame.DrawTransparent = true;
  frame.Int10 = 10;
  frame.Block12 = {1, 2, 3};
  frame.FrameKind = 13;
  frame.FrameTitle = "title";
  frame.Byte15 = 15;
  frame.Int16 = 16;
  frame.Int17 = 17;
  frame.Text18 = "t18";
  frame.Byte19 = 19;
  frame.Byte20 = 20;
  frame.Ints21 = Counting<8>(21);
  frame.TransparentX = 22;
  frame.TransparentY = 23;
  for (std::size_t i = 0; i < frame.Block24.size(); ++i) {
    frame.Block24[i] = static_cast<std::uint8_t>(i * 7);
  }
  frame.Group25.Texts = {"a", "bb", "ccc"};
  frame.Group25.Data.fill(0x25);
  frame.Group26.Texts = {"", "x", ""};
  frame.Group26.Data.fill(0x26);
  frame.Int27 = 27;
  frame.Byte28 = 28;
  frame.Byte29 = 29;
  frame.Ints30 = Counting<12>(30);
  frame.Block31.fill(0x31);
  frame.Width = 320;
  frame.Height = 200;
  return frame;
}

TEST(FrameRecordWriter, FieldsAndGates) {
  const FrameRecord frame = FrameWithEveryField();
  Bytes ints21, ints30;
  for (std::int32_t i = 21; i < 29; ++i) {
    ints21.I32(i);
  }
  for (std::int32_t i = 30; i < 42; ++i) {
    ints30.I32(i);
  }
  // The media piece exists only from version 15, and there it comes before the bitmap. Block24 is
  // written at version 12 alone. Each Group block is its three texts followed by 428 bytes of
  // data.
  const std::vector<Piece> pieces = {
      {15, 16, Bytes().U8(1).I32(1).I32(4).Raw({0xFF, 0xD8, 0xFF, 0xD9})},
      {1, 16,
       Bytes()
           .I32(2)
           .Raw({'B', 'M'})
           .Str("pic.bmp")
           .I32(6)
           .U8(1)
           .I32(10)
           .I32(3)
           .Raw({1, 2, 3})
           .I32(13)
           .Str("title")
           .U8(15)
           .I32(16)
           .I32(17)
           .Str("t18")
           .U8(19)
           .U8(20)
           .Raw(ints21.data)},
      {9, 16, Bytes().I32(22).I32(23)},
      {12, 12, Bytes().Raw(frame.Block24)},
      {13, 16,
       Bytes()
           .Str("a")
           .Str("bb")
           .Str("ccc")
           .Raw(std::vector<std::uint8_t>(428, 0x25))
           .Str("")
           .Str("x")
           .Str("")
           .Raw(std::vector<std::uint8_t>(428, 0x26))
           .I32(27)
           .U8(28)
           .U8(29)
           .Raw(ints30.data)
           .Raw(std::vector<std::uint8_t>(16, 0x31))},
      {14, 16, Bytes().I32(320).I32(200)},
  };
  ExpectLayoutAtEveryVersion(
      pieces, [&](int version) { return Written(WriteFrameRecord, frame, version); });
}

// Only version 16 is written here, and only the head is compared: the expected media bytes, then
// four zero bytes for the empty bitmap's length, which shows where the media field ends.
TEST(FrameRecordWriter, MediaField) {
  struct Case {
    const char* name;
    bool hasMedia;
    std::int32_t kind;
    std::optional<MediaRecord> media;
    Bytes expected;
  };
  // Without the flag only the flag and the kind are written, even when media bytes are present.
  // For a clip (kind 3) the length counts the name as one length byte plus 14 characters, the byte
  // count and the 4 bytes: 1 + 14 + 4 + 4 = 23. Other kinds write their bytes alone and drop the
  // name.
  const Case cases[] = {
      {"no media: flag and kind only", false, 2, MediaRecord{{1, 2}, ""}, Bytes().U8(0).I32(2)},
      {"media flag without bytes: length 0", true, 1, std::nullopt, Bytes().U8(1).I32(1).I32(0)},
      {"GIF bytes as they are", true, 2, MediaRecord{{'G', 'I', 'F'}, ""},
       Bytes().U8(1).I32(2).I32(3).Raw({'G', 'I', 'F'})},
      {"clip: name, length and bytes, all counted", true, 3,
       MediaRecord{{'R', 'I', 'F', 'F'}, "C:\\clips\\a.avi"},
       Bytes()
           .U8(1)
           .I32(3)
           .I32(1 + 14 + 4 + 4)
           .Str("C:\\clips\\a.avi")
           .I32(4)
           .Raw({'R', 'I', 'F', 'F'})},
      {"another kind: bytes as they are", true, 9, MediaRecord{{7}, "ignored"},
       Bytes().U8(1).I32(9).I32(1).U8(7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameRecord frame;
    frame.HasMedia = c.hasMedia;
    frame.MediaKind = c.kind;
    frame.Media = c.media;
    const std::vector<std::uint8_t> written = Written(WriteFrameRecord, frame, 16);
    const std::vector<std::uint8_t> head(written.begin(), written.begin() + c.expected.data.size());
    EXPECT_TRUE(SameBytes(head, c.expected.data));
    EXPECT_TRUE(SameBytes(std::vector<std::uint8_t>(written.begin() + c.expected.data.size(),
                                                    written.begin() + c.expected.data.size() + 4),
                          Bytes().I32(0).data))
        << "the bitmap length follows the media";
  }
}

// Periods are written as a count followed by start and end pairs, frames as a count followed by
// each frame's bytes, then the moving record. ContinueWhileHidden joins at version 3, DisplayClass
// at 4 and the name at 14.
TEST(SpriteRecordWriter, FieldsAndGates) {
  SpriteRecord sprite;
  sprite.Periods = {{1, 10}, {20, 30}};
  sprite.Frames.resize(1);
  sprite.Moving.VisibleCycles = 4;
  sprite.ContinueWhileHidden = true;
  sprite.DisplayClass = 2;
  sprite.SpriteName = "fish";
  for (int version = 1; version <= 16; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    const std::vector<Piece> pieces = {
        {1, 16,
         Bytes()
             .I32(2)
             .I32(1)
             .I32(10)
             .I32(20)
             .I32(30)
             .I32(1)
             .Raw(Written(WriteFrameRecord, sprite.Frames[0], version))
             .Raw(Written(WriteMovingRecord, sprite.Moving, version))},
        {3, 16, Bytes().U8(1)},
        {4, 16, Bytes().U8(2)},
        {14, 16, Bytes().Str("fish")},
    };
    EXPECT_TRUE(SameBytes(Written(WriteSpriteRecord, sprite, version), Layout(pieces, version)));
  }
}

TEST(SceneBodyWriter, FieldsAndGatesIncludingEarlySprites) {
  SceneRecord scene;
  scene.TimerInterval = 40;
  scene.BackgroundPicture = {'B', 'M'};
  scene.CycleLength = 600;
  scene.BackgroundMode = 2;
  scene.BackgroundPictureName = "sea.bmp";
  scene.FillColor1 = 0x112233;
  scene.FillColor2 = 0x80000005;
  scene.PictureLayout = 3;
  // The one playlist entry is written as its name, a U8, the data length and bytes, then a count
  // of ranges and each range as two I32 and a U8 flag.
  scene.Playlist.push_back({"sea.wav", 12, {1, 2, 3}, {{10, 50, true}}});
  scene.Text14 = "t14";
  scene.Int15 = 15;
  scene.List16 = {"a", "b"};
  scene.Byte17 = 17;
  scene.Text18 = "t18";
  scene.Int19 = 19;
  scene.SettingsCaption = "caption";
  scene.SpeedLabel = "speed";
  scene.SettingsLines = {"line"};
  scene.SupportLabel = "support";
  scene.SupportLink = "http://x";
  scene.SettingsNotes = {"n1", "n2"};
  scene.ShowGoButton = true;
  scene.ShowAboutButton = false;
  scene.Byte28 = 28;
  scene.SettingsFontName = "Arial";
  scene.SettingsFontSize = 8;
  scene.AboutCaption = "about";
  scene.AboutLines = {"l1"};
  scene.AboutLabel = "al";
  scene.AboutLink = "ak";
  scene.AboutNotes = {};
  scene.AboutShowGoButton = true;
  scene.AboutFontName = "Tahoma";
  scene.AboutFontSize = 9;
  scene.AboutOnExit = true;
  scene.Text40 = "t40";
  scene.List41 = {"41"};
  scene.Text42 = "t42";
  scene.Text43 = "t43";
  scene.List44 = {"44", "44"};
  scene.Byte45 = 45;
  scene.Text46 = "t46";
  scene.Text47 = "t47";
  scene.Text48 = "t48";
  scene.Int49 = 49;
  scene.Byte50 = 50;
  scene.Byte51 = 51;
  scene.Text52 = "t52";
  scene.Int53 = 53;
  scene.Int54 = 54;
  scene.Byte55 = 55;
  scene.Int56 = 56;
  scene.Int57 = 57;
  scene.Byte58 = 58;
  scene.Int59 = 59;
  scene.Int60 = 60;
  scene.Int61 = 61;
  scene.Byte62 = 62;
  scene.Byte63 = 63;
  scene.Byte64 = 64;
  scene.Byte65 = 65;
  scene.RepeatMode = 0;
  scene.CloseAtEnd = true;
  scene.Byte68 = 68;
  scene.Int69 = 69;
  scene.FillKind = 1;
  scene.BaseColor = 0xABCDEF;
  scene.FillAngle = 45;
  scene.BevelStyle = 1;
  scene.BevelWidth = 4;
  scene.BevelColor1 = 0x010203;
  scene.BevelColor2 = 0x040506;
  scene.BorderWidth = 2;
  scene.BorderColor = 0x070809;
  scene.CornerSize = 12;
  scene.Block81 = {9, 8, 7};
  scene.Sprites.resize(1);
  scene.Sprites[0].SpriteName = "s";

  for (int version = 1; version <= 16; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    const auto sprite = Written(WriteSpriteRecord, scene.Sprites[0], version);
    // In versions 1 and 2 the sprite list sits at the front of the body, and from version 3 at its
    // end, so the same sprite bytes appear in one place only. AboutOnExit's {4, 16} piece falls
    // between two older {2, 16} pieces. RepeatMode and CloseAtEnd join at 11, and Block81 is
    // written at version 14 only.
    const std::vector<Piece> pieces = {
        {1, 2, Bytes().I32(1).Raw(sprite)},
        {1, 16,
         Bytes()
             .I32(40)
             .I32(2)
             .Raw({'B', 'M'})
             .I32(600)
             .I32(2)
             .Str("sea.bmp")
             .U32(0x112233)
             .U32(0x80000005)
             .I32(3)
             .I32(1)
             .Str("sea.wav")
             .U8(12)
             .I32(3)
             .Raw({1, 2, 3})
             .I32(1)
             .I32(10)
             .I32(50)
             .U8(1)
             .Str("t14")},
        {2, 16,
         Bytes()
             .I32(15)
             .List({"a", "b"})
             .U8(17)
             .Str("t18")
             .I32(19)
             .Str("caption")
             .Str("speed")
             .List({"line"})
             .Str("support")
             .Str("http://x")
             .List({"n1", "n2"})
             .U8(1)
             .U8(0)
             .U8(28)
             .Str("Arial")
             .I32(8)
             .Str("about")
             .List({"l1"})
             .Str("al")
             .Str("ak")
             .List({})
             .U8(1)
             .Str("Tahoma")
             .I32(9)},
        {4, 16, Bytes().U8(1)},
        {2, 16,
         Bytes()
             .Str("t40")
             .List({"41"})
             .Str("t42")
             .Str("t43")
             .List({"44", "44"})
             .U8(45)
             .Str("t46")
             .Str("t47")
             .Str("t48")
             .I32(49)
             .U8(50)
             .U8(51)},
        {5, 16, Bytes().Str("t52")},
        {6, 16, Bytes().I32(53).I32(54)},
        {10, 16, Bytes().U8(55).I32(56).I32(57).U8(58).I32(59)},
        {3, 16, Bytes().I32(60).I32(61).U8(62).U8(63).U8(64).U8(65)},
        {11, 16, Bytes().I32(0).U8(1)},
        {14, 16,
         Bytes()
             .U8(68)
             .I32(69)
             .I32(1)
             .U32(0xABCDEF)
             .I32(45)
             .I32(1)
             .I32(4)
             .U32(0x010203)
             .U32(0x040506)
             .I32(2)
             .U32(0x070809)
             .I32(12)},
        {14, 14, Bytes().I32(3).Raw({9, 8, 7})},
        {3, 16, Bytes().I32(1).Raw(sprite)},
    };
    EXPECT_TRUE(SameBytes(Written(WriteSceneBody, scene, version), Layout(pieces, version)));
  }
}

// 256 bytes of text fails while 255 fits, so a text's length must fit in one byte; a Real of 1e39
// lies beyond the range the writer can encode. Both raise EWriteError.
TEST(RecordWriters, ValuesTheFileCannotHold) {
  SceneRecord longText;
  longText.SettingsCaption = std::string(256, 'x');
  StepRecord hugeReal;
  hugeReal.SpeedTo = 1e39;
  struct Case {
    const char* name;
    std::function<void(Stream&)> write;
  };
  const Case cases[] = {
      {"text of 256 bytes", [&](Stream& out) { WriteSceneBody(out, longText, 16); }},
      {"real beyond the range", [&](Stream& out) { WriteStepRecord(out, hugeReal, 16); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream out;
    EXPECT_THROW(c.write(out), EWriteError);
  }
  longText.SettingsCaption = std::string(255, 'x');
  MemoryStream out;
  EXPECT_NO_THROW(WriteSceneBody(out, longText, 16)) << "255 bytes fit";
  // Versions outside 1 to 16 are refused with std::invalid_argument rather than EWriteError.
  EXPECT_THROW(WriteSceneBody(out, SceneRecord{}, 0), std::invalid_argument);
  EXPECT_THROW(WriteSceneBody(out, SceneRecord{}, 17), std::invalid_argument);
}

} // namespace
} // namespace kinovaly
