/*
 * Implements the extract command: parses the command line, checks that the player can load the
 * saver file, reads its records again with every byte kept, and has WriteSceneDescription build
 * scene.json while a callback names each medium through MediaFileNames. The folder is prepared
 * only after every name is chosen. WrittenFiles then writes the media and the description, and
 * removes them again unless Keep is reached. Each file and its role are listed on `out`; errors go
 * to `err`.
 */
#include "ExtractCommand.h"

#include "MediaFileNames.h"
#include "SavedScene.h"

#include "platform/core/FileReplacing.h"
#include "tools/info/LoadedSaver.h"
#include "tools/pack/DescriptionWriter.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <system_error>

namespace kinovaly {

const char* const ExtractUsage =
    "usage: kinovaly-tool extract SAVER -o DIR [--force]\n"
    "\n"
    "Takes the saver file SAVER apart: writes every picture, clip and sound it holds and its\n"
    "preview picture as files into the folder DIR, and DIR/scene.json, the description that\n"
    "names them. `kinovaly-tool pack DIR/scene.json -o NEW.scr` puts them together again.\n"
    "\n"
    "Files are named after the names the saver file gives them, reduced to bare file names\n"
    "in DIR, with the extension of what they hold, and numbered where names repeat.\n"
    "\n"
    "  -o, --output DIR    the folder to write into; made when it does not exist\n"
    "  --force             write into DIR even when it is not empty, replacing files of the\n"
    "                      same names\n"
    "\n"
    "Exit status: 0 written, 1 the saver file cannot be read or DIR cannot be written\n"
    "(nothing is left behind), 2 usage.\n";

namespace {

namespace fs = std::filesystem;
using Place = DescribedMedia::Place;

// Passed to MediaFileNames as reserved, so no medium can be given the description's name in any
// letter case.
constexpr const char* DescriptionName = "scene.json";
// The MediaKind numbers a frame stores for its medium; SceneRecordReader uses the same three
// values to choose how the bytes are read.
constexpr std::int32_t JpegMediaKind = 1, GifMediaKind = 2, ClipMediaKind = 3;

struct ExtractArguments {
  std::string Saver;
  std::string Folder;
  bool Force = false;
  bool Help = false;
};

// Arguments are taken in order. A later -o replaces an earlier one. A lone "-" counts as the saver
// path, because only a dash followed by more text is an option. A second plain argument is
// refused. With --help the saver and the folder may be missing; otherwise both are required. Any
// fault returns nullopt with `error` set.
std::optional<ExtractArguments> ParseArguments(std::span<const std::string> args,
                                               std::string& error) {
  ExtractArguments parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      parsed.Help = true;
    } else if (arg == "-o" || arg == "--output") {
      if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return std::nullopt;
      }
      parsed.Folder = args[++i];
    } else if (arg == "--force") {
      parsed.Force = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + arg;
      return std::nullopt;
    } else if (parsed.Saver.empty()) {
      parsed.Saver = arg;
    } else {
      error = "more than one saver file given: " + parsed.Saver + " and " + arg;
      return std::nullopt;
    }
  }
  if (!parsed.Help && (parsed.Saver.empty() || parsed.Folder.empty())) {
    error = "a saver file and -o DIR are needed";
    return std::nullopt;
  }
  return parsed;
}

// What a medium is and the kind of file it makes.
struct MediaRole {
  std::string What;
  std::string FallbackStem;
  FileKind Kind;
};

// Numbers are shown from 1, so a frame medium with Index 0 and Frame 2 gets the role "sprite 1
// frame 3 …" and the fallback stem "sprite1-frame3". Previews and sounds take their kind from
// their first bytes and bitmaps are always BMP. Frame media fall through to the second switch,
// which picks the kind from MediaKind and sniffs only unknown kinds.
MediaRole RoleOf(const DescribedMedia& media) {
  const std::string sprite = std::to_string(media.Index + 1);
  const std::string number = std::to_string(media.Frame + 1);
  const std::string stem = "sprite" + sprite + "-frame" + number;
  const std::string frame = "sprite " + sprite + " frame " + number;
  switch (media.Where) {
  case Place::Preview: return {"preview picture", "preview", SniffedKind(media.Bytes)};
  case Place::BackgroundPicture: return {"background picture", "background", BitmapKind()};
  case Place::Sound:
    return {"sound " + std::to_string(media.Index + 1), "sound" + std::to_string(media.Index + 1),
            SniffedKind(media.Bytes)};
  case Place::FrameBitmap: return {frame + " bitmap", stem, BitmapKind()};
  case Place::FrameMedia: break;
  }
  switch (media.MediaKind) {
  case JpegMediaKind: return {frame + " JPEG picture", stem, JpegKind()};
  case GifMediaKind: return {frame + " GIF picture", stem, GifKind()};
  case ClipMediaKind: return {frame + " AVI clip", stem, AviKind()};
  default:
    return {frame + " media of kind " + std::to_string(media.MediaKind), stem,
            SniffedKind(media.Bytes)};
  }
}

