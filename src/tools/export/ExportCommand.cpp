/*
 * Runs the export command. Parse fills ExportArguments, and Export loads the saver into a
 * SceneFilm. It works out the frame count from the seconds, the cycles, or one cycle capped at 60
 * seconds. It sends frames and sound through a VideoWriter into a ReplacingFile, which is
 * committed only after the last frame. For a GIF the scene plays twice with the same fixed seed,
 * once to build the palette and once to encode. SeedGuard and StopSignals put back the random seed
 * and the signal handlers however Export ends. RunExportCommand turns a parse error into status 2
 * and an exception into 1.
 */
#include "ExportCommand.h"

#include "ExportProgress.h"
#include "SceneFilm.h"

#include "platform/core/FileReplacing.h"
#include "platform/core/Random.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>

namespace kinovaly {

namespace {

constexpr const char* Usage = R"(usage: kinovaly-tool export SAVER -o OUT [options]

Plays the scene of the saver file SAVER without a window and writes it as a film: the player's
own tick and compositing, paced by a clock that advances by the scene's timer interval per
tick, so clips and sounds keep the scene's pace however long a picture takes to make. The
sprites of display class 1 are left out, as the player leaves them out.

The extension of OUT decides what is written:
  .mp4    H.264 with AAC sound
  .webm   VP9 with Opus sound
  .mkv    FFV1 (lossless) with FLAC sound
  .gif    an animated GIF with one palette made from all its frames, without sound

The sound track holds the scene's playlist and the sound of its clips as the player plays them
(MIDI files synthesised with the General MIDI sounds). OUT is written under a temporary name
beside it and takes its name only when it is complete.

options:
  -o, --output OUT  the film to write (replaced when it exists)
  --size WxH        the size of the picture (default 640x480; even sides for .mp4 and .webm)
  --seconds S       the length of the film in seconds (up to 86400)
  --cycles N        the length of the film in cycles of the scene
                    (without either: one cycle, at most 60 seconds)
  --fps F           frames per second, 1 to 120 (default: one frame per tick of the scene)
  --seed S          seed of the random generator (0 to 4294967295), so that the same command
                    gives the same film; without it the clock seeds it
  --no-sound        no sound track
  --quiet           no progress and no closing line
  -h, --help        show this text

On a terminal a bar shows how far the film has come and the time left; otherwise one line
says what was written at the end.

exit status: 0 when the film was written; 1 when SAVER cannot be read, the encoder is missing
or OUT cannot be written (the reason goes to standard error, and no part of OUT is left
behind); 2 for a wrong command line.
)";

constexpr const char* ShortUsage =
    "usage: kinovaly-tool export SAVER -o OUT.{mp4,webm,mkv,gif} [--size WxH] "
    "[--seconds S | --cycles N] [--fps F] [--seed S] [--no-sound] [--quiet]\n";

// The limits here are the ones named in Usage and in Parse's messages; a change to one needs the
// same change in that text.
constexpr double LongestFilmSeconds = 86400;
constexpr double DefaultLongestSeconds = 60;
constexpr int LargestSide = 8192;
constexpr int HighestFps = 120;

struct ExportArguments {
  std::string Saver;
  std::string Out;
  VideoFormat Format = VideoFormat::Mp4;
  int Width = 640;
  int Height = 480;
  std::optional<double> Seconds;
  std::optional<std::int64_t> Cycles;
  std::optional<int> Fps;
  std::optional<std::uint32_t> Seed;
  bool Sound = true;
  bool Quiet = false;
  bool Help = false;
};

// from_chars has to use up the whole text, and the value has to lie in range. "12x" fails the end
// check. "-1" cannot be parsed as uint32. A leading "+" or a space is refused too.
template <class T> std::optional<T> Number(const std::string& text, T lowest, T highest) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < lowest ||
      value > highest) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> Seconds(const std::string& text) {
  char* end = nullptr;
  // The empty check is needed because strtod leaves `end` at the start of "", which equals c_str()
  // + size(). isfinite turns away "inf" and "nan". strtod skips leading white space, so " 5" is
  // accepted.
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value) || value <= 0 ||
      value > LongestFilmSeconds) {
    return std::nullopt;
  }
  return value;
}

