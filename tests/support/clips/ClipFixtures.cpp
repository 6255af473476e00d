/*
 * Makes a test AVI with the ffmpeg tool. The clip's pattern frames are written as raw BGR bytes to
 * the scratch clips folder, one generated sine-tone input is added per audio codec, the video and
 * each tone are mapped, and the result is encoded with the clip's options. The output path serves
 * as a cache keyed by Name alone, so an existing file is returned without running ffmpeg.
 */
#include "ClipFixtures.h"

#include "ClipPictures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace kinovaly::test {

std::filesystem::path MakeClip(const FfmpegClip& clip) {
  const auto folder = ScratchDir() / "clips";
  const auto path = folder / (clip.Name + ".avi");
  if (std::filesystem::exists(path)) {
    return path;
  }
  std::filesystem::create_directories(folder);
  std::vector<std::uint8_t> raw;
  for (int k = 0; k < clip.Frames; ++k) {
    const Picture frame = PatternFrame(k, clip.Width, clip.Height);
    raw.insert(raw.end(), frame.Bgr.begin(), frame.Bgr.end());
  }
  const auto rawPath = folder / (clip.Name + ".bgr");
  WriteFileBytes(rawPath, raw);

  std::vector<std::string> argv = {"ffmpeg",
                                   "-nostdin",
                                   "-y",
                                   "-loglevel",
                                   "error",
                                   "-f",
                                   "rawvideo",
                                   "-pix_fmt",
                                   "bgr24",
                                   "-s",
                                   std::to_string(clip.Width) + "x" + std::to_string(clip.Height),
                                   "-r",
                                   std::to_string(clip.Rate),
                                   "-i",
                                   rawPath.string()};
  const double seconds = static_cast<double>(clip.Frames) / clip.Rate;
  for (std::size_t i = 0; i < clip.AudioCodecs.size(); ++i) {
    // Stream i gets a tone of 440 × (i + 1) Hz lasting as long as the video: 8 frames at rate 10
    // give 0.8 s.
    argv.insert(argv.end(), {"-f", "lavfi", "-i",
                             "sine=frequency=" + std::to_string(440 * (i + 1)) +
                                 ":sample_rate=11025:duration=" + std::to_string(seconds)});
  }
  argv.insert(argv.end(), {"-map", "0:v"});
  for (std::size_t i = 0; i < clip.AudioCodecs.size(); ++i) {
    // Input 0 is the raw video and the tones are inputs 1 onward, so audio stream i maps input i +
    // 1.
    argv.insert(argv.end(), {"-map", std::to_string(i + 1) + ":a"});
  }
  argv.insert(argv.end(), clip.VideoArgs.begin(), clip.VideoArgs.end());
  for (std::size_t i = 0; i < clip.AudioCodecs.size(); ++i) {
    argv.insert(argv.end(), {"-c:a:" + std::to_string(i), clip.AudioCodecs[i]});
  }
  // -frames:v caps the output at the clip's frame count.
  argv.insert(argv.end(), {"-frames:v", std::to_string(clip.Frames), path.string()});
  const auto errors = folder / (clip.Name + ".log");
  if (RunProgram(argv, {}, errors) != 0) {
    // Partial output is removed so that a later call does not take it as already made.
    std::filesystem::remove(path);
    const auto log = ReadFileBytes(errors);
    ADD_FAILURE() << "ffmpeg could not make " << clip.Name << ":\n"
                  << std::string(log.begin(), log.end());
    return {};
  }
  return path;
}

} // namespace kinovaly::test
