/*
 * Builds the inputs shared by the reader tests: small 24-bit pictures saved as bitmap file images,
 * a scene record with non-default values throughout, and container bytes produced by the authoring
 * writers. LoadScene passes such bytes through a memory stream to a fresh TKinovalyScene, so the
 * reader sees exactly what the writer produced. BoxRecorder installs a message-box handler for as
 * long as it lives; the handler appends each box to a vector and answers IDOK. A recorder must
 * therefore exist before the load whose boxes a test checks.
 */
#include "SceneFixtures.h"

#include "platform/core/MemoryStream.h"
#include "platform/gdi/Bitmap.h"
#include "platform/win/MessageBox.h"
#include "tools/scenewriter/RecordWriters.h"

namespace kinovaly::test {

ByteBlock BmpFile(int width, int height, std::uint8_t seed) {
  Bitmap picture(width, height, pf24bit);
  // Pixels are written row by row through ScanLine, 3 bytes per pixel. Each channel mixes seed, x
  // and y differently, so pictures built with different seeds differ in content. For example, seed
  // 1 at x=2, y=1 gives 81, 71 and 1 ^ 0x5A = 91.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* pixel = picture.ScanLine(y) + 3 * x;
      // The cast keeps only the low 8 bits, so large seed and coordinate sums wrap around rather
      // than overflow the byte.
      pixel[0] = static_cast<std::uint8_t>(seed + 40 * x);
      pixel[1] = static_cast<std::uint8_t>(seed + 70 * y);
      pixel[2] = static_cast<std::uint8_t>(seed ^ 0x5A);
    }
  }
  MemoryStream file;
  // The stream receives the whole file image, and its bytes become the ByteBlock that a record's
  // picture field holds.
  picture.SaveToStream(file);
  return file.TakeBytes();
}

SceneRecord RichScene() {
  SceneRecord scene;
  scene.TimerInterval = 40;
  // A 6 × 5 background, whose width and height the reader test checks after loading.
  scene.BackgroundPicture = BmpFile(6, 5, 9);
  scene.CycleLength = 600;
  scene.BackgroundMode = 2;
  scene.BackgroundPictureName = "sea.bmp";
  scene.FillColor1 = 0x123456;
  scene.FillColor2 = 0x80000005;
  scene.PictureLayout = 3;
  scene.SettingsCaption = "Aquarium";
  scene.SpeedLabel = "Speed";
  // The empty entry and the byte 0xE9 make the comparison cover the list count, empty strings and
  // bytes above 127.
  scene.SettingsLines = {"line one", "", "line \xE9"};
  scene.SupportLabel = "Support";
  scene.SupportLink = "www.example.org";
  scene.SettingsNotes = {"note"};
  scene.ShowGoButton = true;
  scene.ShowAboutButton = true;
  scene.SettingsFontName = "Arial";
  scene.SettingsFontSize = 9;
  scene.AboutCaption = "About";
  scene.AboutLines = {"An aquarium", "for your screen"};
  scene.AboutLabel = "Mail";
  scene.AboutLink = "mailto:a@example.org";
  scene.AboutNotes = {"n1", "n2", "n3"};
  scene.AboutShowGoButton = true;
  scene.AboutFontName = "Tahoma";
  scene.AboutFontSize = 11;
  scene.AboutOnExit = true;
  // 0 differs from the -1 that ExpectSceneFields expects before version 11, so reading this field
  // early or late shows up.
  scene.RepeatMode = 0;
  scene.CloseAtEnd = true;
  scene.FillKind = 1;
  scene.BaseColor = 0x0000FF;
  scene.FillAngle = 45;
  scene.BevelStyle = 1;
  scene.BevelWidth = 3;
  scene.BevelColor1 = 0x111111;
  scene.BevelColor2 = 0x222222;
  scene.BorderWidth = 2;
  scene.BorderColor = 0x333333;
  scene.CornerSize = 7;
  // Fields the player skips, with values, so that a reader that misplaces them shows it.
  scene.Text14 = "fourteen";
  scene.Int15 = 15;
  scene.List16 = {"sixteen"};
  scene.Byte17 = 17;
  scene.Text40 = "forty";
  scene.List41 = {"a", "b"};
  scene.Text52 = "fifty-two";
  scene.Int53 = 53;
  scene.Byte55 = 55;
  scene.Int59 = 59;
  scene.Byte65 = 65;
  scene.Byte68 = 68;
  scene.Int69 = 69;
  scene.Block81 = {1, 2, 3, 4, 5};

  // The first sound carries embedded bytes and the second only items. ExpectPlaylist expects a
  // temporary copy for the first sound alone.
  AudioFileRecord sea;
  sea.FileName = "C:\\Sounds\\sea.wav";
  sea.DeviceType = 0;
  sea.Embedded = {'R', 'I', 'F', 'F', 0, 1, 2, 3};
  AudioFileRecord cue;
  cue.FileName = "cue.mid";
  cue.DeviceType = 9;
  cue.Items = {{100, 160, true}, {200, 0, false}};
  scene.Playlist = {sea, cue};

  SpriteRecord fish;
  fish.Periods = {{1, 300}, {400, 600}};
  FrameRecord still;
  // The pictures are 3 × 2 and 5 × 4, while Width and Height below say 30 × 20 and 50 × 40. This
  // lets the reader test tell the picture's size (up to version 13) from the record's (from
  // version 14).
  still.Bitmap = BmpFile(3, 2, 1);
  still.PictureName = "fish.bmp";
  still.DisplayTicks = 6;
  still.DrawTransparent = true;
  still.FrameKind = 1;
  still.FrameTitle = "still";
  still.TransparentX = 2;
  still.TransparentY = 1;
  still.Width = 30;
  still.Height = 20;
  still.Block12 = {9, 9, 9};
  still.Text18 = "eighteen";
  still.Block24.fill(0x24);
  still.Group25.Texts = {"g", "h", "i"};
  still.Group26.Data.fill(0x26);
  // other copies every field of still and then changes only the bitmap, the display ticks, the
  // transparency and the size.
  FrameRecord other = still;
  other.Bitmap = BmpFile(5, 4, 2);
  other.DisplayTicks = 2;
  other.DrawTransparent = false;
  other.Width = 50;
  other.Height = 40;
  fish.Frames = {still, other};
  StepRecord line;
  line.Kind = 2;
  line.X1 = 0;
  line.Y1 = 50;
  line.X2 = 100;
  // Y2 of 50.5 and SpeedTo of 3.25 are not whole numbers, so a reader that narrows these real
  // fields fails the equality checks.
  line.Y2 = 50.5;
  line.StartX = -10;
  line.StartY = 50;
  line.Angle = 10;
  line.SpeedFrom = 2;
  line.SpeedTo = 3.25;
  line.ScaleXFrom = 0.5;
  line.ScaleXTo = 1.5;
  line.ScaleYFrom = 0.75;
  line.ScaleYTo = 1.25;
  line.Duration = 12;
  line.CopyCount = 4;
  line.AuxValue = 55.5;
  line.Direction = 90;
  line.HiddenWhileStaying = true;
  line.MaxDelay = 20;
  line.PercentFrom = 80;
  line.PercentTo = 90;
  line.AuxFlag = 1;
  line.Extra = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  StepRecord bounce;
  bounce.Kind = 1;
  bounce.X1 = 10;
  bounce.Y1 = 10;
  bounce.X2 = 90;
  bounce.Y2 = 90;
  bounce.StartX = 90;
  bounce.StartY = 30;
  // bounce sets only its kind and coordinates, so its other fields are compared at their
  // StepRecord defaults.
  fish.Moving.Steps = {line, bounce};
  fish.Moving.VisibleCycles = 2;
  fish.Moving.AbsoluteCoords = true;
  fish.Moving.AbsoluteSpeed = false;
  fish.Moving.AnchorInPercent = false;
  fish.Moving.AnchorX = 5;
  fish.Moving.AnchorY = 6;
  fish.Moving.FitToScreen = true;
  fish.Moving.KeepAspect = true;
  fish.ContinueWhileHidden = true;
  fish.DisplayClass = 2;
  fish.SpriteName = "fish";

  // The second sprite has no frames, periods or steps, so an empty sprite record is read after a
  // full one. Its class 1 differs from fish's 2.
  SpriteRecord empty;
  empty.DisplayClass = 1;
  scene.Sprites = {fish, empty};
  return scene;
}

