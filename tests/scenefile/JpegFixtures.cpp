/*
 * Makes JPEG test files with ImageMagick's convert in a scratch directory and decodes them with
 * djpeg into BMP reference pictures. MissingJpegTools tells callers whether either program is
 * absent, so they can skip before calling the other two. MakeJpeg and DjpegPicture throw
 * std::runtime_error when their program exits with a non-zero status.
 */
#include "JpegFixtures.h"

#include "support/TestSupport.h"

#include <stdexcept>

namespace kinovaly::test {

namespace {

const std::filesystem::path& JpegDir() {
  // Created on the first call and reused for every file this process makes.
  static const std::filesystem::path dir = MakeScratchSubdir("jpeg");
  return dir;
}

} // namespace

std::string MissingJpegTools() {
  std::string missing;
  for (const char* program : {"/usr/bin/convert", "djpeg"}) {
    if (!ProgramAvailable(program)) {
      // Names are joined with ", ", e.g. "/usr/bin/convert, djpeg" when both are missing.
      missing += std::string(missing.empty() ? "" : ", ") + program;
    }
  }
  return missing.empty() ? "" : missing + " not installed";
}

std::filesystem::path MakeJpeg(const std::string& name, const std::vector<std::string>& options) {
  const std::filesystem::path path = JpegDir() / (name + ".jpg");
  // The fixed size and seed make the plasma picture the same on every run. The caller's options go
  // after the input and before the output path.
  std::vector<std::string> argv = {"/usr/bin/convert", "-size", "37x23", "-seed", "7", "plasma:"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(path.string());
  if (RunProgram(argv) != 0) {
    throw std::runtime_error("convert could not make " + path.string());
  }
  return path;
}

std::unique_ptr<Bitmap> DjpegPicture(const std::filesystem::path& jpeg) {
  // The BMP is written next to the JPEG, named as the JPEG with a suffix appended.
  const std::filesystem::path bmp = jpeg.string() + ".djpeg.bmp";
  if (RunProgram({"djpeg", "-bmp", "-outfile", bmp.string(), jpeg.string()}) != 0) {
    throw std::runtime_error("djpeg could not decode " + jpeg.string());
  }
  auto picture = std::make_unique<Bitmap>();
  picture->LoadFromFile(bmp);
  return picture;
}

} // namespace kinovaly::test
