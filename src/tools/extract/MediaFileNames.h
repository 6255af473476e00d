#pragma once
// The names of the files that extract writes into its folder. Names come from the saver file
// and are hostile input: each is reduced to a bare file name (folders, drive letters, control
// characters and leading dots removed), given the extension of what the bytes are when its
// own says otherwise or is missing, shortened to what a file system takes, and made unique in
// the folder regardless of case. The same bytes under the same name share one file.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kinovaly {

// What a file holds, for its extension.
struct FileKind {
  // The extension given to a name that has none or another one, dot included; empty when the
  // kind is not known, and then a name keeps its own extension (".bin" when it has none).
  std::string_view Extension;
  // Other extensions that name the same kind and are kept, dots included.
  std::vector<std::string_view> Aliases;
};

// The kinds of the pictures, clips and sounds a saver file holds.
FileKind BitmapKind();
FileKind JpegKind();
FileKind GifKind();
FileKind AviKind();
// A sound, a preview picture or another medium, from its first bytes: wave, MIDI, MP3, Ogg,
// AVI, JPEG, GIF, BMP, PNG; otherwise not known.
FileKind SniffedKind(std::span<const std::uint8_t> bytes);

struct NamedFile {
  std::string Name; // UTF-8, a bare file name
  std::span<const std::uint8_t> Bytes;
};

class MediaFileNames {
public:
  // `reserved` names are never given out (e.g. the description's own file).
  explicit MediaFileNames(const std::vector<std::string>& reserved = {});

  // The name of the file that holds `bytes`. `storedName` is the name the saver file gives
  // (ANSI text, any folders); `fallbackStem` is used where it leaves no name. The bytes must
  // outlive this object.
  std::string Name(std::string_view storedName, std::string_view fallbackStem, const FileKind& kind,
                   std::span<const std::uint8_t> bytes);

  // Every distinct file named so far, in the order they were first named.
  const std::vector<NamedFile>& Files() const { return files_; }

private:
  std::vector<std::string> takenKeys_; // the names given or reserved, folded to lower case
  std::vector<NamedFile> files_;
};

} // namespace kinovaly
