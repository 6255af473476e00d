// kinovaly-tool export: a scene packed here from pictures and a tone made here, exported and
// read back with FFmpeg. The lossless film must hold, frame by frame, the pictures render makes
// at the ticks the clock puts there, and its sound where the playlist's cues put it; the other
// formats their number of frames and length; failures leave no file behind.

#include "tools/export/ExportCommand.h"
#include "tools/pack/PackCommand.h"
#include "tools/render/RenderCommand.h"

#include "DecodedVideo.h"
#include "platform/mci/AudioTestSupport.h"
#include "support/TestPictures.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <sstream>
#include <thread>

// Lets posix_spawn hand the test's own environment to the child tool.
extern char** environ;

namespace kinovaly {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

constexpr int W = 64, H = 48;
// The scene's TimerInterval: one tick every 50 ms, used for the expected times in milliseconds.
constexpr int Interval = 50;

// A 64 x 48 scene on a gradient with a red block moving 3 pixels a tick, 40 ticks a cycle, and
// a tone that the playlist starts at tick 5 and stops at tick 15, 200 and 700 ms into the film.
const char* const Scene = R"json({
  "scene": {"TimerInterval": 50, "CycleLength": 40, "BackgroundMode": 2,
            "FillColor1": 2672650, "FillColor2": 6553850},
  "playlist": [{"Embedded": "tone.wav", "Items": [{"StartTick": 5, "StopTick": 15, "HasStop": true}]}],
  "sprites": [
    {"Frames": [{"Bitmap": "red.bmp"}],
     "Moving": {"AbsoluteCoords": true, "Steps": [{"Kind": 2, "X1": 0, "Y1": 10, "X2": 100, "Y2": 10,
                "StartX": 0, "StartY": 10, "SpeedFrom": 3, "SpeedTo": 3}]}}
  ]
})json";

class ExportCommandTest : public testing::Test {
protected:
  // Writes the 6 x 4 red bitmap, the tone and the scene JSON that the scene names, then packs them
  // into scene.scr. A failed pack stops the test and shows its error text. The films folder starts
  // empty, so tests can check what is left in it.
  void SetUp() override {
    dir_ = test::MakeScratchSubdir("export");
    test::PictureFromText({"rrrrrr", "rrrrrr", "rrrrrr", "rrrrrr"}, {{'r', clRed}})
        ->SaveToFile(dir_ / "red.bmp");
    test::WriteToneWav(dir_ / "tone.wav", 3000, 22050, 1, 440);
    test::WriteFileText(dir_ / "scene.json", Scene);
    saver_ = dir_ / "scene.scr";
    std::ostringstream out, err;
    ASSERT_EQ(RunPackCommand({{(dir_ / "scene.json").string(), "-o", saver_.string()}}, out, err),
              0)
        << err.str();
    films_ = dir_ / "films";
    fs::create_directory(films_);
  }

  int Export(std::vector<std::string> args) {
    // The captured streams are cleared so that each call's output is checked alone. The saver path
    // becomes the first argument.
    out_.str("");
    err_.str("");
    args.insert(args.begin(), saver_.string());
    return RunExportCommand(args, out_, err_);
  }

  // What render makes after each of the first `ticks` ticks.
  std::vector<std::unique_ptr<Bitmap>> Rendered(int ticks) {
    // Renders at the same size and seed as the exports, one picture per tick. The picture after
    // tick n lands at index n - 1.
    const fs::path pattern = dir_ / "tick-%d.png";
    std::ostringstream out, err;
    const std::vector<std::string> args = {saver_.string(),
                                           "--out",
                                           pattern.string(),
                                           "--size",
                                           "64x48",
                                           "--ticks",
                                           std::to_string(ticks),
                                           "--every",
                                           "1",
                                           "--seed",
                                           "7"};
    EXPECT_EQ(RunRenderCommand(args, out, err), 0) << err.str();
    std::vector<std::unique_ptr<Bitmap>> pictures;
    for (int tick = 1; tick <= ticks; ++tick) {
      pictures.push_back(test::LoadPng(dir_ / ("tick-" + std::to_string(tick) + ".png")));
    }
    return pictures;
  }

  fs::path dir_, saver_, films_;
  std::ostringstream out_, err_;
};