// Empty when the arguments are right; otherwise what is wrong.
std::string Parse(std::span<const std::string> args, ExportArguments& parsed) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Help returns at once, so later arguments are not checked, even wrong ones. Errors in earlier
    // ones still win: "-x -h" reports the unknown option.
    if (arg == "-h" || arg == "--help") {
      parsed.Help = true;
      return {};
    }
    const bool takesValue = arg == "-o" || arg == "--output" || arg == "--size" ||
                            arg == "--seconds" || arg == "--cycles" || arg == "--fps" ||
                            arg == "--seed";
    // Only an option that comes last can lack a value. Otherwise the next argument is taken
    // whatever it looks like, so "-o --quiet" makes OUT "--quiet".
    if (takesValue && i + 1 == args.size()) {
      return arg + " needs a value";
    }
    if (arg == "-o" || arg == "--output") {
      parsed.Out = args[++i];
    } else if (arg == "--size") {
      const std::string& text = args[++i];
      // The first 'x' splits the sides; "640x480x2" leaves "480x2" for the height, which fails.
      const auto x = text.find('x');
      const auto width =
          x == std::string::npos ? std::nullopt : Number<int>(text.substr(0, x), 16, LargestSide);
      const auto height =
          x == std::string::npos ? std::nullopt : Number<int>(text.substr(x + 1), 16, LargestSide);
      if (!width || !height) {
        return "--size needs WxH with both sides from 16 to 8192, not \"" + text + "\"";
      }
      parsed.Width = *width;
      parsed.Height = *height;
    } else if (arg == "--seconds") {
      parsed.Seconds = Seconds(args[++i]);
      if (!parsed.Seconds) {
        return "--seconds needs a number above 0 and up to 86400, not \"" + args[i] + "\"";
      }
    } else if (arg == "--cycles") {
      parsed.Cycles = Number<std::int64_t>(args[++i], 1, 1'000'000'000);
      if (!parsed.Cycles) {
        return "--cycles needs a whole number from 1, not \"" + args[i] + "\"";
      }
    } else if (arg == "--fps") {
      parsed.Fps = Number<int>(args[++i], 1, HighestFps);
      if (!parsed.Fps) {
        return "--fps needs a whole number from 1 to 120, not \"" + args[i] + "\"";
      }
    } else if (arg == "--seed") {
      parsed.Seed = Number<std::uint32_t>(args[++i], 0, UINT32_MAX);
      if (!parsed.Seed) {
        return "--seed needs a number from 0 to 4294967295, not \"" + args[i] + "\"";
      }
    } else if (arg == "--no-sound") {
      parsed.Sound = false;
    } else if (arg == "--quiet") {
      parsed.Quiet = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option " + arg;
    } else if (!parsed.Saver.empty()) {
      return "one SAVER only, not also " + arg;
    } else {
      parsed.Saver = arg;
    }
  }
  if (parsed.Saver.empty()) {
    return "SAVER is missing";
  }
  if (parsed.Out.empty()) {
    return "--output OUT is missing";
  }
  // The format comes from OUT's extension.
  const auto format = VideoFormatOfFile(parsed.Out);
  if (!format) {
    return "OUT must end in .mp4, .webm, .mkv or .gif, not \"" + parsed.Out + "\"";
  }
  parsed.Format = *format;
  // Checked after the loop, so the order of the two options does not matter.
  if (parsed.Seconds && parsed.Cycles) {
    return "--seconds and --cycles cannot both be given";
  }
  if ((parsed.Format == VideoFormat::Mp4 || parsed.Format == VideoFormat::WebM) &&
      (parsed.Width % 2 != 0 || parsed.Height % 2 != 0)) {
    return std::string(VideoFormatDescription(parsed.Format, false)) +
           " needs an even width and height, not " + std::to_string(parsed.Width) + "x" +
           std::to_string(parsed.Height);
  }
  // A format without sound turns sound off even without --no-sound, so VideoSettings and Summary
  // both see false.
  if (!VideoFormatHasSound(parsed.Format)) {
    parsed.Sound = false;
  }
  return {};
}

