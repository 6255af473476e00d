#pragma once
// The temporary files of AVI clips: the stored clip and its sound copy. Names are the tick count
// in decimal, TempTag and a suffix, in the private temporary directory. A file of that name left
// by anyone else is deleted first; a name that a file of a living clip still has is never taken
// over, as the platform could not replace a file that was in use: that attempt fails. Either way
// one more attempt is made with the tick count + 1.

#include "platform/core/FileStream.h"

#include <filesystem>
#include <string_view>

namespace kinovaly {

struct ClipTempFile {
  std::filesystem::path Path;
  FileStream File; // open for writing, empty
};

// Creates a temporary file named from the tick count, TempTag and `suffix` (a bare file name
// in UTF-8, or empty). Raises EFOpenError when neither attempt succeeds, ETempDirectoryError when
// the temporary directory cannot be used.
ClipTempFile CreateClipTempFile(std::string_view suffix);

// Deletes a file made by CreateClipTempFile (a file already gone is no error) and frees its name.
void DeleteClipTempFile(const std::filesystem::path& path);

} // namespace kinovaly