// options.VersionIndex is overwritten with version, so the container's header always names the
// version the body was written at, whatever the caller passed.
std::vector<std::uint8_t> SceneFile(const SceneRecord& scene, int version,
                                    ContainerOptions options) {
  MemoryStream body;
  WriteSceneBody(body, scene, version);
  MemoryStream file;
  options.VersionIndex = version;
  WriteSceneContainer(file, body.View(), options);
  return file.TakeBytes();
}

// The handler captures the recorder's vector by reference. This holds because boxes_ is declared
// before guard_, so the vector is destroyed after the handler.
struct BoxRecorder::Guard {
  explicit Guard(std::vector<ShownBox>& boxes)
      : handler([&boxes](WindowHandle, const std::string& text, const std::string& caption,
                         unsigned style) {
          boxes.push_back({text, caption, style});
          return int(IDOK);
        }) {}
  ScopedMessageBoxHandler handler;
};

// Members are initialised in declaration order, so boxes_ already exists when the handler is
// installed. In reverse order on destruction, the handler is removed before boxes_ goes away.
BoxRecorder::BoxRecorder() : guard_(std::make_unique<Guard>(boxes_)) {}
// Defaulted here, where Guard is a complete type, as std::unique_ptr<Guard> needs for its deleter.
BoxRecorder::~BoxRecorder() = default;

// LoadSprites is set before LoadContainer because it decides, from version 3, whether the sprites
// are read. A failed load does not throw out of here; callers read LoadFailed and
// LoadFailureReason.
std::unique_ptr<TKinovalyScene> LoadScene(const std::vector<std::uint8_t>& file, bool loadSprites) {
  auto scene = std::make_unique<TKinovalyScene>();
  scene->LoadSprites = loadSprites;
  MemoryViewStream stream(file);
  scene->LoadContainer(stream);
  return scene;
}

} // namespace kinovaly::test
