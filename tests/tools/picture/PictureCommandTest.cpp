// kinovaly-tool picture, run as users run it: the program with its arguments, judged by its
// exit status, its messages and the PNG file it writes.

#include "ClipTestSupport.h"
#include "GifFiles.h"
#include "JpegFixtures.h"
#include "platform/core/MemoryStream.h"
#include "support/TestPictures.h"
#include "support/TestSupport.h"
#include "support/clips/ClipFixtures.h"
#include "support/clips/RleAviWriter.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace kinovaly {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Runs the built tool as a separate program and judges each run by its exit status, its output
// streams and the PNG it leaves behind. Tool gives every call its own scratch folder, sends stdout
// and stderr into files there and reads them back into a ToolRun. The fixture writes input
// pictures into its folder, and ExpectRefused checks the common shape of a refusal. Decodes that
// succeed are compared with a picture built without the tool. Refused pictures give status 1 and
// name the reason, while malformed command lines give status 2.
struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// Reads the whole file as text; a file that cannot be opened yields an empty string, so a stream
// the program never wrote reads as "".
std::string ReadText(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

ToolRun Tool(const std::vector<std::string>& args) {
  // The static counter gives each call a new folder (tool_run_1, tool_run_2, …), so one run never
  // reads the captured streams of an earlier run.
  static int runs = 0;
  const fs::path dir = test::MakeScratchSubdir("tool_run_" + std::to_string(++runs));
  std::vector<std::string> argv = {KINOVALY_TOOL};
  argv.insert(argv.end(), args.begin(), args.end());
  // Standard output and standard error go to separate files, so a test can require an empty stderr
  // while still reading what was printed.
  const int status = test::RunProgram(argv, dir / "out", dir / "err");
  return {status, ReadText(dir / "out"), ReadText(dir / "err")};
}

class PictureCommandTest : public ::testing::Test {
protected:
  // Puts the bytes into the fixture's folder and returns the path, so the file name shows up in
  // the messages the tool prints.
  fs::path Write(const std::string& name, const Bytes& bytes) {
    const fs::path path = dir_ / name;
    test::WriteFileBytes(path, bytes);
    return path;
  }
  fs::path Output(const std::string& name) { return dir_ / name; }

  // A picture the command refuses: exit status 1, the reason on stderr, no output file.
  struct RefusalCase {
    const char* name;
    fs::path file;
    std::vector<std::string> options;
    std::string message;
  };
  // Adds the case's options after "-o", so option order on the command line is part of what gets
  // tested.
  void ExpectRefused(const RefusalCase& c) {
    SCOPED_TRACE(c.name);
    // Every refusal uses the same output name; the file must not exist afterwards, which shows the
    // tool writes nothing when it refuses.
    const fs::path png = Output("never.png");
    std::vector<std::string> args = {"picture", c.file.string(), "-o", png.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // rfind with start position 0 only matches at index 0, so this requires stderr to begin with
    // the command's prefix, not merely contain it.
    EXPECT_EQ(run.err.rfind("kinovaly-tool picture: ", 0), 0u) << run.err;
    EXPECT_FALSE(fs::exists(png));
  }

  const fs::path dir_ = test::MakeScratchSubdir("pictures");
};

// Maps the characters of the text pictures to colours; any row drawn with these characters uses
// only these four colours.
const std::map<char, TColor> Legend = {{'.', clWhite}, {'K', clBlack}, {'R', clRed}, {'B', clBlue}};

Bytes BmpOf(Bitmap& picture) {
  MemoryStream stream;
  picture.SaveToStream(stream);
  return stream.Bytes();
}

// Three GIF images whose rows are "123", "0" and "55". Image 2 is one pixel wide, so drawing it
// over image 1 changes only the first pixel: "123" becomes "023".
test::GifLayout Animation() {
  test::GifLayout layout;
  for (const char* row : {"123", "0", "55"}) {
    test::GifImageLayout image;
    image.Rows = {row};
    layout.Images.push_back(image);
  }
  return layout;
}

TEST_F(PictureCommandTest, WritesWhatThePlayerDecodes) {
  // A 3×2 picture in 4-bit pixel format, so the BMP the tool reads is a palette image rather than
  // a true-colour one.
  auto bmp = test::PictureFromText({"RB.", "K.R"}, Legend, pf4bit);
  const fs::path bmpFile = Write("picture.bmp", BmpOf(*bmp));
  const fs::path gifFile = Write("animation.gif", test::WriteGif(Animation()));

  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::unique_ptr<Bitmap> expected;
  };
  std::vector<Case> cases;
  // The bitmap that was saved as the BMP file is moved in as the expected result, so the tool has
  // to reproduce it pixel for pixel.
  cases.push_back({"BMP", {bmpFile.string()}, std::move(bmp)});
  cases.push_back({"GIF, image 1 by default",
                   {gifFile.string()},
                   test::PictureFromText({"123"}, test::GifDigits)});
  cases.push_back({"GIF, image 2 over image 1",
                   {gifFile.string(), "--image", "2"},
                   test::PictureFromText({"023"}, test::GifDigits)});
  // The JPEG case runs only when the external JPEG tools are present; its expected picture comes
  // from those tools' decoder, not from the tool under test.
  if (test::MissingJpegTools().empty()) {
    const fs::path jpeg = test::MakeJpeg("tool", {});
    cases.push_back({"JPEG", {jpeg.string()}, test::DjpegPicture(jpeg)});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path png = Output(std::string(c.name) + ".png");
    // "picture" has to come first and the output option last; each case's own arguments stay
    // between them.
    c.args.insert(c.args.begin(), "picture");
    c.args.insert(c.args.end(), {"-o", png.string()});
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_TRUE(fs::exists(png));
    // The output is loaded back from PNG, so the whole path through decoding and encoding is
    // compared with the expectation.
    EXPECT_TRUE(test::SamePicture(*test::LoadPng(png), *c.expected, c.name));
  }
}

// Frames of AVI clips through the clip object, numbered as the player numbers them; a clip with
// a sound track leaves no temporary file behind.
TEST_F(PictureCommandTest, WritesTheFrameOfAClipThatThePlayerShows) {
  const test::RleClip rle = test::MovingSquareClip(6);
  const fs::path clip = Write("walk.avi", test::WriteRleAvi(rle).Bytes);
  test::RleClip late = test::MovingSquareClip(3);
  // The clip's stream starts at frame 5, so asking for image 2 lands before its first frame; the
  // case expects ExpectedPicture(late, 0).
  late.Start = 5;
  const fs::path lateClip = Write("late.avi", test::WriteRleAvi(late).Bytes);
  // A clip with raw bgr24 video and an unsigned 8-bit PCM sound track, 16×12 pixels, as
  // PatternFrame's size arguments confirm.
  const test::FfmpegClip withSound{
      "tool-sound", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}, {"pcm_u8"}, 16, 12, 4};
  const fs::path soundClip = test::MakeClip(withSound);
  // An empty path means the clip could not be made, and later cases would then run on a file that
  // does not exist.
  ASSERT_FALSE(soundClip.empty());
  struct Case {
    const char* name;
    fs::path file;
    std::vector<std::string> options;
    test::Picture expected;
  };
  const Case cases[] = {
      {"frame 1 by default", clip, {}, test::ExpectedPicture(rle, 1)},
      {"frame 4", clip, {"--image", "4"}, test::ExpectedPicture(rle, 4)},
      {"before a stream's first frame", lateClip, {"--image", "2"}, test::ExpectedPicture(late, 0)},
      {"a clip with sound", soundClip, {"--image", "3"}, test::PatternFrame(3, 16, 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path png = Output(std::string(c.name) + ".png");
    std::vector<std::string> args = {"picture", c.file.string(), "-o", png.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_TRUE(fs::exists(png));
    // Clip expectations are test::Picture values, so they are turned into bitmaps before the
    // comparison.
    EXPECT_TRUE(test::SamePicture(*test::LoadPng(png), *test::ToBitmap(c.expected), c.name));
  }
  // Checked after all cases, including the one with sound, so no run may leave anything in the
  // temporary directory.
  EXPECT_EQ(test::TempDirectoryListing(), std::vector<std::string>{});
}

TEST_F(PictureCommandTest, AClipOrFrameThatCannotBeShownGivesTheReason) {
  // Six frames. The expected message gives 5 as the last frame, so "--image 6" is one past the end
  // while "--image 4" above is accepted.
  const test::RleAviFile rle = test::WriteRleAvi(test::MovingSquareClip(6));
  Bytes withoutVideo = rle.Bytes;
  // Writes "txts" over four bytes at the offset of the stream header, so the clip still parses but
  // has no video stream.
  std::copy_n("txts", 4, withoutVideo.begin() + static_cast<std::ptrdiff_t>(rle.StreamHeader));
  const RefusalCase cases[] = {
      {"past the last frame",
       Write("walk.avi", rle.Bytes),
       {"--image", "6"},
       "walk.avi: AVI clip has no frame 6 (its last is 5)"},
      {"no video stream",
       Write("silent.avi", withoutVideo),
       {},
       "silent.avi: the AVI library cannot open the clip, or it has no video stream"},
      {"only the start of a clip",
       Write("cut.avi", Bytes(rle.Bytes.begin(), rle.Bytes.begin() + 12)),
       {},
       "cut.avi: the AVI library cannot open the clip"},
  };
  for (const RefusalCase& c : cases) {
    ExpectRefused(c);
  }
}

TEST_F(PictureCommandTest, APictureThatCannotBeReadGivesTheReason) {
  // Dropping the last six bytes cuts off the end of the GIF; only the start of the "cannot be
  // read: " message is checked, so the decoder's detail text may vary.
  Bytes truncatedGif = test::WriteGif(Animation());
  truncatedGif.resize(truncatedGif.size() - 6);
  const fs::path gif = Write("animation.gif", test::WriteGif(Animation()));
  const fs::path bmp = Write("picture.bmp", BmpOf(*test::PictureFromText({"R"}, Legend)));
  // A vector rather than an array, because the JPEG case is added only when the tools exist.
  std::vector<RefusalCase> cases = {
      {"no such file", dir_ / "missing.gif", {}, "No such file or directory"},
      {"not a picture",
       Write("text.gif", {'h', 'e', 'l', 'l', 'o'}),
       {},
       "text.gif: not a BMP, JPEG or GIF picture"},
      {"damaged GIF", Write("cut.gif", truncatedGif), {}, "cut.gif: GIF file cannot be read: "},
      {"GIF image beyond the last", gif, {"--image", "4"}, "GIF file has no image 4 (it has 3)"},
      {"second image of a BMP",
       bmp,
       {"--image", "2"},
       "a BMP picture has only image 1, not image 2"},
      {"bad BMP", Write("bad.bmp", {'B', 'M', 0, 0}), {}, "bad.bmp: "},
  };
  if (test::MissingJpegTools().empty()) {
    const Bytes jpeg = test::ReadFileBytes(test::MakeJpeg("tool_cut", {}));
    cases.push_back({"truncated JPEG",
                     Write("cut.jpg", Bytes(jpeg.begin(), jpeg.end() - 2)),
                     {},
                     "cut.jpg: There are warnings (the first: Premature end of JPEG file)"});
  }
  for (const RefusalCase& c : cases) {
    ExpectRefused(c);
  }

  // The output folder does not exist, so decoding succeeds but writing fails, and that is still
  // status 1.
  const ToolRun unwritable =
      Tool({"picture", gif.string(), "-o", (dir_ / "no" / "such" / "dir.png").string()});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos) << unwritable.err;
}

// Command-line mistakes give status 2, unlike the status 1 of a picture that is refused.
TEST_F(PictureCommandTest, WrongCommandLinesAreUsageErrors) {
  const fs::path gif = Write("animation.gif", test::WriteGif(Animation()));
  const std::string out = Output("out.png").string();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {"no command", {}, "usage: kinovaly-tool COMMAND"},
      {"unknown command", {"paint"}, "unknown command paint"},
      {"no file", {"picture", "-o", out}, "FILE is missing"},
      {"no output", {"picture", gif.string()}, "-o OUT.png is missing"},
      {"output without a value", {"picture", gif.string(), "-o"}, "-o needs a value"},
      {"image not a number",
       {"picture", gif.string(), "-o", out, "--image", "2x"},
       "--image needs a number from 1, not \"2x\""},
      {"image 0",
       {"picture", gif.string(), "-o", out, "--image", "0"},
       "--image needs a number from 1"},
      {"unknown option", {"picture", gif.string(), "-o", out, "--scale"}, "unknown option --scale"},
      {"two files", {"picture", gif.string(), gif.string(), "-o", out}, "one FILE only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // All cases share one output path, so this also shows that no earlier case created it.
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(PictureCommandTest, HelpDescribesTheProgramAndTheCommand) {
  const ToolRun program = Tool({"--help"});
  // Help goes to standard output with status 0, not to stderr as an error would.
  EXPECT_EQ(program.status, 0);
  EXPECT_NE(program.out.find("  picture     decode a BMP, JPEG or GIF picture"), std::string::npos)
      << program.out;
  const ToolRun command = Tool({"picture", "--help"});
  EXPECT_EQ(command.status, 0);
  // The usage line must start the output, checked by rfind at position 0, and end with a newline.
  EXPECT_EQ(command.out.rfind("usage: kinovaly-tool picture FILE -o OUT.png [--image N]\n", 0), 0u)
      << command.out;
  for (const char* option : {"-o, --output OUT.png", "--image N", "-h, --help", "exit status"}) {
    EXPECT_NE(command.out.find(option), std::string::npos) << option;
  }
}

} // namespace
} // namespace kinovaly