// Removes what a failed extraction wrote, and the folder when it made it.
class WrittenFiles {
public:
  explicit WrittenFiles(fs::path folder, bool madeFolder)
      : folder_(std::move(folder)), madeFolder_(madeFolder) {}
  // Unless Keep was called, removes every file Write recorded, ignoring errors. It then removes
  // the folder only when PrepareFolder reported making it, so a folder that already existed is
  // never removed.
  ~WrittenFiles() {
    if (kept_) {
      return;
    }
    std::error_code ignored;
    for (const fs::path& file : files_) {
      fs::remove(file, ignored);
    }
    if (madeFolder_) {
      fs::remove(folder_, ignored);
    }
  }
  WrittenFiles(const WrittenFiles&) = delete;
  WrittenFiles& operator=(const WrittenFiles&) = delete;

  void Write(const std::string& name, std::span<const std::uint8_t> bytes) {
    const fs::path path = folder_ / fs::path(name);
    WriteFileReplacing(path, bytes);
    files_.push_back(path);
  }
  void Keep() { kept_ = true; }

private:
  fs::path folder_;
  bool madeFolder_;
  std::vector<fs::path> files_;
  bool kept_ = false;
};

// Makes the folder, or checks that it may be written into. Returns whether it was made.
bool PrepareFolder(const fs::path& folder, bool force) {
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  if (status.type() == fs::file_type::not_found) {
    // create_directories returning false with no error is not a failure; only a set error stops
    // here.
    if (!fs::create_directories(folder, error) && error) {
      throw Exception("cannot make the folder " + folder.string() + ": " + error.message());
    }
    return true;
  }
  if (error) {
    throw EFOpenError(folder.string() + ": " + error.message());
  }
  // An existing path that is not a folder is refused. An existing folder must be empty unless
  // --force is given; with --force its contents are not looked at.
  if (!fs::is_directory(status)) {
    throw Exception(folder.string() + " is not a folder");
  }
  if (!force && !fs::is_empty(folder, error)) {
    throw Exception(folder.string() +
                    " is not empty; give --force to write into it, replacing files of "
                    "the same names");
  }
  if (error) {
    throw EFOpenError(folder.string() + ": " + error.message());
  }
  // false: the folder existed before, so WrittenFiles must leave it in place.
  return false;
}

} // namespace

int RunExtractCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::optional<ExtractArguments> parsed = ParseArguments(args, error);
  if (!parsed) {
    err << "kinovaly-tool extract: " << error << "\n" << ExtractUsage;
    return 2;
  }
  if (parsed->Help) {
    out << ExtractUsage;
    return 0;
  }

  SaverDescription saver;
  try {
    // The player must be able to load the file; then its records are read once more with
    // every byte kept.
    LoadSaver(parsed->Saver);
    saver = ReadSavedScene(parsed->Saver);
  } catch (const ESaverLoadError& e) {
    err << e.Message << "\n" << parsed->Saver << ": " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    err << "Cannot read data from file.\n" << parsed->Saver << ": " << e.what() << "\n";
    return 1;
  }

  try {
    // Every name is chosen and the description built before the folder is touched, so a failure
    // here leaves the disk unchanged.
    MediaFileNames names({DescriptionName});
    std::vector<std::string> roles;
    const std::string description = WriteSceneDescription(saver, [&](const DescribedMedia& media) {
      const MediaRole role = RoleOf(media);
      // roles stays parallel to names.Files(). A medium that repeats an earlier file's name and
      // bytes reuses that name without adding a file, so its role is dropped and roles[i]
      // describes Files()[i].
      const std::size_t before = names.Files().size();
      std::string name = names.Name(media.StoredName, role.FallbackStem, role.Kind, media.Bytes);
      if (names.Files().size() > before) {
        roles.push_back(role.What);
      }
      return name;
    });

    const fs::path folder = parsed->Folder;
    WrittenFiles written(folder, PrepareFolder(folder, parsed->Force));
    for (const NamedFile& file : names.Files()) {
      written.Write(file.Name, file.Bytes);
    }
    // The description is written last, after every medium it names.
    written.Write(
        DescriptionName,
        std::span(reinterpret_cast<const std::uint8_t*>(description.data()), description.size()));
    // Reached only when every write has succeeded. Any exception before this point unwinds
    // `written`, whose destructor removes the files, and the folder if it was made, before the
    // catch below reports the error.
    written.Keep();

    out << (folder / DescriptionName).string() << ": scene version " << saver.VersionIndex << ", "
        << names.Files().size() << " media files\n";
    for (std::size_t i = 0; i < names.Files().size(); ++i) {
      out << "  " << names.Files()[i].Name << ": " << roles[i] << ", "
          << names.Files()[i].Bytes.size() << " bytes\n";
    }
    return 0;
  } catch (const std::exception& e) {
    err << "kinovaly-tool extract: " << e.what() << "\n";
  }
  return 1;
}

} // namespace kinovaly