std::unique_ptr<Bitmap> FramePicture(const test::DecodedVideo& video, std::size_t frame) {
  const std::vector<std::uint8_t>& pixels = video.Frames[frame];
  return test::PictureOf(video.Width, video.Height, [&](int x, int y) {
    // Four bytes per pixel, read as blue, green and red, so they are passed to RGB in reverse
    // order.
    const std::uint8_t* pixel = &pixels[static_cast<std::size_t>((y * video.Width + x) * 4)];
    return RGB(pixel[2], pixel[1], pixel[0]);
  });
}

std::vector<std::int16_t> Mono(const std::vector<std::int16_t>& stereo) {
  std::vector<std::int16_t> mono;
  for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) {
    // Averages each interleaved pair in int, so the sum cannot overflow 16 bits. A trailing odd
    // sample is dropped.
    mono.push_back(static_cast<std::int16_t>((stereo[i] + stereo[i + 1]) / 2));
  }
  return mono;
}

// The ticks happen every 50 ms of the film, the first at 0; a frame shows the picture after the
// last tick at or before its time, whatever the frame rate.
TEST_F(ExportCommandTest, LosslessFramesAreRendersPicturesAtTheClocksTicks) {
  struct Row {
    const char* Name;
    std::vector<std::string> Fps;
    std::size_t Frames;                     // in one second
    std::function<int(std::size_t)> TickOf; // the tick frame j shows
  };
  // Tick n falls at (n - 1) * 50 ms. At 40 fps, frame 5 (125 ms) shows tick 5 / 2 + 1 = 3. At 8
  // fps, frame 3 (375 ms) shows tick 375 / 50 + 1 = 8, which falls at 350 ms.
  const std::vector<Row> rows = {
      {"a frame per tick", {}, 20, [](std::size_t j) { return int(j) + 1; }},
      {"40 fps: every tick twice",
       {"--fps", "40"},
       40,
       [](std::size_t j) { return int(j) / 2 + 1; }},
      {"8 fps: a frame every 125 ms",
       {"--fps", "8"},
       8,
       [](std::size_t j) { return int(j) * 125 / Interval + 1; }},
  };
  // Twenty ticks cover the one-second film. The last frame at 8 fps, at 875 ms, needs tick 18.
  const auto rendered = Rendered(20);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const fs::path film = films_ / "film.mkv";
    std::vector<std::string> args = {"-o", film.string(), "--size", "64x48",     "--seconds",
                                     "1",  "--seed",      "7",      "--no-sound"};
    args.insert(args.end(), row.Fps.begin(), row.Fps.end());
    ASSERT_EQ(Export(args), 0) << err_.str();
    const test::DecodedVideo video = test::DecodeVideo(film);
    EXPECT_EQ(video.VideoCodec, "ffv1");
    EXPECT_EQ(video.SoundCodec, "") << "--no-sound";
    ASSERT_EQ(video.Frames.size(), row.Frames);
    EXPECT_NEAR(video.VideoSeconds, 1.0, 1e-3);
    for (std::size_t j = 0; j < video.Frames.size(); ++j) {
      const int tick = row.TickOf(j);
      SCOPED_TRACE("frame " + std::to_string(j) + ", tick " + std::to_string(tick));
      // Stops at the first frame that differs, naming that frame in the output.
      ASSERT_TRUE(test::SamePicture(*FramePicture(video, j), *rendered[std::size_t(tick - 1)],
                                    "export-frame-" + std::to_string(j)));
    }
  }
}

TEST_F(ExportCommandTest, TheSoundTrackHasThePlaylistWhereItsCuesPutIt) {
  const fs::path film = films_ / "film.mkv";
  // At the default 20 frames a second, 1.5 seconds make 30 frames.
  ASSERT_EQ(Export({"-o", film.string(), "--size", "64x48", "--seconds", "1.5"}), 0) << err_.str();
  const test::DecodedVideo video = test::DecodeVideo(film);
  EXPECT_EQ(video.SoundCodec, "flac");
  ASSERT_EQ(video.Frames.size(), 30u);
  // Stereo samples are interleaved, so there are two values per sample frame.
  EXPECT_EQ(video.Sound.size(), std::size_t(2 * test::MsToFrames(1500))) << "as long as the film";
  const auto sounds = test::FindSounds(Mono(video.Sound));
  ASSERT_EQ(sounds.size(), 1u) << test::Describe(sounds);
  // Because the first tick is at 0, tick 5 falls at 4 * 50 = 200 ms. Stopping at tick 15 leaves 10
  // * 50 = 500 ms of tone.
  EXPECT_NEAR(test::FramesToMs(sounds[0].First), 4 * Interval, 2) << "started at tick 5";
  EXPECT_NEAR(sounds[0].LengthMs(), 10 * Interval, 3) << "stopped at tick 15";
  EXPECT_NEAR(sounds[0].Frequency, 440, 5);
  // A sine's RMS is its amplitude divided by the square root of 2.
  EXPECT_NEAR(sounds[0].Rms, test::ToneAmplitude / std::sqrt(2.0), 300) << "at its own level";
}