// Fixes the random generator's seed for the command and lets it go when it ends.
class SeedGuard {
public:
  // Fixes the seed on construction and lets it go on destruction, even when Export throws.
  explicit SeedGuard(std::uint32_t seed) { FixRandomSeed(seed); }
  ~SeedGuard() { FixRandomSeed(std::nullopt); }
  SeedGuard(const SeedGuard&) = delete;
  SeedGuard& operator=(const SeedGuard&) = delete;
};

// An interrupt, hang-up or termination asks the export to stop, so that the temporary file
// is removed instead of left behind; the previous handlers come back when the export ends.
std::atomic<int> StopSignal{0};
// The handler only stores the signal number in an atomic, and the export loop reads it between
// frames.
extern "C" void AskToStop(int signal) { StopSignal = signal; }

class StopSignals {
public:
  StopSignals() {
    // Cleared, so that a signal left over from an earlier export does not stop this one.
    StopSignal = 0;
    for (std::size_t i = 0; i < std::size(Signals); ++i) {
      struct sigaction action {};
      action.sa_handler = AskToStop;
      sigemptyset(&action.sa_mask);
      // Keeps each previous handler at the same index as its signal, so the destructor can put it
      // back.
      sigaction(Signals[i], &action, &previous_[i]);
    }
  }
  ~StopSignals() {
    for (std::size_t i = 0; i < std::size(Signals); ++i) {
      sigaction(Signals[i], &previous_[i], nullptr);
    }
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Raises EVideoError once a signal came.
  static void Check() {
    // Called once per frame, so an export stops at the next frame after the signal.
    if (const int signal = StopSignal.load(); signal != 0) {
      throw EVideoError(std::string("stopped by signal ") + std::to_string(signal));
    }
  }

private:
  static constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction previous_[std::size(Signals)]{};
};

// The number of frames the film has.
std::int64_t FrameCount(const ExportArguments& parsed, const TKinovalyScene& scene,
                        std::int32_t interval, FrameRate rate, std::string& error) {
  double seconds = 0;
  if (parsed.Seconds) {
    seconds = *parsed.Seconds;
  } else {
    // A cycle of at least one tick: CycleLength 300 at 50 ms per tick is 15 s, and without options
    // that stays 15 s because it is under the 60 s cap.
    const double cycle = std::max(scene.CycleLength, 1) * double(interval) / 1000;
    seconds = parsed.Cycles ? *parsed.Cycles * cycle : std::min(cycle, DefaultLongestSeconds);
    // Only --cycles can get here, since without it seconds are at most 60, so *parsed.Cycles is
    // set.
    if (seconds > LongestFilmSeconds) {
      error = "--cycles " + std::to_string(*parsed.Cycles) + " makes a film of " +
              FormatDuration(std::chrono::seconds(std::int64_t(seconds))) + "; at most 24:00:00";
      return 0;
    }
  }
  const double frames = seconds * rate.Numerator / rate.Denominator;
  // Rounds up to whole frames, with at least 1: 10 s at 30000/1001 fps is 299.7, giving 300. The
  // 1e-9 stops a float error such as 50.0000000001 from adding a frame.
  return std::max<std::int64_t>(1, std::llround(std::ceil(frames - 1e-9)));
}

std::string Summary(const ExportArguments& parsed, std::int64_t frames, FrameRate rate) {
  // The length is worked out from the frame count, so it can be a little more than the seconds
  // asked for, because of the rounding up.
  char length[64];
  std::snprintf(length, sizeof length, "%.2f s at %.2f fps",
                double(frames) * rate.Denominator / rate.Numerator,
                double(rate.Numerator) / rate.Denominator);
  return "kinovaly-tool export: wrote " + parsed.Out + ": " + std::to_string(frames) +
         " frames of " + std::to_string(parsed.Width) + "x" + std::to_string(parsed.Height) + " (" +
         length + "), " + VideoFormatDescription(parsed.Format, parsed.Sound);
}

// Makes the film. Raises ESaverLoadError, EVideoError and the stream errors.
void Export(const ExportArguments& parsed, std::ostream& err, bool terminal) {
  // Checked before the saver is loaded, so this error comes first.
  if (std::filesystem::is_directory(parsed.Out)) {
    throw EFOpenError("cannot write " + parsed.Out + ": it is a folder");
  }
  // The seed is fixed even without --seed, since a GIF plays the scene twice.
  const SeedGuard seed(parsed.Seed.value_or(std::random_device{}()));
  const SceneFilmSettings settings{parsed.Width, parsed.Height, parsed.Sound};
  // Both passes build the film in the same way and at the same frame rate.
  const auto start = [&] {
    auto film = std::make_unique<SceneFilm>(parsed.Saver, settings);
    if (parsed.Fps) {
      film->SetFrameRate({*parsed.Fps, 1});
    }
    return film;
  };
  auto film = start();
  const FrameRate rate = film->Rate();
  std::string error;
  // The rate is the one from --fps, or the film's own when --fps is not given.
  const std::int64_t frames = FrameCount(parsed, film->Scene(), film->TickInterval(), rate, error);
  if (!error.empty()) {
    throw EVideoError(error);
  }

  std::optional<ReplacingFile> out;
  try {
    // The output file is opened only once the frame count is known, so argument and load errors
    // leave nothing on disk. An open failure is raised again with OUT's path in it.
    out.emplace(parsed.Out);
  } catch (const EFOpenError& e) {
    throw EFOpenError("cannot write " + parsed.Out + ": " + e.what());
  }
  const StopSignals stop;
  const bool gif = parsed.Format == VideoFormat::Gif;
  // A GIF counts every frame twice, once for the palette pass and once for the writing pass, so
  // the bar reaches its end only after both.
  ExportProgress progress(err, terminal, gif ? 2 * frames : frames);
  std::int64_t done = 0;
  try {
    VideoSettings video{parsed.Format, parsed.Width, parsed.Height, rate, parsed.Sound, {}};
    if (gif) {
      // A GIF's palette comes from every frame, so the scene plays once for the colours and
      // once more, with the same seed, for the frames.
      GifPalette palette(parsed.Width, parsed.Height);
      for (std::int64_t i = 0; i < frames; ++i) {
        StopSignals::Check();
        palette.AddFrame(film->NextFrame());
        progress.Update(++done);
      }
      video.GifColors = palette.Finish();
      // The first film is released before the second is made, so only one is alive at a time.
      film.reset();
      film = start();
    }
    VideoWriter writer(out->File(), video);
    for (std::int64_t i = 0; i < frames; ++i) {
      StopSignals::Check();
      writer.WriteFrame(film->NextFrame());
      // Sound is taken after each frame, so the sound track follows the frames as they are
      // written.
      writer.WriteSound(film->TakeSound());
      progress.Update(++done);
    }
    // The sound still left after the last frame.
    writer.WriteSound(film->FinishSound());
    writer.Finish();
    film.reset();
    // The file is committed only after the writer has finished; any exception before this point
    // leaves it uncommitted.
    out->Commit();
  } catch (...) {
    // Clears a drawn bar so that the error message starts on a clean line, then passes the
    // exception on.
    progress.Abandon();
    throw;
  }
  progress.Finish(Summary(parsed, frames, rate));
}

} // namespace

int RunExportCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  ExportArguments parsed;
  // A parse error is printed with the short usage and gives status 2.
  if (const std::string error = Parse(args, parsed); !error.empty()) {
    err << "kinovaly-tool export: " << error << "\n" << ShortUsage;
    return 2;
  }
  if (parsed.Help) {
    out << Usage;
    return 0;
  }
  std::ostringstream quiet;
  // With --quiet, progress and the summary go into a string stream that nobody reads; errors still
  // go to `err`.
  std::ostream& report = parsed.Quiet ? static_cast<std::ostream&>(quiet) : err;
  // The bar is drawn only when `err` is std::cerr itself and standard error is a terminal.
  const bool terminal = !parsed.Quiet && &err == &std::cerr && StandardErrorIsTerminal();
  try {
    Export(parsed, report, terminal);
    return 0;
  } catch (const ESaverLoadError& e) {
    err << e.Message << "\n" << parsed.Saver << ": " << e.what() << "\n";
  } catch (const std::exception& e) {
    err << "kinovaly-tool export: " << e.what() << "\n";
  }
  return 1;
}

} // namespace kinovaly
