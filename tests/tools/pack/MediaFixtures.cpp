/*
 * Makes small media files by running ImageMagick's convert, ffmpeg or sox into a given path and
 * returning the file's bytes. Each maker builds an argv for MakeFixture. MakeFixture checks that
 * the program exists, runs it with both output streams logged beside the file, and reads the
 * result. A missing program or a nonzero exit adds a non-fatal test failure and returns no bytes,
 * so the calling test goes on.
 */
#include "MediaFixtures.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace kinovaly::test {

std::vector<std::uint8_t> MakeFixture(const std::vector<std::string>& argv,
                                      const std::filesystem::path& output) {
  if (!ProgramAvailable(argv[0])) {
    ADD_FAILURE() << argv[0] << " is missing (scripts/setup installs it)";
    return {};
  }
  const std::filesystem::path log = output.string() + ".log";
  if (RunProgram(argv, log, log) != 0) {
    ADD_FAILURE() << argv[0] << " could not make " << output << "; see " << log;
    return {};
  }
  return ReadFileBytes(output);
}

std::vector<std::uint8_t> MakePicture(const std::filesystem::path& file, int width, int height,
                                      const std::string& format,
                                      const std::vector<std::string>& options) {
  std::vector<std::string> argv = {"/usr/bin/convert", "-size",
                                   std::to_string(width) + "x" + std::to_string(height),
                                   "xc:#3080c0"};
  argv.insert(argv.end(), options.begin(), options.end());
  // A format prefix such as BMP3 picks the encoder; without one, convert goes by the file's
  // extension.
  argv.push_back(format.empty() ? file.string() : format + ":" + file.string());
  return MakeFixture(argv, file);
}

std::vector<std::uint8_t> MakeClip(const std::filesystem::path& file, int width, int height,
                                   int frames) {
  return MakeFixture(
      {"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
       "testsrc=size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=10",
       "-frames:v", std::to_string(frames), "-c:v", "rawvideo", "-pix_fmt", "bgr24", file.string()},
      file);
}

std::vector<std::uint8_t> MakeSound(const std::filesystem::path& file) {
  // A 0.05 s, 440 Hz sine at 8000 Hz, mono, 8 bits.
  return MakeFixture({"sox", "-n", "-r", "8000", "-c", "1", "-b", "8", file.string(), "synth",
                      "0.05", "sine", "440"},
                     file);
}

} // namespace kinovaly::test
