/*
 * Implements the picture command: it parses the arguments, tells an AVI clip from other pictures
 * by its header, decodes the chosen image with the player's classes and writes it as PNG. Clips
 * are opened by path, while other files are read whole into memory and decoded from their bytes.
 * Reading, decoding and writing each have their own error message, and each failure after parsing
 * gives status 1.
 */
#include "PictureCommand.h"

#include "ClipPicture.h"
#include "PictureFile.h"
#include "platform/core/Errors.h"
#include "platform/core/FileStream.h"
#include "platform/gdi/PngWriter.h"

#include <charconv>
#include <exception>
#include <optional>
#include <ostream>
#include <vector>

namespace kinovaly {

namespace {

constexpr const char* Usage = R"(usage: kinovaly-tool picture FILE -o OUT.png [--image N]

Decodes FILE, a Windows bitmap (BMP), JPEG or GIF picture or an AVI clip, with the player's own
picture and clip classes and writes the picture the player would show as PNG. The kind of file
is told by its first bytes, not by its name. A GIF is rendered as the player animates it: image
1, then every image up to N, each on what the images before it left. Of an AVI clip, frame N is
decoded by its number in the clip's video stream; the player starts a clip with frame 1, and a
number before the stream's first frame gives that first frame.

options:
  -o, --output OUT.png  the PNG file to write (replaced when it exists)
  --image N             the image of a GIF animation or the frame of an AVI clip to write, from
                        1 (default 1); a BMP or JPEG picture has only image 1
  -h, --help            show this text

exit status: 0 when OUT.png was written; 1 when FILE cannot be read as a picture or OUT.png
cannot be written (the reason goes to standard error); 2 for a wrong command line.
)";

// A picture file larger than this cannot hold a picture the player reads.
constexpr std::int64_t MaxPictureFileBytes = std::int64_t{1} << 30;

// Prints the reason and a short usage line to err and gives status 2, which marks a wrong command
// line.
int UsageError(std::ostream& err, const std::string& what) {
  err << "kinovaly-tool picture: " << what << "\n"
      << "usage: kinovaly-tool picture FILE -o OUT.png [--image N]\n";
  return 2;
}

// Accepts only a whole decimal number from 1 up to the int maximum: "3x", "0", "-2" and an
// out-of-range value all give nullopt.
std::optional<int> ImageNumber(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1) {
    return std::nullopt;
  }
  return value;
}

// Files over 1 GiB are refused before any allocation; smaller ones are read whole into a vector of
// their exact size.
std::vector<std::uint8_t> ReadPictureFile(const std::string& path) {
  FileStream file = FileStream::OpenRead(path);
  if (file.Size() > MaxPictureFileBytes) {
    throw Exception("Cannot read file " + path + ": " + std::to_string(file.Size()) +
                    " bytes, more than any picture the player reads");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Size()));
  file.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

} // namespace

int RunPictureCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  std::optional<std::string> input;
  std::optional<std::string> output;
  int image = 1;
  // Help returns at once wherever it appears. A repeated -o or --image keeps its last value, and a
  // lone "-" counts as FILE, because only longer arguments starting with '-' are options.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help") {
      out << Usage;
      return 0;
    }
    if (arg == "-o" || arg == "--output" || arg == "--image") {
      // An option that ends the list has no value and is a usage error.
      if (i + 1 == args.size()) {
        return UsageError(err, arg + " needs a value");
      }
      const std::string& value = args[++i];
      if (arg != "--image") {
        output = value;
      } else if (const auto number = ImageNumber(value)) {
        image = *number;
      } else {
        return UsageError(err, "--image needs a number from 1, not \"" + value + "\"");
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError(err, "unknown option " + arg);
    } else if (input) {
      return UsageError(err, "one FILE only, not also " + arg);
    } else {
      input = arg;
    }
  }
  if (!input) {
    return UsageError(err, "FILE is missing");
  }
  if (!output) {
    return UsageError(err, "-o OUT.png is missing");
  }

  // A clip is read from its file by the clip object; pictures are decoded from their bytes.
  const bool clip = IsAviClipFile(*input);
  std::vector<std::uint8_t> bytes;
  try {
    // Clips skip this read because the clip object opens the file itself, so the 1 GiB limit
    // applies only to other pictures.
    if (!clip) {
      bytes = ReadPictureFile(*input);
    }
  } catch (const std::exception& e) {
    err << "kinovaly-tool picture: " << e.what() << "\n";
    return 1;
  }
  std::unique_ptr<TMinGDIBitmap> picture;
  try {
    // The image number goes to either decoder: for a clip it is the frame number, and BMP and JPEG
    // accept only 1.
    picture = clip ? DecodeClipFrame(*input, image) : DecodePicture(bytes, image);
  } catch (const std::exception& e) {
    err << "kinovaly-tool picture: " << *input << ": " << e.what() << "\n";
    return 1;
  }
  try {
    SavePngFile(*picture, *output);
  } catch (const std::exception& e) {
    err << "kinovaly-tool picture: cannot write " << *output << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}

} // namespace kinovaly