// What players read back: the number of frames and the length, for each lossy format, and the
// length in cycles of the scene or by default.
TEST_F(ExportCommandTest, FilmsReadBackWithTheirFramesAndLength) {
  struct Row {
    const char* Name;
    std::vector<std::string> Args;
    const char* VideoCodec;
    const char* SoundCodec;
    std::size_t Frames;
    double Seconds;
  };
  // At the default 20 fps, 2 seconds give 40 frames, and 25 fps give 50. One cycle is 40 ticks of
  // 50 ms, or 2 seconds, so two cycles give 80 frames and 4 seconds.
  const Row rows[] = {
      {"mp4", {"-o", "film.mp4", "--seconds", "2"}, "h264", "aac", 40, 2},
      {"webm, 25 fps", {"-o", "film.webm", "--seconds", "2", "--fps", "25"}, "vp9", "opus", 50, 2},
      {"mp4 without sound, two cycles",
       {"-o", "film.mp4", "--cycles", "2", "--no-sound"},
       "h264",
       "",
       80,
       4},
      {"gif, one cycle by default", {"-o", "film.gif"}, "gif", "", 40, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    std::vector<std::string> args = row.Args;
    // Replaces the bare name after -o with a path in films_. The expected message still uses the
    // bare name.
    const fs::path film = films_ / args[1];
    args[1] = film.string();
    args.insert(args.end(), {"--size", "64x48"});
    ASSERT_EQ(Export(args), 0) << err_.str();
    const test::DecodedVideo video = test::DecodeVideo(film);
    EXPECT_EQ(video.VideoCodec, row.VideoCodec);
    EXPECT_EQ(video.SoundCodec, row.SoundCodec);
    EXPECT_EQ(video.Frames.size(), row.Frames);
    EXPECT_NEAR(video.VideoSeconds, row.Seconds, 0.01);
    EXPECT_NEAR(video.Seconds, row.Seconds, 0.05);
    EXPECT_THAT(err_.str(),
                MatchesRegex("kinovaly-tool export: wrote .*" + row.Args[1] + ": " +
                             std::to_string(row.Frames) + " frames of 64x48 .* in 0:[0-9][0-9]\n"))
        << "one line at the end on what is not a terminal";
    fs::remove(film);
  }
}

// A failure says why, exits 1 and leaves nothing behind: no film, no temporary file, and an
// older film of that name as it was.
TEST_F(ExportCommandTest, FailuresLeaveNoFileBehind) {
  // Sets up a file that is no saver file, an older film that must survive unchanged, and a folder
  // that stands where a film would go.
  test::WriteFileText(dir_ / "not-a-saver.scr", "not a saver file at all");
  test::WriteFileText(films_ / "old.mp4", "an older film");
  fs::create_directory(films_ / "folder.mp4");
  struct Row {
    const char* Name;
    std::string Saver;
    std::string Out;
    const char* Message;
    std::vector<std::string> More = {};
  };
  const Row rows[] = {
      {"a file that is no saver file", (dir_ / "not-a-saver.scr").string(),
       (films_ / "old.mp4").string(), "Cannot read data from file."},
      {"a missing saver file", (dir_ / "missing.scr").string(), (films_ / "new.mp4").string(),
       "Cannot read data from file."},
      {"a folder that does not exist", saver_.string(), (films_ / "no" / "film.mp4").string(),
       "film.mp4"},
      {"a folder in the film's place", saver_.string(), (films_ / "folder.mp4").string(),
       "it is a folder"},
      {"--cycles past a day",
       saver_.string(),
       (films_ / "new.mp4").string(),
       "at most 24:00:00",
       {"--cycles", "50000"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    out_.str("");
    err_.str("");
    std::vector<std::string> args = {row.Saver, "-o", row.Out, "--size", "64x48"};
    args.insert(args.end(), row.More.begin(), row.More.end());
    // Failures at run time exit with 1, while a wrong command line exits with 2.
    EXPECT_EQ(RunExportCommand(args, out_, err_), 1);
    EXPECT_THAT(err_.str(), HasSubstr(row.Message));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(films_)) {
      left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    // Only the two entries made beforehand may remain, so neither a new film nor a temporary file
    // was left.
    EXPECT_EQ(left, (std::vector<std::string>{"folder.mp4", "old.mp4"}));
  }
  const auto old = test::ReadFileBytes(films_ / "old.mp4");
  EXPECT_EQ(std::string(old.begin(), old.end()), "an older film");
}

TEST_F(ExportCommandTest, AWrongCommandLineIsRefusedBeforeAnythingRuns) {
  const std::string out = (films_ / "film.mp4").string();
  struct Row {
    std::vector<std::string> Args;
    const char* Message;
  };
  const Row rows[] = {
      {{"-o", (films_ / "film.avi").string()}, "OUT must end in .mp4, .webm, .mkv or .gif"},
      {{"-o", out, "--seconds", "2", "--cycles", "1"}, "cannot both be given"},
      {{"-o", out, "--size", "65x48"}, "needs an even width and height"},
      {{"-o", out, "--seconds", "0"}, "--seconds needs a number above 0"},
      {{"-o", out, "--seconds", "nan"}, "--seconds needs a number above 0"},
      {{"-o", out, "--fps", "121"}, "--fps needs a whole number from 1 to 120"},
      {{"-o", out, "--size", "64x8"}, "--size needs WxH"},
      {{"--seconds", "1"}, "--output OUT is missing"},
      {{"-o", out, "--loud"}, "unknown option --loud"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Message);
    // Exit code 2 together with the usage text. Afterwards the empty films folder shows that
    // nothing was written.
    EXPECT_EQ(Export(row.Args), 2);
    EXPECT_THAT(err_.str(), HasSubstr(row.Message));
    EXPECT_THAT(err_.str(), HasSubstr("usage: kinovaly-tool export"));
  }
  EXPECT_TRUE(fs::is_empty(films_));
}

// On a terminal the bar shows how far it has come; --quiet says nothing.
TEST_F(ExportCommandTest, ATerminalSeesTheBarAndQuietSeesNothing) {
  const fs::path film = films_ / "film.webm";
  const fs::path shown = dir_ / "terminal.txt";
  // script gives the tool a terminal of its own and copies what it shows.
  const std::string command = std::string(KINOVALY_TOOL) + " export '" + saver_.string() +
                              "' -o '" + film.string() + "' --size 64x48 --seconds 1";
  // With -e, script passes on the tool's exit status, so the check against 0 is the tool's own.
  ASSERT_EQ(test::RunProgram({"script", "-qefc", command, "/dev/null"}, shown), 0);
  const auto bytes = test::ReadFileBytes(shown);
  const std::string text(bytes.begin(), bytes.end());
  // The last state of the bar shows 20 of 20 frames for one second at 20 fps. "\r[" shows the bar
  // being redrawn in place.
  EXPECT_THAT(text, HasSubstr("]  100 %  frame 20/20  0:"));
  EXPECT_THAT(text, HasSubstr("\r["));
  EXPECT_THAT(text, HasSubstr("kinovaly-tool export: wrote"));
  EXPECT_EQ(test::DecodeVideo(film).Frames.size(), 20u);

  ASSERT_EQ(Export({"-o", film.string(), "--size", "64x48", "--seconds", "1", "--quiet"}), 0);
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(out_.str(), "");
}

// Interrupted, the tool removes the file it was writing and says so.
TEST_F(ExportCommandTest, AnInterruptedExportLeavesNothingBehind) {
  const std::string film = (films_ / "long.mp4").string();
  const std::string saver = saver_.string();
  // An hour-long film keeps the export running until the signal comes.
  std::vector<std::string> args = {KINOVALY_TOOL, "export", saver, "-o", film, "--seconds", "3600"};
  std::vector<char*> argv;
  for (std::string& arg : args) {
    // posix_spawn needs mutable char pointers, so it gets each string's own buffer, followed by a
    // closing null. The strings must outlive the spawn.
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  // The temporary file shows that the writing has begun.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls every 20 ms, for up to 60 s, until the temporary file appears.
  while (fs::is_empty(films_) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(fs::is_empty(films_)) << "the export did not begin writing";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The tool caught the signal and exited on its own with status 1, rather than being killed by
  // it.
  ASSERT_TRUE(WIFEXITED(status)) << "it ended by itself, not by the signal";
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // The temporary file was removed before the tool exited.
  EXPECT_TRUE(fs::is_empty(films_));
}

} // namespace
} // namespace kinovaly
